// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_renderer.h"

#include "base/error.h"
#include "zx/assembled/maze.h"
#include "zx/assembled/maze_128k.h"

namespace vistrel {

const maze_renderer& assembled_maze_renderer(bool attributes, bool machine_128) {
    for (const maze_renderer& renderer : assembled::maze::variants)
        if (renderer.attributes == attributes && !machine_128) return renderer;
    for (const maze_renderer& renderer : assembled::maze_128k::variants)
        if (renderer.attributes == attributes && machine_128) return renderer;
    throw error("the build assembled no such variant of the maze renderer");
}

}  // namespace vistrel
