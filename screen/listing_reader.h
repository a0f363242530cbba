// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/listing.h"

namespace vistrel {

// One view of a listing as read back: its label, the count as its count line writes it (which
// may exceed the byte that the assembler keeps), and its records as the assembler lays them
// out (flag bits + row, column, [attribute,] eight pixel bytes).
struct listed_view {
    std::string label;
    int32_t count = 0;
    std::vector<uint8_t> records;  // count * record_size bytes
    // With its masks (screen/view_masks.h): eight bytes per record, in the records' order, a
    // bit set where the view's faces cover the pixel; empty without them.
    std::vector<uint8_t> masks;
};

// One record of a view as the reader keeps it (listed_view::records): the flag bits added to
// the row, the column, the attribute byte when the listing has it, and the eight pixel bytes.
class sprite_record {
  public:
    sprite_record(const uint8_t* bytes, int size) : bytes_(bytes), size_(size) {}
    uint8_t row_byte() const { return bytes_[0]; }  // the flag bits added to the row
    int row() const { return bytes_[0] & 31; }      // 0 to 23
    int column() const { return bytes_[1]; }        // 0 to 31
    bool has_attribute() const { return size_ == sprite_record_size(true); }
    uint8_t attribute() const { return bytes_[2]; }               // where has_attribute()
    const uint8_t* pixels() const { return bytes_ + size_ - 8; }  // the top line first

  private:
    const uint8_t* bytes_;
    int size_;
};

// The records of a view whose listing has records of record_size bytes, in their order:
// for (const sprite_record record : records_of(view, size)).
class view_records {
  public:
    class iterator {
      public:
        iterator(const uint8_t* at, int size) : at_(at), size_(size) {}
        sprite_record operator*() const { return {at_, size_}; }
        iterator& operator++() {
            at_ += size_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

      private:
        const uint8_t* at_;
        int size_;
    };
    view_records(const std::vector<uint8_t>& records, int record_size)
        : begin_(records.data()),
          end_(records.data() + records.size() / static_cast<std::size_t>(record_size) *
                                    static_cast<std::size_t>(record_size)),
          size_(record_size) {}
    iterator begin() const { return {begin_, size_}; }
    iterator end() const { return {end_, size_}; }

  private:
    const uint8_t* begin_;
    const uint8_t* end_;
    int size_;
};

// A listing file read back: its views in file order, the size of every record (that of a
// sprite line without the attribute byte when the file holds no record) and the byte total
// that its trailer line states.
struct listing {
    std::vector<listed_view> views;
    int record_size = sprite_record_size(false);
    int64_t byte_total = 0;
    bool masked = false;  // every view has its masks

    bool attribute_byte() const { return record_size == sprite_record_size(true); }
};

inline view_records records_of(const listed_view& view, int record_size) {
    return {view.records, record_size};
}

// The most that the reader takes of a file: a line (the longest that the views write, a sprite
// line with the attribute byte, has 51 characters) and a file (a series of some 30,000 views
// of 768 sprites each). A file without end (a pipe, /dev/zero) is refused at its first line
// too long or at the size, so that its reading never fills the memory.
inline constexpr std::size_t longest_listing_line = 1024;
inline constexpr std::size_t largest_listing = std::size_t{1} << 30;

// Reads a listing file as the views write it, the trailer's words in Windows-1251 or in UTF-8.
// Strict: a line that is not what the format puts there (a label that the assembler takes for
// one of its own words, or one that an earlier view has), sprite lines of two sizes, a trailer
// whose total disagrees with the lines, a line or a file beyond the bounds above raise
// vistrel::error concerning the file, its message "line N: ..." (or the input/output failure).
listing read_listing(const std::string& file_name);

// The same for the bytes of a file already read, the errors concerning `file_name`. With
// `cut_short` the file goes on beyond `text`, where its read stopped at one of the bounds: the
// text is refused at its first bad line, or at its end for its size.
listing read_listing_text(std::string_view text, const std::string& file_name,
                          bool cut_short = false);

// The fields of a sprite line "DEFB F+R,C,[A,] B1,...,B8" at the start of `line`, as the
// listing writes them: appends its record to `records` and returns its size, `line` then
// holding what follows the eighth byte; 0 when the line does not start with such fields.
int read_sprite_fields(std::string_view& line, std::vector<uint8_t>& records);

// The listings in the current folder, of source.txt, sprites90.txt and sprites45.txt in that
// order, those present; none of them raises the error that says so.
std::vector<std::string> folder_listing_names();

}  // namespace vistrel
