// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sdcc_map.h"

#include <sstream>

namespace vistrel::testing {

std::map<std::string, uint16_t> sdcc_map_symbols(const std::string& text) {
    std::map<std::string, uint16_t> symbols;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string value, name;
        if (words >> value >> name && value.size() == 8 &&
            value.find_first_not_of("0123456789ABCDEF") == std::string::npos)
            symbols[name] = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
    }
    return symbols;
}

}  // namespace vistrel::testing
