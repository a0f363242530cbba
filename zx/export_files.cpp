// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/export_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string_view>

#include "base/error.h"
#include "base/file_name.h"
#include "base/file_replacement.h"
#include "base/folder_lock.h"
#include "base/printable_text.h"
#include "base/system_files.h"
#include "base/text_file.h"
#include "zx/file_formats.h"
#include "zx/spectrum_screen.h"

namespace vistrel {
namespace {

// A view of the folder with the listing it comes from.
struct export_view {
    const listed_view* view;
    int record_size;
    const std::string* file;
};

std::vector<export_view> export_views_of(const std::vector<folder_listing>& listings) {
    std::vector<export_view> views;
    for (const folder_listing& l : listings)
        for (const listed_view& v : l.views.views)
            views.push_back({&v, l.views.record_size, &l.file});
    return views;
}

// A label names a symbol, a C array or a file: no two views may share one.
void check_labels_differ(const std::vector<export_view>& views) {
    std::map<std::string_view, const std::string*> seen;
    for (const export_view& v : views) {
        const auto [at, added] = seen.emplace(v.view->label, v.file);
        if (added) continue;
        throw error("the label " + v.view->label +
                    (*at->second == *v.file
                         ? " stands twice in " + *v.file
                         : " stands in both " + *at->second + " and " + *v.file) +
                    "; give each face's listings a prefix of their own (--label-prefix)");
    }
}

// The size of every record of the views, which one table or one binary file must share.
int common_record_size(const std::vector<folder_listing>& listings) {
    const folder_listing* first = nullptr;
    for (const folder_listing& l : listings) {
        bool has_records = false;
        for (const listed_view& v : l.views.views) has_records = has_records || !v.records.empty();
        if (!has_records) continue;
        if (first == nullptr) {
            first = &l;
        } else if (l.views.record_size != first->views.record_size) {
            throw error("the records of " + first->file + " have " +
                        std::to_string(first->views.record_size) + " bytes and those of " + l.file +
                        " " + std::to_string(l.views.record_size) +
                        "; write the listings with the same --attributes");
        }
    }
    return first == nullptr ? sprite_record_size(false) : first->views.record_size;
}

// Whether the views carry masks, and where they go.
struct mask_form {
    bool masked;
    bool interleaved;
};
mask_form mask_form_of(const std::vector<folder_listing>& listings, mask_layout layout) {
    bool masked = false;
    for (const folder_listing& l : listings) masked = masked || l.views.masked;
    return {masked, masked && layout == mask_layout::interleaved};
}

// The view as every export form keeps it: the 16-bit count, then the records; with masks
// interleaved, each record's pixel lines as a mask byte and a pixel byte.
std::string count_and_records(const listed_view& view, int record_size, bool interleaved) {
    std::string bytes;
    bytes.reserve(2 + view.records.size() + (interleaved ? view.masks.size() : 0));
    bytes += static_cast<char>(view.count & 0xFF);
    bytes += static_cast<char>((view.count >> 8) & 0xFF);
    if (!interleaved) {
        bytes.append(reinterpret_cast<const char*>(view.records.data()), view.records.size());
        return bytes;
    }
    const std::size_t size = static_cast<std::size_t>(record_size);
    for (std::size_t at = 0, k = 0; at + size <= view.records.size(); at += size, ++k) {
        const auto* record = reinterpret_cast<const char*>(view.records.data() + at);
        bytes.append(record, size - 8);
        for (std::size_t line = 0; line < 8; ++line) {
            bytes += static_cast<char>(view.masks[8 * k + line]);
            bytes += record[size - 8 + line];
        }
    }
    return bytes;
}

std::string masks_of(const listed_view& view) {
    return std::string(reinterpret_cast<const char*>(view.masks.data()), view.masks.size());
}

// The name of a view's masks where they stand apart.
std::string mask_name(const std::string& label) { return label + "_MASK"; }

// With masks apart, no view's label may be the name of another's masks.
void check_mask_names(const std::vector<export_view>& views) {
    std::map<std::string, const export_view*> labels;
    for (const export_view& v : views) labels.emplace(v.view->label, &v);
    for (const export_view& v : views) {
        const auto clash = labels.find(mask_name(v.view->label));
        if (clash != labels.end())
            throw error("the label " + clash->first + " of " + *clash->second->file +
                        " is the name of the masks of " + v.view->label +
                        "; give the listings other labels (--label-prefix) or interleave the "
                        "masks");
    }
}

// FILE with its ending (from the last dot of its last part) replaced by `ending`.
std::string beside(const std::string& file, std::string_view ending) {
    const std::size_t slash = file.find_last_of(folder_separators);
    const std::size_t dot = file.rfind('.');
    const std::size_t stem_end =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : file.size();
    return file.substr(0, stem_end).append(ending);
}

std::string base_name(const std::string& file) { return std::string(last_part(file)); }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The keywords of C up to C23, which no array may be named.
bool is_c_keyword(std::string_view word) {
    static constexpr std::string_view keywords[] = {
        "alignas",      "alignof",  "auto",          "bool",      "break",
        "case",         "char",     "const",         "constexpr", "continue",
        "default",      "do",       "double",        "else",      "enum",
        "extern",       "false",    "float",         "for",       "goto",
        "if",           "inline",   "int",           "long",      "nullptr",
        "register",     "restrict", "return",        "short",     "signed",
        "sizeof",       "static",   "static_assert", "struct",    "switch",
        "thread_local", "true",     "typedef",       "typeof",    "typeof_unqual",
        "union",        "unsigned", "void",          "volatile",  "while"};
    return std::find(std::begin(keywords), std::end(keywords), word) != std::end(keywords);
}

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The C name of an export's table: FILE's name without its ending, every character other
// than a letter, a digit or '_' made '_'.
std::string table_name_of(const std::string& file) {
    const std::string stem = base_name(beside(file, ""));
    std::string name;
    for (char c : stem) name += is_letter(c) || is_digit(c) || c == '_' ? c : '_';
    if (name.empty() || !is_letter(name[0]) || is_c_keyword(name))
        throw error("the name '" + printable_text(stem, text_encoding::utf8) +
                    "' cannot name the table of a C export: it must start with a letter and be "
                    "no C keyword");
    return name;
}

void append_decimal_bytes(std::string& text, const uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        text += i == 0 ? "    " : " ";
        text += std::to_string(bytes[i]);
        text += ',';
    }
    text += '\n';
}

// Refuses a label that cannot name a C array, or that the header takes for its own names.
void check_c_labels(const std::vector<export_view>& views, const std::string& table,
                    const std::string& macro, const std::string& header) {
    const std::string own_names[] = {table,
                                     macro + "_H",
                                     macro + "_RECORD_SIZE",
                                     macro + "_COUNT",
                                     macro + "_SPRITES",
                                     macro + "_MASKS",
                                     table + "_masks"};
    for (const export_view& v : views) {
        const std::string& label = v.view->label;
        if (label[0] == '_' || is_c_keyword(label))
            throw error("the label " + label + " of " + *v.file +
                        " cannot name a C array: C keeps names that start with '_' and its "
                        "keywords to itself");
        if (std::find(std::begin(own_names), std::end(own_names), label) != std::end(own_names))
            throw error("the label " + label + " of " + *v.file + " is a name that " +
                        base_name(header) + " takes for its table or its macros");
    }
}

// The header's comment, guard and macros, up to its declarations of the views.
std::string c_header_opening(const std::string& header, const std::string& sources,
                             const std::string& table, const std::string& macro,
                             const mask_form& masks, bool attribute, int record_size,
                             std::size_t views) {
    std::string h =
        "/* " + base_name(header) + ": " + sources +
        ", exported by vistrel.\n"
        " *\n"
        " * Each view is an array named by its label: its number of sprites in two\n"
        " * bytes, low byte first, then one record of " +
        macro +
        "_RECORD_SIZE bytes per sprite:\n"
        " * the flag bits (64, 128 or 192) added to the cell row, the cell column,\n" +
        (attribute ? " * the attribute byte, " : " * ") +
        (masks.interleaved ? "then the cell's eight lines, top line first, each as\n"
                             " * its mask byte and its pixel byte, bit 7 the leftmost pixel.\n"
                           : "the eight pixel bytes, top line first, bit 7 the leftmost pixel.\n");
    if (masks.masked)
        h += std::string(
                 masks.interleaved
                     ? ""
                     : " * LABEL_MASK holds the masks of view LABEL: eight bytes per sprite.\n") +
             " * A mask bit is set where the view's faces cover the pixel: draw a line as\n"
             " * screen = (screen & ~mask) | pixels. The sprites after the listing's own\n"
             " * are the cells that the faces cover without ink.\n";
    h += " * " + table + "[] holds the views in the order of the listings" +
         (masks.masked && !masks.interleaved ? ", " + table + "_masks[] their masks" : "") +
         ".\n */\n";
    h += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
    h += "#define " + macro + "_RECORD_SIZE " + std::to_string(record_size) + "\n";
    h += "#define " + macro + "_COUNT " + std::to_string(views) + "\n";
    if (masks.masked)
        h += "/* 1: each line's mask byte before its pixel byte; 2: the masks apart. */\n#define " +
             macro + "_MASKS " + (masks.interleaved ? "1" : "2") + "\n";
    h += "/* The number of sprites of a view. */\n";
    h += "#define " + macro + "_SPRITES(view) ((unsigned)(view)[0] | (unsigned)(view)[1] << 8)\n\n";
    return h;
}

}  // namespace

