// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "views/maze_views.h"
#include "zx/spectrum_program.h"

namespace vistrel {

// The walkable 48K maze program of the scene (zx/maze.asm with the views' data after it; code
// and data above 7FFFh where they fit), and its whole source for pasmo, which assembles to
// exactly the program's bytes. Both raise an error giving the bytes needed and the bytes free,
// and the depth levels that fit, when the views or the map do not fit in the memory.
spectrum_program build_maze_program(const maze_scene& scene);
std::string maze_program_source(const maze_scene& scene);
// The renderer and the views' data for a game to include (docs/maze.md), as pasmo source.
std::string maze_include_source(const maze_scene& scene);
// The same for a C game built with SDCC: the .c file's text, which includes the header by the
// name `header_name`, and the header's.
struct maze_c_source_files {
    std::string c, h;
};
maze_c_source_files maze_c_version(const maze_scene& scene, const std::string& header_name);

}  // namespace vistrel
