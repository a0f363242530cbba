// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/listing_reader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "base/error.h"
#include "base/fp.h"
#include "base/printable_text.h"
#include "base/system_files.h"
#include "base/text_file.h"
#include "screen/listing_lines.h"

namespace vistrel {
namespace {

// The words that pasmo reserves, in upper case (it reserves them in any case): its directives
// and operators, the Z80 mnemonics, the registers and the conditions. A label line that is one
// of them is no label to pasmo: a mnemonic without operands (NOP, RET, END, ...) assembles as
// an instruction, any other fails to assemble.
constexpr std::array<std::string_view, 134> assembler_words = {
    "A",      "ADC",     "ADD",  "AF",     "AND",   "B",    "BC",   "BIT",  "C",    "CALL",  "CCF",
    "CP",     "CPD",     "CPDR", "CPI",    "CPIR",  "CPL",  "D",    "DAA",  "DB",   "DE",    "DEC",
    "DEFB",   "DEFINED", "DEFL", "DEFM",   "DEFS",  "DEFW", "DI",   "DJNZ", "DS",   "DW",    "E",
    "EI",     "ELSE",    "END",  "ENDIF",  "ENDM",  "ENDP", "EQ",   "EQU",  "EX",   "EXITM", "EXX",
    "GE",     "GT",      "H",    "HALT",   "HIGH",  "HL",   "I",    "IF",   "IM",   "IN",    "INC",
    "INCBIN", "INCLUDE", "IND",  "INDR",   "INI",   "INIR", "IRP",  "IX",   "IXH",  "IXL",   "IY",
    "IYH",    "IYL",     "JP",   "JR",     "L",     "LD",   "LDD",  "LDDR", "LDI",  "LDIR",  "LE",
    "LOCAL",  "LOW",     "LT",   "M",      "MACRO", "MOD",  "NC",   "NE",   "NEG",  "NOP",   "NOT",
    "NUL",    "NZ",      "OR",   "ORG",    "OTDR",  "OTIR", "OUT",  "OUTD", "OUTI", "P",     "PE",
    "PO",     "POP",     "PROC", "PUBLIC", "PUSH",  "R",    "REPT", "RES",  "RET",  "RETI",  "RETN",
    "RL",     "RLA",     "RLC",  "RLCA",   "RLD",   "RR",   "RRA",  "RRC",  "RRCA", "RRD",   "RST",
    "SBC",    "SCF",     "SET",  "SHL",    "SHR",   "SLA",  "SLL",  "SP",   "SRA",  "SRL",   "SUB",
    "XOR",    "Z"};
static_assert(std::is_sorted(assembler_words.begin(), assembler_words.end()));

bool is_assembler_word(std::string_view label) {
    char upper[8];
    if (label.size() > sizeof upper) return false;
    for (std::size_t i = 0; i < label.size(); ++i)
        upper[i] =
            label[i] >= 'a' && label[i] <= 'z' ? static_cast<char>(label[i] - 'a' + 'A') : label[i];
    return std::binary_search(assembler_words.begin(), assembler_words.end(),
                              std::string_view(upper, label.size()));
}

}  // namespace

int read_sprite_fields(std::string_view& line, std::vector<uint8_t>& records) {
    line_cursor in{line};
    int64_t flags = 0, row = 0, col = 0, value = 0;
    if (!in.take("DEFB ") || !in.number(192, flags) ||
        (flags != 64 && flags != 128 && flags != 192))
        return 0;
    if (!in.take("+") || !in.number(23, row) || !in.take(",") || !in.number(31, col) ||
        !in.take(","))
        return 0;
    uint8_t record[sprite_record_size(true)];
    int size = 0;
    record[size++] = static_cast<uint8_t>(flags + row);
    record[size++] = static_cast<uint8_t>(col);
    if (!in.take(" ")) {
        if (!in.number(255, value) || !in.take(",") || !in.take(" ")) return 0;
        record[size++] = static_cast<uint8_t>(value);
    }
    for (int p = 0; p < 8; ++p) {
        if ((p > 0 && !in.take(",")) || !in.number(255, value)) return 0;
        record[size++] = static_cast<uint8_t>(value);
    }
    records.insert(records.end(), record, record + size);
    line = in.rest;
    return size;
}

namespace {

// A sprite line: appends its record and returns its size, or 0 when the line is not one.
int read_sprite_line(std::string_view line, std::vector<uint8_t>& records) {
    const int size = read_sprite_fields(line, records);
    if (size == 0 || line.empty()) return size;
    records.resize(records.size() - static_cast<std::size_t>(size));
    return 0;
}

// The line as a message quotes it: printable, long lines cut.
std::string quoted(std::string_view line, text_encoding encoding = text_encoding::cp1251) {
    return "'" + printable_text(line, encoding, quoted_line_limit) + "'";
}

}  // namespace

listing read_listing_text(std::string_view text, const std::string& file_name, bool cut_short) {
    // A character with code 26 ends the file, and whatever the read left out lies beyond it.
    std::string_view body = text.substr(0, text.find('\x1A'));
    if (body.size() < text.size()) cut_short = false;
    if (cut_short) {
        // The line that the read stopped in is read only when it is already too long for a
        // listing; otherwise the text ends with the last whole line and the size is refused.
        const std::size_t last_end = body.rfind('\n');
        const std::size_t open_line = last_end == std::string_view::npos ? 0 : last_end + 1;
        if (body.size() - open_line <= longest_listing_line + 1) body = body.substr(0, open_line);
    }

    line_source lines{body};
    auto fail = [&](const std::string& message) -> error {
        return error("line " + std::to_string(lines.number) + ": " + message)
            .concerning_file(file_name);
    };
    // The next line; false at the end of the file, and a file that goes on past the bounds
    // is refused there. A line longer than a listing's is refused as it is met.
    auto take = [&](std::string_view& line) {
        if (!lines.next(line)) {
            if (cut_short)
                throw fail("the file goes on beyond " + std::to_string(largest_listing) +
                           " bytes, more than any listing holds");
            return false;
        }
        if (line.size() > longest_listing_line)
            throw fail(quoted(line) + " is longer than any line of a listing (" +
                       std::to_string(longest_listing_line) + " characters)");
        return true;
    };

    listing out;
    int record_size = 0;  // fixed by the first sprite line
    int64_t total = 0;
    std::unordered_map<std::string_view, std::size_t> label_lines;  // the lines in `text`
    std::string_view line;
    while (true) {
        if (!take(line)) throw fail("the file ends without its trailer line");
        if (line.starts_with(trailer_opening) || line.starts_with(trailer_opening_utf8)) break;
        if (!is_label(line)) throw fail(quoted(line) + " is not a view label");
        if (is_assembler_word(line))
            throw fail(quoted(line) + " is a word that the assembler reserves, not a view label");
        const auto [earlier, first] = label_lines.emplace(line, lines.number);
        if (!first)
            throw fail(quoted(line) + " already labels the view at line " +
                       std::to_string(earlier->second));
        listed_view view;
        view.label = std::string(line);

        if (!take(line)) throw fail("the file ends before the count line of " + view.label);
        line_cursor count_line{line};
        int64_t count = 0;
        if (!count_line.take("DEFB ") || !count_line.number(INT32_MAX, count) ||
            !count_line.at_end())
            throw fail(quoted(line) + " is not the count line of " + view.label);
        view.count = static_cast<int32_t>(count);

        for (int64_t k = 0; k < count; ++k) {
            if (!take(line))
                throw fail("the file ends after " + std::to_string(k) + " of the " +
                           std::to_string(count) + " sprite lines of " + view.label);
            const int size = read_sprite_line(line, view.records);
            if (size == 0)
                throw fail(quoted(line) + " is not a sprite line (sprite " + std::to_string(k + 1) +
                           " of " + std::to_string(count) + " of " + view.label + ")");
            if (record_size == 0) record_size = size;
            if (size != record_size)
                throw fail("a sprite line of " + std::to_string(size) +
                           " bytes in a listing whose sprite lines have " +
                           std::to_string(record_size));
        }
        if (!take(line)) throw fail("the file ends before the blank line after " + view.label);
        if (!line.empty())
            throw fail("a blank line should end the " + std::to_string(count) +
                       " sprite lines of " + view.label + ", not " + quoted(line));
        total += block_bytes(count, record_size);
        out.views.push_back(std::move(view));
    }

    // The trailer: "; всего: N байт", N counting every byte the DEFB lines define, its words
    // in one encoding.
    const bool utf8 = line.starts_with(trailer_opening_utf8);
    line_cursor trailer{line};
    trailer.take(utf8 ? trailer_opening_utf8 : trailer_opening);
    const bool negative = trailer.take("-");
    int64_t stated = 0;
    // The total is written as the views keep it, so a sign comes only before a number above 0.
    if (!trailer.number(int64_t{INT32_MAX} + negative, stated) || (negative && stated == 0) ||
        !trailer.take(utf8 ? trailer_closing_utf8 : trailer_closing) || !trailer.at_end())
        throw fail(quoted(line, utf8 ? text_encoding::utf8 : text_encoding::cp1251) +
                   " is not the trailer line");
    if (negative) stated = -stated;
    // The count of data bytes is kept in 32 bits, as the views keep it.
    if (stated != wrap32(total))
        throw fail("the trailer counts " + std::to_string(stated) + " bytes, the lines define " +
                   std::to_string(total));
    if (take(line)) throw fail("nothing may follow the trailer line");
    out.record_size = record_size == 0 ? sprite_record_size(false) : record_size;
    out.byte_total = stated;
    return out;
}

listing read_listing(const std::string& file_name) {
    std::vector<char> bytes;
    bool cut = false;
    // A CR may end the longest line.
    read_whole_file(file_name, bytes, {largest_listing, longest_listing_line + 1}, &cut);
    return read_listing_text(std::string_view(bytes.data(), bytes.size()), file_name, cut);
}

std::vector<std::string> folder_listing_names() {
    std::vector<std::string> names;
    for (const char* name : {source_listing_name, straight_listing_name, diagonal_listing_name}) {
        if (file_exists(name)) names.push_back(name);
    }
    if (names.empty())
        throw error(std::string("no listing in the folder: ") + source_listing_name + ", " +
                    straight_listing_name + " and " + diagonal_listing_name + " are all missing");
    return names;
}

}  // namespace vistrel
