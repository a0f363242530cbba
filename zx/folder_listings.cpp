// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/folder_listings.h"

#include "base/error.h"
#include "base/system_files.h"
#include "screen/view_masks.h"

namespace vistrel {

std::string listed_file_names(const std::vector<folder_listing>& listings) {
    std::string text;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        if (i > 0) text += i + 1 == listings.size() ? " and " : ", ";
        text += listings[i].file;
    }
    return text;
}

std::vector<folder_listing> read_folder_listings(std::string_view to_do,
                                                 const std::vector<std::string>& named,
                                                 bool masks) {
    std::vector<folder_listing> listings;
    std::size_t views = 0;
    for (const std::string& name : named.empty() ? folder_listing_names() : named) {
        listings.push_back({name, read_listing(name)});
        views += listings.back().views.views.size();
        if (!masks) continue;
        const std::string masks_name = mask_file_name(name);
        if (!file_exists(masks_name))
            throw error(name + " has no masks beside it (" + masks_name + " is missing); write " +
                        name + " again with --masks");
        take_masks(listings.back().views, name, read_listing_masks(masks_name), masks_name);
    }
    if (views == 0)
        throw error(listed_file_names(listings) + (listings.size() == 1 ? " lists" : " list") +
                    " no view " + std::string(to_do));
    return listings;
}

std::vector<listing> views_of(const std::vector<folder_listing>& listings) {
    std::vector<listing> views;
    for (const folder_listing& l : listings) views.push_back(l.views);
    return views;
}

}  // namespace vistrel
