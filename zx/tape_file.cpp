// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/tape_file.h"

#include <algorithm>
#include <array>
#include <string>

namespace vistrel {

namespace {

constexpr uint8_t token_clear = 0xFD, token_load = 0xEF, token_code = 0xAF, token_randomize = 0xF9,
                  token_usr = 0xC0, token_poke = 0xF4, token_out = 0xDF;
// A 128K's paging: the port, and where its ROM keeps the last value written to it.
constexpr uint16_t paging_port = 0x7FFD, paging_copy = 23388;
constexpr uint8_t basic_rom = 0x10;  // bit 4: the ROM of 48K BASIC
constexpr uint8_t number_marker = 0x0E, end_of_line = 0x0D;

// A number in a BASIC line: its digits as typed, then the marker and the 5-byte small integer.
void put_number(std::vector<uint8_t>& line, uint16_t value) {
    for (char c : std::to_string(value)) line.push_back(static_cast<uint8_t>(c));
    line.insert(line.end(), {number_marker, 0, 0, static_cast<uint8_t>(value & 0xFF),
                             static_cast<uint8_t>(value >> 8), 0});
}

std::vector<uint8_t> loader_program(const spectrum_program& loaded) {
    const uint16_t origin = loaded.origin, start = loaded.start;
    std::vector<uint8_t> text{token_clear};
    put_number(text, static_cast<uint16_t>(origin - 1));
    text.insert(text.end(), {':', token_load, '"', '"', token_code, ':'});
    // Each bank paged in at 0C000h (the ROM told too) and its CODE loaded there.
    for (const auto& bank : loaded.banks) {
        const auto paging = static_cast<uint16_t>(basic_rom | bank.first);
        text.push_back(token_poke);
        put_number(text, paging_copy);
        text.push_back(',');
        put_number(text, paging);
        text.insert(text.end(), {':', token_out});
        put_number(text, paging_port);
        text.push_back(',');
        put_number(text, paging);
        text.insert(text.end(), {':', token_load, '"', '"', token_code, ':'});
    }
    text.insert(text.end(), {token_randomize, token_usr});
    put_number(text, start);
    text.push_back(end_of_line);

    std::vector<uint8_t> program{0, 10};  // line 10, its number high byte first
    program.push_back(static_cast<uint8_t>(text.size() & 0xFF));
    program.push_back(static_cast<uint8_t>(text.size() >> 8));
    program.insert(program.end(), text.begin(), text.end());
    return program;
}

// One tape block: its length, the flag byte, the bytes and their XOR checksum.
void put_block(std::vector<uint8_t>& tape, uint8_t flag, const uint8_t* bytes, std::size_t size) {
    const std::size_t length = size + 2;
    tape.push_back(static_cast<uint8_t>(length & 0xFF));
    tape.push_back(static_cast<uint8_t>(length >> 8));
    uint8_t checksum = flag;
    tape.push_back(flag);
    tape.insert(tape.end(), bytes, bytes + size);
    for (std::size_t i = 0; i < size; ++i) checksum ^= bytes[i];
    tape.push_back(checksum);
}

// A header block naming the file, then its data block.
void put_file(std::vector<uint8_t>& tape, uint8_t type, const std::vector<uint8_t>& data,
              uint16_t parameter1, uint16_t parameter2) {
    std::array<uint8_t, 17> header{type};
    std::copy(tape_name, tape_name + 10, header.begin() + 1);
    std::size_t at = 11;
    for (uint32_t word :
         {static_cast<uint32_t>(data.size()), uint32_t{parameter1}, uint32_t{parameter2}}) {
        header[at++] = static_cast<uint8_t>(word & 0xFF);
        header[at++] = static_cast<uint8_t>((word >> 8) & 0xFF);
    }
    put_block(tape, 0x00, header.data(), header.size());
    put_block(tape, 0xFF, data.data(), data.size());
}

}  // namespace

std::vector<uint8_t> tape_bytes(const spectrum_program& program) {
    const std::vector<uint8_t> loader = loader_program(program);
    std::vector<uint8_t> tape;
    // A program: autostart line, then the length of the program without variables.
    put_file(tape, 0, loader, 10, static_cast<uint16_t>(loader.size()));
    // Bytes: the load address, then 32768 as SAVE CODE writes it.
    put_file(tape, 3, program.bytes, program.origin, 32768);
    for (const auto& [bank, bytes] : program.banks) put_file(tape, 3, bytes, 0xC000, 32768);
    return tape;
}

}  // namespace vistrel
