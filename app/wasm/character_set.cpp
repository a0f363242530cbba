// SPDX-License-Identifier: GPL-3.0-or-later
// emscripten's C library knows no locale but C, so the character set is the one that the
// locale named by the environment (LC_ALL, LC_CTYPE, LANG, as the C library takes them) names
// after its ".": "ru_RU.CP1251" writes Windows-1251. A character that the set lacks, or bytes
// that are no UTF-8, are written as "?"; without a named set the text is written as ASCII.
#include "app/character_set.h"

#include <cstdlib>
#include <string>

#include "app/character_conversion.h"

namespace vistrel {
namespace {

std::string named_character_set() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const std::string name = value;
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos) return "ASCII";
        return name.substr(dot + 1, name.find('@', dot) - dot - 1);
    }
    return "ASCII";
}

bool is_utf8(std::string name) {
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name == "UTF-8" || name == "UTF8";
}

}  // namespace

std::string in_terminal_character_set(std::string_view utf8) {
    const std::string character_set = named_character_set();
    if (is_utf8(character_set)) return std::string(utf8);
    return in_character_set(utf8, character_set);
}

}  // namespace vistrel
