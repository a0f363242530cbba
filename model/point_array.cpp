#include <sys/mman.h>

#include <new>

#include "model/type_point.h"

namespace vistrel {

point_array::point_array() : bytes_((std::size_t{point_capacity} + 1) * sizeof(type_point)) {
    void* memory =
        mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
        // Big faces walk through tens of megabytes of points per view; large pages spare the
        // address translation most of its misses. Only a hint: without them nothing changes.
#ifdef MADV_HUGEPAGE
    madvise(memory, bytes_, MADV_HUGEPAGE);
#endif
    points_ = static_cast<type_point*>(memory);
}

point_array::~point_array() { munmap(points_, bytes_); }

}  // namespace vistrel
