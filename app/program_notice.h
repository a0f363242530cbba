// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vistrel {

// The copyright and the licence, in the words of GNU programs, with the additional permission
// of LICENSE.exception for what the program writes: what --version prints after the version,
// and the about box under its text.
inline constexpr const char* copyright_line = "Copyright (C) 2026 Vistrel developers.";
inline constexpr const char* licence_lines =
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "The Vistrel Output Exception lets you use, change and ship what vistrel writes,\n"
    "and the Z80 routines in it, in any game or work, under terms of your choice.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace vistrel
