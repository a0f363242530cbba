// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/listing.h"
#include "screen/listing_reader.h"
#include "screen/raster.h"

namespace vistrel {

class output_text_file;

// The masks of a listing's views, kept beside the listing in a file of their own (the
// listing's name with ".masks" for ".txt": sprites90.masks beside sprites90.txt), written by
// the command that writes the listing and put in place together with it, and read back by the
// commands that make the outputs a game takes. The listing itself stays as it is.
//
// A view's mask has eight bytes per sprite, a bit set where the faces drawn in the view cover
// the pixel, and always where the sprite line has a bit set (so with inverted bytes it takes
// the complemented bytes in). The cells that the faces cover without ink are sprites of the
// masked view too: records of no ink (of 255s with inverted bytes), after the listing's own,
// flagged by the neighbour rule among all the masked view's cells, within the reduction's
// bounds. Where the listing counts columns or rows from zero, the masked view counts them from
// its own leftmost and topmost cell, ink or not, so that every cell keeps a place: each of the
// listing's records moves by the view's offsets.
//
// The file, single-byte text with CR LF line ends:
//
//   ; vistrel masks of sprites90.txt
//   S901L1                                 a block per view of the listing, in its order
//   DEFB 12,3,0,0                          sprites, cells without ink, column and row offsets
//   DEFB 128+10,12, 0,...,0, 255,...,255   per sprite line of the listing: the line, its mask
//   DEFB 128+11,12, 0,...,0, 255,...,255   per cell without ink: its record, its mask
//                                          an empty line after each block
//   ; 15 views                             the blocks that the file holds

// The masks file of a listing file: its name with ".masks" for its ending.
std::string mask_file_name(const std::string& listing_name);

// The file's first line, naming the listing.
void write_masks_heading(output_text_file& file, const std::string& listing_name);

// Writes into `block` (cleared first) the masks block of the view that list_view has just
// listed into `table` with `options`, with what it `decided` and the faces' coverage `cover`
// (ink or not); nothing when the view listed nothing. Returns whether it wrote one.
bool write_view_masks(listing_block& block, const sprite_table& table,
                      const listed_entries& decided, const screen_pixels& cover,
                      const listing_options& options);

// The file's last line, with the number of blocks written; then the file is closed.
void write_masks_trailer(output_text_file& file, int32_t views);

// A masks file as read back: the listing it names and per block the view's label, its
// sprites as the listing has them, the offsets, the listing's records as the file repeats
// them, the records of the cells without ink (in the masked view's place) and the masks of
// the two, in their order.
struct view_masks {
    std::string label;
    int32_t count = 0, inkless = 0;
    int32_t column_offset = 0, row_offset = 0;
    std::vector<uint8_t> records;  // (count + inkless) records of record_size bytes
    std::vector<uint8_t> masks;    // 8 bytes per record
};
struct listing_masks {
    std::string listing_name;
    std::vector<view_masks> views;
    int record_size = sprite_record_size(false);
};

// Reads a masks file as write_view_masks writes it, strictly: errors concern the file, "line
// N: ...", as the listing reader's do.
listing_masks read_listing_masks(const std::string& file_name);
listing_masks read_listing_masks_text(std::string_view text, const std::string& file_name);

// Gives every view of `views` (the listing read from listing_file) its masked form: its own
// records moved by the offsets, those of its cells without ink after them, and the masks of
// them all. Raises an error naming both files when the masks are not those of the listing's
// views: another listing named, other labels, counts, records, or ink outside a mask.
void take_masks(listing& views, const std::string& listing_file, const listing_masks& masks,
                const std::string& masks_file);

}  // namespace vistrel
