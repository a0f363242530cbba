// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "zx/folder_listings.h"

namespace vistrel {

// The `export FILE` command and the files it makes of the listings' views for other tool
// chains. In every form a view is its sprite count in 16 bits, low byte first (a count above
// 255 kept whole, unlike the listing's DEFB), then its records as an assembler lays out the
// listing's sprite lines.

// One file of an export: its name and its whole content.
struct export_file {
    std::string name;
    std::string bytes;
};

// Where an export of masked listings (read with their masks, zx/folder_listings.h) puts each
// view's masks: in its records, every pixel line as its mask byte and then its pixel byte
// (records of 18 bytes, 19 with the attribute), or apart from the records, eight bytes per
// record in the records' order. Listings without masks are exported as they are either way.
enum class mask_layout { interleaved, apart };

// C for SDCC and z88dk: FILE (.c) holds one const unsigned char array per view, named by its
// label, and a table of them; the header beside it (the same name ending in .h) declares them
// with the record size and the number of views. The table and the macros are named after
// FILE's name (its letters, digits and '_', any other character made '_'). Raises an error
// when that name does not start with a letter, when a label cannot name a C array (a C
// keyword, a name reserved to the compiler, a name of the header's own, or a label used twice),
// or when the listings' records differ in size.
// With masks apart, each view's masks are one more array, LABEL_MASK, and the table of them
// FILE's name followed by _masks; the header says which layout the records have
// (NAME_MASKS: 1 interleaved, 2 apart).
std::vector<export_file> c_export(const std::string& file,
                                  const std::vector<folder_listing>& listings,
                                  mask_layout layout = mask_layout::interleaved);

// A binary file and its symbols: FILE (.bin) holds the views one after another, and the file
// beside it ending in .sym the offset of each view in FILE by its label, as pasmo writes the
// symbols of a program assembled at 0. Raises an error when a label is used twice, when the
// records differ in size, or when the views need more than the 64K that a Z80 addresses.
// With masks apart, the masks of every view follow all the views, each named LABEL_MASK in
// the symbols.
std::vector<export_file> binary_export(const std::string& file,
                                       const std::vector<folder_listing>& listings,
                                       mask_layout layout = mask_layout::interleaved);

// Screen files: in the folder `folder` (its name ending in '/'), LABEL.scr of 6,912 bytes for
// every view: the view drawn on a cleared screen (paper 7, ink 0), with the listing's
// attributes where it has them; with masks, LABEL.mask.scr besides, the view's masks drawn so
// (the cells without ink among them). Raises an error when a label is used twice.
std::vector<export_file> screen_export(const std::string& folder,
                                       const std::vector<folder_listing>& listings,
                                       mask_layout layout = mask_layout::interleaved);

// Reads the folder's listings (with `masks`, each with its masks file) and writes the export
// that FILE's ending chooses of export_formats (zx/file_formats.h): .c, .bin, or '/' for a
// folder of screen files, made when missing. The files are made whole first and then put in
// place together. Raises an error, and writes nothing, for another ending, a folder without
// listings or views, a listing that does not read, masks that are missing or not the
// listing's, or any error of the forms above.
void write_export(const std::string& file, bool masks = false,
                  mask_layout layout = mask_layout::interleaved);

}  // namespace vistrel