std::vector<export_file> c_export(const std::string& file,
                                  const std::vector<folder_listing>& listings, mask_layout layout) {
    const std::string table = table_name_of(file);
    const std::vector<export_view> views = export_views_of(listings);
    check_labels_differ(views);
    const mask_form masks = mask_form_of(listings, layout);
    if (masks.masked && !masks.interleaved) check_mask_names(views);
    const int listed_size = common_record_size(listings);
    const int record_size = listed_size + (masks.interleaved ? 8 : 0);
    const std::string macro = upper_case(table);
    const std::string header = beside(file, c_export_format.beside);
    check_c_labels(views, table, macro, header);

    const std::string sources = "the views of " + listed_file_names(listings);
    std::string h =
        c_header_opening(header, sources, table, macro, masks,
                         listed_size == sprite_record_size(true), record_size, views.size());

    std::string c = "/* " + base_name(file) + ": " + sources + ", exported by vistrel (" +
                    base_name(header) + "). */\n#include \"" + base_name(header) + "\"\n";
    for (const export_view& v : views) {
        const std::string bytes = count_and_records(*v.view, listed_size, masks.interleaved);
        const std::string declaration =
            "const unsigned char " + v.view->label + "[" + std::to_string(bytes.size()) + "]";
        h += "extern " + declaration + ";\n";
        c += "\n/* " + v.view->label + ": " + std::to_string(v.view->count) +
             (v.view->count == 1 ? " sprite" : " sprites") + " */\n" + declaration + " = {\n";
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        append_decimal_bytes(c, data, 2);
        for (std::size_t at = 2; at < bytes.size(); at += static_cast<std::size_t>(record_size))
            append_decimal_bytes(c, data + at, static_cast<std::size_t>(record_size));
        c += "};\n";
        if (!masks.masked || masks.interleaved) continue;
        const std::string mask_declaration = "const unsigned char " + mask_name(v.view->label) +
                                             "[" + std::to_string(v.view->masks.size()) + "]";
        h += "extern " + mask_declaration + ";\n";
        c += mask_declaration + " = {\n";
        for (std::size_t at = 0; at < v.view->masks.size(); at += 8)
            append_decimal_bytes(c, v.view->masks.data() + at, 8);
        c += "};\n";
    }
    h += "\n/* Every view, in the order of the listings. */\n";
    h += "extern const unsigned char *const " + table + "[" + macro + "_COUNT];\n";
    c += "\nconst unsigned char *const " + table + "[" + macro + "_COUNT] = {\n";
    for (const export_view& v : views) c += "    " + v.view->label + ",\n";
    c += "};\n";
    if (masks.masked && !masks.interleaved) {
        h += "/* Their masks, in the same order. */\n";
        h += "extern const unsigned char *const " + table + "_masks[" + macro + "_COUNT];\n";
        c += "\nconst unsigned char *const " + table + "_masks[" + macro + "_COUNT] = {\n";
        for (const export_view& v : views) c += "    " + mask_name(v.view->label) + ",\n";
        c += "};\n";
    }
    h += "\n#endif\n";
    return {{file, c}, {header, h}};
}

