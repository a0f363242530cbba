// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace vistrel {

// Our Z80 routines' pasmo source written again in the syntax of SDCC's assembler (sdasz80), so
// that a C program built with SDCC takes the same routines: the same bytes, assembled there.
//
// The translation assembles what pasmo decides before it lays out code: INCLUDE (through
// `include`), MACRO with its parameters and LOCAL labels, REPT, IRP and EXITM, IF, ELSE and
// ENDIF on conditions that do not depend on an address, and .ERROR in a branch taken; END
// ends it. What is left is written in sdas's syntax: the instructions (an immediate operand
// after '#', an index's offset before "(ix)", numbers in 0x form), DEFB, DEFM and DB as .db
// (strings as their bytes), DEFW and DW as .dw, DEFS and DS as .ds (or as its bytes, where a
// filling byte is given), EQU and DEFL as "name = value", ORG as .org, PUBLIC as .globl, the
// expressions with sdas's operators (AND &, OR |, XOR ^, NOT ~, MOD %, SHL <<, SHR >>, HIGH >,
// LOW <, $ .), grouped in parentheses where pasmo's precedence differs; what sdas has no
// operator for (comparisons, the logical operators, ? :) is worked out, and must then not
// depend on an address. Comments are kept.
struct sdas_translation {
    // Symbols defined before the source, as pasmo's --equ defines them.
    std::map<std::string, int64_t> defines;
    // The text of a file that the source includes, by its name as written.
    std::function<std::string(const std::string& name)> include;
    // Labels that a C program calls or reads: each is also defined as the global "_name".
    std::set<std::string> exported;
};

// The source in sdas's syntax, a line for each of its statements. Errors (vistrel::error) name
// the line of the source and what cannot be written: a directive or form that the translation
// does not know, a condition that depends on an address, a taken .ERROR.
std::string sdas_source(std::string_view pasmo_source, const sdas_translation& translation);

}  // namespace vistrel
