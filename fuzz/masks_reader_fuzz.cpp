// SPDX-License-Identifier: GPL-3.0-or-later
// The masks reader: what it reads it reads as the masks are written, what it refuses it names;
// masks taken into their listing keep every record in a cell of its own, its ink masked.
#include "fuzz/masks_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    vistrel::fuzz::stop_on(
        vistrel::fuzz::guarded([&] { return vistrel::fuzz::masks_problem(data, size); }));
    return 0;
}
