// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vistrel::testing {

// The symbols of an SDCC linker map file's text: each line that starts with an address of
// eight hex digits and a name.
std::map<std::string, uint16_t> sdcc_map_symbols(const std::string& text);

}  // namespace vistrel::testing
