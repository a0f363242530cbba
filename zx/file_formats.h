// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/window_text.h"
#include "zx/export_files.h"
#include "zx/maze_command.h"
#include "zx/program_file.h"

namespace vistrel {

// The registry of the files that the commands read and write: one row per kind of file, and
// per command operand the list of the kinds it takes, in the order the help names them. The
// commands choose a row by the file name's ending and refuse a name that ends otherwise; the
// front ends make their help, file dialogs and completion from the same rows.

// What writes a format's file from what its command has made: a program's bytes, an export's
// files, or a maze's file. A row without a writer is read, or written by its command alone.
using program_writer = std::vector<uint8_t> (*)(const spectrum_program& program);
using export_writer = std::vector<export_file> (*)(const std::string& file,
                                                   const std::vector<folder_listing>& listings,
                                                   mask_layout layout);
using maze_writer = void (*)(const std::string& file, const maze_scene& scene);
using format_writer = std::variant<std::monostate, program_writer, export_writer, maze_writer>;

struct file_format {
    // In lower case, with its dot (a name ends in it in any case); "/" for a folder, "" for any
    // file at all.
    std::string_view ending = {};
    // How the help names it, "" for the ending alone: ".asm (its source)". Consecutive rows
    // that the help names by their ending alone it lists together: ".z80, .sna or .tap".
    std::string_view help = {};
    // How the message that refuses another ending names it, "" for the ending alone.
    std::string_view refusal = {};
    // The window's name of the kind, before its filter: "Снимок Z80 (*.z80)".
    window_words description = {};
    // The ending of the file written beside it under the same name (".h" beside ".c"), or for
    // a folder the ending of every file written in it.
    std::string_view beside = {};
    format_writer writer = {};

    bool is_folder() const { return ending == "/"; }
};

inline constexpr file_format z80_snapshot_format{
    .ending = ".z80",
    .description = window_text("vistrel::file_formats", "Снимок Z80"),
    .writer = z80_file_bytes,
};
inline constexpr file_format sna_snapshot_format{
    .ending = ".sna",
    .description = window_text("vistrel::file_formats", "Снимок SNA"),
    .writer = sna_file_bytes,
};
inline constexpr file_format tap_tape_format{
    .ending = ".tap",
    .description = window_text("vistrel::file_formats", "Лента TAP"),
    .writer = tap_file_bytes,
};
inline constexpr file_format c_export_format{
    .ending = ".c",
    .help = ".c (with its header) for SDCC and z88dk",
    .description = window_text("vistrel::file_formats", "C для SDCC и z88dk, с заголовком .h"),
    .beside = ".h",
    .writer = c_export,
};
inline constexpr file_format binary_export_format{
    .ending = ".bin",
    .help = ".bin (with its symbols for pasmo)",
    .description = window_text("vistrel::file_formats", "Двоичный файл с символами .sym"),
    .beside = ".sym",
    .writer = binary_export,
};
// How a refusal names the folder of screen files: Windows takes '\' for a folder's end as well
// as '/' (base/file_name.h).
#ifdef _WIN32
inline constexpr std::string_view screen_folder_refusal =
    "in / or \\ for a screen file of each view";
#else
inline constexpr std::string_view screen_folder_refusal = "in / for a screen file of each view";
#endif
inline constexpr file_format screen_export_format{
    .ending = "/",
    .help = "a folder ending in / that takes a Spectrum screen file of each view",
    .refusal = screen_folder_refusal,
    .description = window_text("vistrel::file_formats", "Папка экранов Спектрума, по файлу на вид"),
    .beside = ".scr",
    .writer = screen_export,
};
inline constexpr file_format maze_source_format{
    .ending = ".asm",
    .help = ".asm (its source)",
    .description = window_text("vistrel::file_formats", "Исходный текст для pasmo"),
    .writer = write_maze_source,
};
inline constexpr file_format maze_include_format{
    .ending = ".inc",
    .help = ".inc (the renderer for a game to include)",
    .description = window_text("vistrel::file_formats", "Включаемый файл для игры, для pasmo"),
    .writer = write_maze_include,
};
inline constexpr file_format maze_c_format{
    .ending = ".c",
    .help = ".c (with its header) for SDCC",
    .description = window_text("vistrel::file_formats", "C для SDCC, с заголовком .h"),
    .beside = ".h",
    .writer = write_maze_c,
};
inline constexpr file_format maze_picture_format{
    .ending = ".png",
    .help = ".png (the start view)",
    .description = window_text("vistrel::file_formats", "Первый вид лабиринта"),
    .writer = write_maze_picture,
};
inline constexpr file_format pasmo_source_format{
    .ending = ".asm",
    .description = window_text("vistrel::file_formats", "Исходный текст для pasmo"),
};
inline constexpr file_format png_picture_format{
    .ending = ".png",
    .description = window_text("vistrel::file_formats", "Картинка PNG"),
};
inline constexpr file_format bitmap_format{
    .ending = ".bmp",
    .description = window_text("vistrel::file_formats", "Bitmaps"),
};
// The faces that the import reads besides the bitmap, by model/picture_formats' table (which
// reads a file by its content, whatever its name).
inline constexpr file_format png_face_format{
    .ending = ".png",
    .description = window_text("vistrel::file_formats", "Картинка PNG"),
};
inline constexpr file_format gif_face_format{
    .ending = ".gif",
    .description = window_text("vistrel::file_formats", "Картинка GIF"),
};
inline constexpr file_format ase_face_format{
    .ending = ".ase",
    .description = window_text("vistrel::file_formats", "Файл Aseprite"),
};
inline constexpr file_format aseprite_face_format{
    .ending = ".aseprite",
    .description = window_text("vistrel::file_formats", "Файл Aseprite"),
};
inline constexpr file_format listing_format{
    .ending = ".txt",
    .description = window_text("vistrel::file_formats", "Листинги"),
};
inline constexpr file_format maze_map_format{
    .ending = ".txt",
    .description = window_text("vistrel::file_formats", "Карты"),
};
inline constexpr file_format any_file_format{
    .description = window_text("vistrel::file_formats", "Все файлы"),
};

// The operands' lists.
inline constexpr file_format snapshot_formats[] = {z80_snapshot_format, sna_snapshot_format,
                                                   tap_tape_format};
inline constexpr file_format maze_formats[] = {
    z80_snapshot_format, sna_snapshot_format, tap_tape_format,    maze_source_format,
    maze_include_format, maze_c_format,       maze_picture_format};
inline constexpr file_format export_formats[] = {c_export_format, binary_export_format,
                                                 screen_export_format};
inline constexpr file_format compiled_views_formats[] = {pasmo_source_format};
inline constexpr file_format sheet_formats[] = {png_picture_format};
inline constexpr file_format preview_formats[] = {png_picture_format};
inline constexpr file_format face_picture_formats[] = {
    bitmap_format, png_face_format, gif_face_format, ase_face_format, aseprite_face_format};
inline constexpr file_format listing_formats[] = {listing_format};
inline constexpr file_format maze_map_formats[] = {maze_map_format, any_file_format};

// The row of the list whose ending the file name has, or nullptr.
const file_format* format_of(std::span<const file_format> formats, const std::string& file);

// The row as format_of finds it; for none, raises the error that names the endings the list
// allows ("the file name must end in .c or .bin, or in / for a screen file of each view"),
// concerning the file.
const file_format& chosen_format(std::span<const file_format> formats, const std::string& file);

}  // namespace vistrel
