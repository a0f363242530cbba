// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

namespace vistrel {

// One point of a face or a model. Kind 'p' marks an ink point.
struct type_point {
    char kind;
    int32_t x;
    int32_t y;
    int32_t z;
};

inline constexpr int32_t point_capacity = 6'000'000;

// Memory for `count` points, all zero, or nullptr.
inline type_point* zeroed_points(std::size_t count) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Emscripten's malloc takes memory only by moving the program break up and never gives any
    // back, and the memory above the break has never been written: of a block it has just
    // taken, only the part below the break as it stood before can be reused memory. calloc
    // would clear it all, the 288 MB of a model's three arrays at every start.
    const std::size_t bytes = count * sizeof(type_point);
    char* const never_written = static_cast<char*>(sbrk(0));
    char* const block = static_cast<char*>(std::malloc(bytes));
    if (block != nullptr && block < never_written)
        std::memset(block, 0, std::min(bytes, static_cast<std::size_t>(never_written - block)));
    return reinterpret_cast<type_point*>(block);
#else
    // The zero pages come from the system on first touch, so memory grows only with the points
    // actually written.
    return static_cast<type_point*>(std::calloc(count, sizeof(type_point)));
#endif
}

// A fixed array of points indexed from 1 to point_capacity, zero-filled and allocated once.
class point_array {
  public:
    point_array() : points_(zeroed_points(point_capacity + 1)) {
        if (points_ == nullptr) throw std::bad_alloc();
    }
    ~point_array() { std::free(points_); }
    point_array(const point_array&) = delete;
    point_array& operator=(const point_array&) = delete;

    type_point& operator[](int32_t i) { return points_[i]; }
    const type_point& operator[](int32_t i) const { return points_[i]; }
    type_point* data() { return points_; }  // data()[1] is the first point
    const type_point* data() const { return points_; }

  private:
    type_point* points_;
};

}  // namespace vistrel
