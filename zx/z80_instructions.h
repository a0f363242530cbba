// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// The Z80 instructions that the code writers emit (the compiled views, the maze's decision
// code), one row per form: its text as pasmo reads it, with a letter where the writer puts an
// operand (r a register, b a bit, n a byte, nn or (nn) a word, e a relative jump's target),
// its opcode (after a CB or ED prefix where it has one; a register's or a bit's code goes into
// it at `shift`), its size with its operands and its T-states on an uncontended 48K machine
// (a conditional jump's when it jumps).
struct z80_instruction {
    std::string_view text;
    uint8_t prefix;  // 0 for none
    uint8_t opcode;
    int shift;  // the bit at which r's or b's code goes into the opcode; -1 for none
    int size;
    int t_states;
};

namespace z80 {
inline constexpr z80_instruction ld_r_n{"ld r,n", 0, 0x06, 3, 2, 7};
inline constexpr z80_instruction ld_r_mhl{"ld r,(hl)", 0, 0x46, 3, 1, 7};
inline constexpr z80_instruction ld_mhl_r{"ld (hl),r", 0, 0x70, 0, 1, 7};
inline constexpr z80_instruction ld_mhl_n{"ld (hl),n", 0, 0x36, -1, 2, 10};
inline constexpr z80_instruction ld_hl_nn{"ld hl,nn", 0, 0x21, -1, 3, 10};
inline constexpr z80_instruction ld_bc_nn{"ld bc,nn", 0, 0x01, -1, 3, 10};
inline constexpr z80_instruction ld_a_mnn{"ld a,(nn)", 0, 0x3A, -1, 3, 13};
inline constexpr z80_instruction ld_hl_mnn{"ld hl,(nn)", 0, 0x2A, -1, 3, 16};
inline constexpr z80_instruction ld_mnn_bc{"ld (nn),bc", 0xED, 0x43, -1, 4, 20};
inline constexpr z80_instruction inc_r{"inc r", 0, 0x04, 3, 1, 4};
inline constexpr z80_instruction dec_r{"dec r", 0, 0x05, 3, 1, 4};
inline constexpr z80_instruction inc_hl{"inc hl", 0, 0x23, -1, 1, 6};
inline constexpr z80_instruction and_r{"and r", 0, 0xA0, 0, 1, 4};
inline constexpr z80_instruction and_n{"and n", 0, 0xE6, -1, 2, 7};
inline constexpr z80_instruction or_r{"or r", 0, 0xB0, 0, 1, 4};
inline constexpr z80_instruction or_n{"or n", 0, 0xF6, -1, 2, 7};
inline constexpr z80_instruction cp_n{"cp n", 0, 0xFE, -1, 2, 7};
inline constexpr z80_instruction xor_r{"xor r", 0, 0xA8, 0, 1, 4};
inline constexpr z80_instruction sbc_hl_bc{"sbc hl,bc", 0xED, 0x42, -1, 2, 15};
inline constexpr z80_instruction set_b_mhl{"set b,(hl)", 0xCB, 0xC6, 3, 2, 15};
inline constexpr z80_instruction res_b_mhl{"res b,(hl)", 0xCB, 0x86, 3, 2, 15};
inline constexpr z80_instruction ex_de_hl{"ex de,hl", 0, 0xEB, -1, 1, 4};
inline constexpr z80_instruction jr_e{"jr e", 0, 0x18, -1, 2, 12};
inline constexpr z80_instruction jr_z_e{"jr z,e", 0, 0x28, -1, 2, 12};
inline constexpr z80_instruction jr_nz_e{"jr nz,e", 0, 0x20, -1, 2, 12};
inline constexpr z80_instruction jp_nn{"jp nn", 0, 0xC3, -1, 3, 10};
inline constexpr z80_instruction jp_z_nn{"jp z,nn", 0, 0xCA, -1, 3, 10};
inline constexpr z80_instruction jp_nz_nn{"jp nz,nn", 0, 0xC2, -1, 3, 10};
inline constexpr z80_instruction call_nn{"call nn", 0, 0xCD, -1, 3, 17};
inline constexpr z80_instruction ret{"ret", 0, 0xC9, -1, 1, 10};
}  // namespace z80

// The code of a register (b c d e h l a) in an opcode.
int register_code(char name);

// The opcode bytes of the form, its prefix first, with the code of register or bit `code`
// where the form takes one.
std::vector<uint8_t> opcode_bytes(const z80_instruction& form, int code = 0);

// The form's text with its operands written in, in their order: "ld r,n" with {"b", "255"}
// is "ld b,255".
std::string instruction_text(const z80_instruction& form,
                             std::initializer_list<std::string_view> operands);

}  // namespace vistrel
