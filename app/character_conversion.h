// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace vistrel {

// UTF-8 text in the character set that iconv names `character_set` (with its "//TRANSLIT" where
// the set's missing characters are to be approximated): a character that the set lacks, or
// bytes that are no UTF-8, are written as "?"; where iconv knows no such set, its ASCII part is
// taken to be ASCII. Shared by the POSIX and the WebAssembly in_terminal_character_set.
inline std::string in_character_set(std::string_view utf8, const std::string& character_set) {
    std::string out;
    const iconv_t converter = iconv_open(character_set.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (char c : utf8) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte < 0x80) out += c;
            if (byte >= 0xC0) out += '?';
        }
        return out;
    }
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char buffer[256];
    while (in_left > 0) {
        char* at = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &in_left, &at, &room);
        const int failure = errno;
        out.append(buffer, at);
        if (done == static_cast<std::size_t>(-1) && failure != E2BIG) {
            // A character the set lacks even approximated, or bytes that are no character.
            out += '?';
            ++in, --in_left;
            while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --in_left;
        }
    }
    char* at = buffer;
    std::size_t room = sizeof buffer;
    iconv(converter, nullptr, nullptr, &at, &room);  // the shift back to the initial state
    out.append(buffer, at);
    iconv_close(converter);
    return out;
}

}  // namespace vistrel
