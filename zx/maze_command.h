// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "views/maze_views.h"

namespace vistrel {

struct engine;

// The `maze MAP FILE` command. Writes the format that FILE's ending chooses of maze_formats
// (zx/file_formats.h): the walkable program as `snapshot` writes a program (.z80, .sna, .tap),
// its source (.asm), the renderer for a game (.inc, its labels beginning with the listings'
// label prefix, else with maze_) or the reference picture of the start view (.png). Reads the map
// MAP, the face in the folder and the wall faces' pictures with the controls and the maze's options
// in force; refuses a map that names a face without a picture. Nothing is written on any error.
void write_maze(engine& e, const std::string& map_file, const std::string& file);

// The writers of the maze's own formats: its whole source for pasmo, the renderer for a game to
// include, and the start view as a PNG in the Spectrum's colours. Each replaces the file only
// when it is complete.
void write_maze_source(const std::string& file, const maze_scene& scene);
void write_maze_include(const std::string& file, const maze_scene& scene);
// The C version: FILE (.c) and the header beside it, of the same name ending in .h.
void write_maze_c(const std::string& file, const maze_scene& scene);
void write_maze_picture(const std::string& file, const maze_scene& scene);

}  // namespace vistrel
