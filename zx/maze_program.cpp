// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_program.h"

#include "zx/maze_layout.h"

namespace vistrel {

spectrum_program build_maze_program(const maze_scene& scene) {
    maze_layout layout = lay_out_maze(scene);
    // It starts at its first byte.
    return {layout.origin, layout.origin, std::move(layout.bytes), layout.machine_128,
            std::move(layout.banks)};
}

std::string maze_program_source(const maze_scene& scene) { return lay_out_maze(scene).source; }
std::string maze_include_source(const maze_scene& scene) {
    return lay_out_maze(scene, maze_target::include).source;
}
maze_c_source_files maze_c_version(const maze_scene& scene, const std::string& header_name) {
    maze_layout layout = lay_out_maze(scene, maze_target::c, header_name);
    return {std::move(layout.source), std::move(layout.header)};
}

}  // namespace vistrel