std::vector<export_file> binary_export(const std::string& file,
                                       const std::vector<folder_listing>& listings,
                                       mask_layout layout) {
    const std::vector<export_view> views = export_views_of(listings);
    check_labels_differ(views);
    const mask_form masks = mask_form_of(listings, layout);
    if (masks.masked && !masks.interleaved) check_mask_names(views);
    const int record_size = common_record_size(listings);
    std::string bin;
    // pasmo lists the symbols in the order of their names' bytes.
    std::map<std::string, std::size_t> offsets;
    for (const export_view& v : views) {
        offsets[v.view->label] = bin.size();
        bin += count_and_records(*v.view, record_size, masks.interleaved);
    }
    if (masks.masked && !masks.interleaved)
        for (const export_view& v : views) {
            offsets[mask_name(v.view->label)] = bin.size();
            bin += masks_of(*v.view);
        }
    constexpr std::size_t z80_memory = 65536;
    if (bin.size() > z80_memory)
        throw error("the views need " + std::to_string(bin.size()) +
                    " bytes, more than the 65536 that a Z80 addresses");
    std::string sym;
    for (const auto& [label, offset] : offsets) {
        // pasmo's layout: the name, tabs to column 16 (or a space after a longer name), the value.
        const std::string gap = label.size() < 8 ? "\t\t" : label.size() < 16 ? "\t" : " ";
        char value[16];
        std::snprintf(value, sizeof value, "EQU 0%04XH\n", static_cast<unsigned>(offset));
        sym += label + gap + value;
    }
    return {{file, bin}, {beside(file, binary_export_format.beside), sym}};
}

