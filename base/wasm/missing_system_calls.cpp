// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux calls that emscripten's C library declares but does not have, answering as a
// kernel without them does (ENOSYS), so that the file replacement takes its other ways: a named
// new file renamed over the old one, the free space asked for.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>

extern "C" {

int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}

int fallocate(int, int, off_t, off_t) {
    errno = ENOSYS;
    return -1;
}
}
