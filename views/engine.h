// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/window_text.h"
#include "model/bitmap_import.h"
#include "model/face_model.h"
#include "screen/listing.h"
#include "screen/raster.h"
#include "views/drawn_views.h"
#include "views/maze_options.h"
#include "views/preview_surface.h"

namespace vistrel {

// Why a command builds no view: its depth and width levels give none, or no face kind is
// ticked for a series to stand.
enum class no_view_cause { levels, no_face_kind };

class view_settings;
class progress;

// All the program's state, created once by the front end and kept for the whole run: the
// models, the raster and sprite table, the preview and the values the views share. It is
// large; create it on the heap (make_engine).
struct engine {
    engine(view_settings& settings, progress& progress_window, char decimal_separator)
        : settings(settings),
          progress_window(progress_window),
          decimal_separator(decimal_separator) {}
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;

    view_settings& settings;
    progress& progress_window;
    const char decimal_separator;  // read once at start

    face_model model;
    pixel_store pixels;
    screen_raster raster{};
    sprite_table sprites{};  // the entries of the view being listed
    preview_surface preview;
    drawn_views drawn;  // the views of the last view command, to be shown one at a time

    std::string sprite_name;
    double origin_x = 0, origin_y = 0;
    int32_t depth_levels = 0, half_width = 0;
    double depth_coefficient = 0, offset_x = 0, offset_y = 0, offset_z = 0;

    int32_t byte_total = 0;  // data bytes listed so far in the command's listing file
    // The labels' prefix and the attribute byte of the listings written from now on.
    listing_style listing;

    // The threads that project the views of a series; 1 projects them one after another.
    // The results never depend on it.
    int series_threads = 1;
    // For the tests, which take small series the ways of large ones: the views shared among
    // those threads in groups of this many, the model cut into parts of this many points,
    // whatever the work (0: as the work has it).
    int64_t series_group_views = 0;
    int32_t series_part_points = 0;
    // Read the point file and build both models again before every view of a series: its
    // steps taken one by one, nothing carried from view to view. The one assembly of a series
    // must give what this gives, byte for byte
    // (series_paths.give_what_rebuilding_before_every_view_gives); the benchmark measures
    // against it.
    bool rebuild_every_view = false;
    // The routines of the compiled views OR the pixel bytes into the screen; else they load
    // them over it.
    bool compiled_views_or = false;
    // The view commands write every listing's masks beside it (screen/view_masks.h), and the
    // commands that make the outputs a game takes (export, compile, sheet) read them and carry
    // every view's mask: interleaved with the pixel bytes, or with separate_masks apart.
    bool masks = false;
    bool separate_masks = false;
    // The coverage of the faces of the view being listed, with masks.
    screen_pixels cover{};
    // The maze's wall faces, colours and floor.
    maze_options maze;

    // Told of every view whose count line is above 255: an assembler keeps only its low byte.
    std::function<void(const std::string& label, int32_t count)> count_over_255;
    // Told when a command that builds views (a series, the maze) finds that its settings give
    // none, as it shows its progress window, before it writes anything: depth levels below 1 or
    // width levels below 0, or for a series no face kind ticked. An error it raises ends the
    // command there.
    std::function<void(no_view_cause)> no_view_built;
    // Told of an import that finds no ink pixel at the thresholds in force, before its empty
    // point file replaces the old one; an error it raises ends the import there.
    std::function<void(const std::string& bitmap)> no_ink_found;
    // Told, after the first face assembly of a series or of the source view completes, of the
    // point file's records whose x lies outside 0 .. file_width - 1 or whose y lies outside
    // 0 .. file_height - 1 (the sizes as that assembly converted them; a size of 0 or less is
    // not checked), when there are any. An error it raises ends the command there, before its
    // listing file is opened.
    std::function<void(int32_t outside, int32_t file_width, int32_t file_height)>
        points_outside_file_size;
    // Told of a maze's wall face (its number and its file, "original.txt" for the folder's)
    // whose points reach over less than the face width, so that its walls stand apart: how
    // wide they reach, and the face width. An error it raises ends the command there.
    std::function<void(int32_t face, const std::string& file, int64_t width, int32_t face_width)>
        narrow_wall_face;
    // Told by `compile` of routines whose code is larger than the RAM of a 48K Spectrum above
    // its screen (`room` bytes), before it writes its file; an error it raises ends the command
    // there.
    std::function<void(const std::string& file, int64_t code_bytes, int64_t room)> code_too_big;
    // The window's translation of its words (base/window_text.h), for the text of a command
    // that the window shows (the report's table); empty on the command line, which prints its
    // texts in English.
    std::function<std::string(const window_words&)> translate;
    // Told by `compile` of the file it has written: its routines and their bytes of code.
    std::function<void(const std::string& file, int routines, int64_t code_bytes)> code_compiled;
    // Told when the maze's program cannot show every move of the map without a torn frame:
    // on `late_moves` of its `moves` the show can end up to `late` T-states after the beam comes
    // to the rows it writes. An error it raises ends the command there, before the file is
    // written.
    std::function<void(int32_t late_moves, int32_t moves, int64_t late)> maze_show_torn;
};

std::unique_ptr<engine> make_engine(view_settings& settings, progress& progress_window,
                                    char decimal_separator);

}  // namespace vistrel