std::vector<export_file> screen_export(const std::string& folder,
                                       const std::vector<folder_listing>& listings, mask_layout) {
    const std::vector<export_view> views = export_views_of(listings);
    check_labels_differ(views);
    // Labels that differ only where the file system does not tell names apart (case, on
    // Windows) would be one screen file: refused before any is written.
    std::map<std::string, const std::string*> names;
    for (const export_view& v : views) {
        const auto [at, added] =
            names.emplace(file_name_key(v.view->label + ".scr"), &v.view->label);
        if (!added)
            throw error("views " + *at->second + " and " + v.view->label +
                        " would be one file on this system");
    }
    std::vector<export_file> files;
    const auto add = [&](const std::string& name, const spectrum_screen& screen) {
        files.push_back(
            {folder + name + std::string(screen_export_format.beside),
             std::string(reinterpret_cast<const char*>(screen.bytes.data()), screen.bytes.size())});
    };
    for (const export_view& v : views) {
        add(v.view->label, view_screen(*v.view, v.record_size));
        if (!v.view->masks.empty())
            add(v.view->label + ".mask", view_mask_screen(*v.view, v.record_size));
    }
    return files;
}

namespace {

// Writes every file whole before the first of them replaces its old one, and puts them in place
// together: an export that fails or is killed on the way leaves the old files as they were.
void write_files_together(const std::vector<export_file>& files, file_group& group) {
    for (const export_file& f : files) write_whole_file(f.name, f.bytes, &group);
    group.commit();
}

}  // namespace

void write_export(const std::string& file, bool masks, mask_layout layout) {
    const file_format& format = chosen_format(export_formats, file);
    const std::vector<folder_listing> listings = read_folder_listings("to export", {}, masks);

    std::vector<export_file> files;
    try {
        files = std::get<export_writer>(format.writer)(file, listings, layout);
    } catch (error& refused) {
        refused.concerning_file(file);
        throw;
    }

    // The folder of the screens is made when missing, and taken away again when the export
    // fails or is killed before its files are in place: it was made for nothing else.
    file_group group;
    bool made_folder = false;
    if (format.is_folder()) {
        std::string folder = file.substr(0, file.find_last_not_of(folder_separators) + 1);
        if (folder.empty()) folder = "/";
        // The group's record is kept in the folder that holds the screens' one, which every
        // export there locks as well: the next run there finishes what a kill left.
        group.keep_record_in(folders_written_by(file).back().path);
        if (const int failure = group.make_folder(folder)) {
            if (failure != EEXIST) throw io_error_from_errno(failure).concerning_file(file);
        } else {
            made_folder = true;
        }
    }
    try {
        write_files_together(files, group);
    } catch (...) {
        if (made_folder) remove_folder(file);
        throw;
    }
}

}  // namespace vistrel
