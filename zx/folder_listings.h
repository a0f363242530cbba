// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/listing_reader.h"

namespace vistrel {

// One listing of the folder as the commands that read the listings back take it: its file
// name and what it holds.
struct folder_listing {
    std::string file;
    listing views;
};

// The listings named, or without a name the folder's (source.txt, sprites90.txt,
// sprites45.txt, those present, in that order), each read whole. Raises the error of a folder
// without listings, of a listing that does not read (its reader's), and of listings that hold
// no view, for which the command that reads them has nothing `to_do` ("to show":
// "sprites90.txt lists no view to show"). With `masks`, every listing is read with its masks
// file (screen/view_masks.h), which must be there and be that of the listing's views: each
// view then holds its masked form.
std::vector<folder_listing> read_folder_listings(std::string_view to_do,
                                                 const std::vector<std::string>& named = {},
                                                 bool masks = false);

// The file names of the listings as a message lists them: "a", "a and b", "a, b and c".
std::string listed_file_names(const std::vector<folder_listing>& listings);

// The views of all the listings, as the listings hold them.
std::vector<listing> views_of(const std::vector<folder_listing>& listings);

}  // namespace vistrel
