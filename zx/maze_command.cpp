// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_command.h"

#include <string>

#include "base/error.h"
#include "base/text_file.h"
#include "views/engine.h"
#include "views/maze_map.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/file_formats.h"
#include "zx/maze_layout.h"
#include "zx/maze_program.h"
#include "zx/program_file.h"

namespace vistrel {

void write_maze(engine& e, const std::string& map_file, const std::string& file) {
    const file_format& format = chosen_format(maze_formats, file);
    const maze_map map = read_maze_map(map_file);
    // Face 1 is the folder's face unless a picture gives it; the others need a picture.
    bool has_face[maze_wall_faces + 1] = {};
    for (int32_t face = 1; face <= maze_wall_faces; ++face)
        has_face[face] = face == 1 || !e.maze.wall_files[static_cast<std::size_t>(face)].empty();
    check_map_faces(map, map_file, has_face);
    const maze_views views = build_maze_views(e, map);
    const maze_scene scene{views, map, e.maze,
                           e.listing.label_prefix.empty() ? "maze_" : e.listing.label_prefix};
    const auto* program = std::get_if<program_writer>(&format.writer);
    const maze_writer write = program ? nullptr : std::get<maze_writer>(format.writer);
    // The start view always fits; the program and its source fail for the file when the views
    // and the map do not.
    if (write == write_maze_picture) return write(file, scene);
    try {
        if (!program && e.maze.machine_128)
            throw error(
                "a 128K maze keeps its views in banks, which one run of pasmo does not make: "
                "write it as a .z80, .sna or .tap program, or its source without --machine 128");
        maze_layout layout = lay_out_maze(scene);
        if (layout.late_moves > 0 && e.maze_show_torn)
            e.maze_show_torn(layout.late_moves, layout.walk_moves, layout.show_lateness);
        if (program)
            write_program_file(file, (*program)(spectrum_program{
                                         layout.origin, layout.origin, std::move(layout.bytes),
                                         layout.machine_128, std::move(layout.banks)}));
        else
            write(file, scene);
    } catch (error& failure) {
        failure.concerning_file(file);
        throw;
    }
}

void write_maze_source(const std::string& file, const maze_scene& scene) {
    write_whole_file(file, maze_program_source(scene));
}

void write_maze_include(const std::string& file, const maze_scene& scene) {
    write_whole_file(file, maze_include_source(scene));
}

void write_maze_c(const std::string& file, const maze_scene& scene) {
    const std::string header = file.substr(0, file.size() - 2) + ".h";
    const std::size_t slash = header.find_last_of("/\\");
    const maze_c_source_files files =
        maze_c_version(scene, slash == std::string::npos ? header : header.substr(slash + 1));
    write_whole_file(file, files.c);
    write_whole_file(header, files.h);
}

void write_maze_picture(const std::string& file, const maze_scene& scene) {
    maze_picture picture;
    compose_maze_picture(scene.views, scene.map, scene.map.start_x, scene.map.start_y,
                         scene.map.start_facing, scene.options, picture);
    write_maze_png(picture, file);
}

}  // namespace vistrel
