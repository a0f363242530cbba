// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the masks reader and the taking of masks into a listing must keep, whatever the bytes:
// shared by the fuzz target and by the engine tests that replay its seeds and past findings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "fuzz/checks.h"
#include "fuzz/listing_checks.h"
#include "screen/listing_reader.h"
#include "screen/view_masks.h"

namespace vistrel::fuzz {

// A masks file written out again as the masks are written, every line ended by CR LF.
inline std::string written_masks(const listing_masks& read) {
    std::string out = "; vistrel masks of " + read.listing_name + "\r\n";
    const auto number = [&](int64_t v) { out += std::to_string(v); };
    const std::size_t size = static_cast<std::size_t>(read.record_size);
    for (const view_masks& view : read.views) {
        out += view.label + "\r\nDEFB ";
        number(view.count);
        out += ",";
        number(view.inkless);
        out += ",";
        number(view.column_offset);
        out += ",";
        number(view.row_offset);
        out += "\r\n";
        for (std::size_t k = 0; (k + 1) * size <= view.records.size(); ++k) {
            write_sprite_record(out, view.records.data() + k * size, size);
            out += ", ";
            for (int p = 0; p < 8; ++p) {
                if (p > 0) out += ",";
                number(view.masks[k * 8 + p]);
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    out += "; " + std::to_string(read.views.size()) +
           (read.views.size() == 1 ? " view" : " views") + "\r\n";
    return out;
}

inline bool same_masks(const listing_masks& a, const listing_masks& b) {
    if (a.listing_name != b.listing_name || a.views.size() != b.views.size() ||
        a.record_size != b.record_size)
        return false;
    for (std::size_t i = 0; i < a.views.size(); ++i) {
        const view_masks &x = a.views[i], &y = b.views[i];
        if (x.label != y.label || x.count != y.count || x.inkless != y.inkless ||
            x.column_offset != y.column_offset || x.row_offset != y.row_offset ||
            x.records != y.records || x.masks != y.masks)
            return false;
    }
    return true;
}

inline std::string masks_problem(const uint8_t* data, std::size_t size) {
    const std::string name = "sprites90.masks";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string where = "masks \"" + printable(text) + "\"";

    listing_masks read;
    try {
        read = read_listing_masks_text(text, name);
    } catch (const error& e) {
        const std::string problem = refusal_problem(e, name, listing_lines(text).size());
        return problem.empty() ? "" : where + ": " + problem;
    }

    const std::size_t record = static_cast<std::size_t>(read.record_size);
    if (record != 10 && record != 11)
        return where + ": records of " + std::to_string(record) + " bytes";
    for (const view_masks& view : read.views) {
        const std::size_t records = static_cast<std::size_t>(view.count) + view.inkless;
        if (view.count < 0 || view.inkless < 0 || view.records.size() != records * record ||
            view.masks.size() != records * 8)
            return where + ": " + std::to_string(view.records.size()) + " record bytes and " +
                   std::to_string(view.masks.size()) + " mask bytes for " +
                   std::to_string(records) + " records of " + view.label;
    }

    const std::string again = written_masks(read);
    try {
        if (!same_masks(read_listing_masks_text(again, name), read))
            return where + ": written out again it reads otherwise";
    } catch (const error& e) {
        return where + ": written out again it is refused: " + printable(e.message());
    }

    // Taken into the listing whose views they claim, the masks are refused with a plain error
    // or give every view records that each have a cell of their own, ink within their masks.
    listing views;
    views.record_size = read.record_size;
    for (const view_masks& m : read.views) {
        listed_view view;
        view.label = m.label;
        view.count = m.count;
        view.records.assign(m.records.begin(),
                            m.records.begin() + static_cast<std::ptrdiff_t>(m.count * record));
        views.views.push_back(std::move(view));
    }
    try {
        take_masks(views, read.listing_name, read, name);
    } catch (const error&) {
        return "";
    }
    if (!views.masked) return where + ": taken, but the listing is not marked masked";
    for (std::size_t i = 0; i < views.views.size(); ++i) {
        const listed_view& view = views.views[i];
        const std::size_t records = static_cast<std::size_t>(view.count);
        if (view.count != read.views[i].count + read.views[i].inkless ||
            view.records.size() != records * record || view.masks.size() != records * 8)
            return where + ": taken, " + view.label + " has the wrong number of records";
        bool taken[24][32] = {};
        for (std::size_t k = 0; k < records; ++k) {
            const sprite_record r(view.records.data() + k * record, read.record_size);
            if ((r.row_byte() & 0x3F) > 23 || r.column() > 31 || taken[r.row()][r.column()])
                return where + ": taken, a record of " + view.label + " has no cell of its own";
            taken[r.row()][r.column()] = true;
            for (int p = 0; p < 8; ++p)
                if ((r.pixels()[p] & ~view.masks[k * 8 + p]) != 0)
                    return where + ": taken, a record of " + view.label +
                           " has ink outside its mask";
        }
    }
    return "";
}

}  // namespace vistrel::fuzz
