// SPDX-License-Identifier: GPL-3.0-or-later
// Our Z80 routines' pasmo source written again for SDCC's assembler: line by line as the
// translation rules say, and the draw routine in each of its variants assembled by both
// assemblers to the same bytes.
#include "zx/pasmo_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/assembler.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::write_file;

// The statements of the translation, its blank and comment lines left out.
std::vector<std::string> statements(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';') continue;
        out.push_back(line);
    }
    return out;
}

TEST(pasmo_source_test, writes_each_form_in_sdas_syntax) {
    struct case_ {
        const char* pasmo;
        std::vector<std::string> sdas;
    };
    const case_ cases[] = {
        {"        ld a,18h", {"\tld\ta,#0x18"}},
        {"start:  ld hl,start+3", {"start:", "\tld\thl,#start + 3"}},
        {"        ld a,(hl)", {"\tld\ta,(hl)"}},
        {"        ld a,(start)\nstart:", {"\tld\ta,(start)", "start:"}},
        {"        ld (ix+5),a", {"\tld\t5(ix),a"}},
        {"        ld a,(iy-3)", {"\tld\ta,0-(3)(iy)"}},
        {"        ld (ix+2+1),0FFh", {"\tld\t0+(2 + 1)(ix),#0xFF"}},
        {"        jp (hl)", {"\tjp\t(hl)"}},
        {"        ex af,af'", {"\tex\taf,af'"}},
        {"        out (0FEh),a", {"\tout\t(0xFE),a"}},
        {"        in a,(c)", {"\tin\ta,(c)"}},
        {"back:   djnz back\n        jr nz,back", {"back:", "\tdjnz\tback", "\tjr\tnz,back"}},
        {"        call z,5\n        rst 38h\n        im 2",
         {"\tcall\tz,5", "\trst\t0x38", "\tim\t2"}},
        {"        bit 3,(ix+1)\n        set 7,a", {"\tbit\t3,1(ix)", "\tset\t7,a"}},
        {"        ld a,HIGH 1234h + 1", {"\tld\ta,#>(0x1234 + 1)"}},
        {"        ld a,LOW (x) AND 0Fh\nx equ 5", {"\tld\ta,#<(x & 0xF)", "x = 5"}},
        {"        ld a,NOT 1 AND 3 OR 8 XOR 2", {"\tld\ta,#(((~1) & 3) | 8) ^ 2"}},
        {"        ld a,-1+2", {"\tld\ta,#-(1 + 2)"}},
        {"        ld a,2 SHL 1 + 10 MOD 3", {"\tld\ta,#(2 << 1) + (10 % 3)"}},
        {"        ld a,3 EQ 3 AND 5", {"\tld\ta,#65535 & 5"}},
        {"        ld a,'A'+1", {"\tld\ta,#65 + 1"}},
        {"        defb 1,2,'ab',\"c\\n\"", {"\t.db 1, 2, 97, 98, 99, 10"}},
        {"        defb \"x;y\"  ; a string with a ; in it",
         {"\t.db 120, 59, 121\t; a string with a ; in it"}},
        {"        defw $, 1234h\n        defs 3\n        defs 2,0AAh",
         {"\t.dw ., 0x1234", "\t.ds 3", "\t.db 0xAA, 0xAA"}},
        {"        org 8000h\nSIZE    equ 2*4", {"\t.org 0x8000", "SIZE = 2 * 4"}},
        {"        defs (16 - ($ AND 15)) AND 15\n        defs (8 - ($ AND 3)) AND 3",
         {"\t.bndry 16", "\t.ds (8 - (. & 3)) & 3"}},
        {"        public start\nstart:", {"\t.globl start", "start:"}},
        {"two     macro a, b\n        ld a,b\n        ENDM\n        two c, 7", {"\tld\tc,#7"}},
        {"steps   MACRO step\n        step hl\n        ENDM\n        steps inc\n        steps dec",
         {"\tinc\thl", "\tdec\thl"}},
        {"loop    MACRO\n        LOCAL here\nhere:   djnz here\n        ENDM\n        loop\n       "
         " loop",
         {"here.L1:", "\tdjnz\there.L1", "here.L2:", "\tdjnz\there.L2"}},
        {"        rept 3\n        nop\n        endm", {"\tnop", "\tnop", "\tnop"}},
        {"        irp r, b, c\n        inc r\n        endm", {"\tinc\tb", "\tinc\tc"}},
        {"        rept 5\n        nop\n        exitm\n        endm", {"\tnop"}},
        {"paste   macro n\n        ld a,(v##n)\n        endm\n        paste 2", {"\tld\ta,(v2)"}},
        {"        if 1\n        nop\n        else\n        halt\n        endif", {"\tnop"}},
        {"        if defined NOTHING\n        nop\n        else\n        halt\n        endif",
         {"\thalt"}},
        {"        if 0\n        if 1\n        nop\n        endif\n        else\n        di\n"
         "        endif",
         {"\tdi"}},
        {"        if 0\nm       macro\n        nop\n        endm\n        endif\n        ei",
         {"\tei"}},
        {"        nop\n        end\n        halt", {"\tnop"}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.pasmo);
        EXPECT_EQ(statements(sdas_source(c.pasmo, {})), c.sdas);
    }

    // Defined symbols, included files and the labels a C program reads.
    sdas_translation t;
    t.defines["FLAG"] = 1;
    t.include = [](const std::string& name) {
        return name == "part.asm" ? std::string("maze_x: defb 0\nLIMIT equ 3\n") : std::string();
    };
    t.exported = {"maze_x", "LIMIT"};
    EXPECT_EQ(statements(sdas_source("        if FLAG\n        include \"part.asm\"\n"
                                     "        endif",
                                     t)),
              (std::vector<std::string>{"_maze_x::", "maze_x:", "\t.db 0", "LIMIT = 3",
                                        "_LIMIT == LIMIT"}));
}

TEST(pasmo_source_test, refuses_what_it_cannot_write_with_its_line) {
    struct case_ {
        const char* pasmo;
        const char* message;
    };
    const case_ cases[] = {
        {"start:\n        if start > 5\n        endif",
         "line 2: the condition depends on an address"},
        {"        ld a,start EQ 1\nstart:",
         "line 1: 'eq' on an address, which sdas cannot work out"},
        {"        if 1\n        .error the tables reach the stack\n        endif",
         "line 2: the tables reach the stack"},
        {"x:      frobnicate a", "line 1: 'frobnicate' is no instruction, directive or macro"},
        {"        incbin \"face.bin\"", "line 1: INCBIN is not translated"},
        {"        rept 2\n        nop", "line 1: a block without its ENDM"},
        {"        if 1\n        nop", "line 2: an IF without its ENDIF"},
        {"x:\nx:", "line 2: the label x is defined again"},
        {"        ld a,(1", "line 1: a ( without its )"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.pasmo);
        try {
            sdas_source(c.pasmo, {});
            ADD_FAILURE() << "no error";
        } catch (const error& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

// The bytes that SDCC's assembler and linker make of the translation, placed at `origin`.
std::string sdas_bytes(const std::string& source, uint16_t origin) {
    write_file("routine.s", "\t.module routine\n\t.area _CODE\n" + source + "\t.area _DATA\n");
    const std::string sdcc = SDCC;
    const std::string folder = sdcc.substr(0, sdcc.rfind('/') + 1);
    const std::string assemble = folder + "sdasz80 -o routine.rel routine.s > sdas.log 2>&1";
    EXPECT_EQ(std::system(assemble.c_str()), 0) << read_file("sdas.log");
    const std::string link = sdcc + " -mz80 --no-std-crt0 --code-loc " + std::to_string(origin) +
                             " -o routine.ihx routine.rel > sdld.log 2>&1";
    EXPECT_EQ(std::system(link.c_str()), 0) << read_file("sdld.log");
    std::string memory(65536, '\0');
    uint32_t top = origin;
    std::istringstream hex(read_file("routine.ihx"));
    for (std::string line; std::getline(hex, line);) {
        if (line.size() < 11 || line[0] != ':') continue;
        const auto byte = [&](std::size_t at) {
            return std::stoul(line.substr(1 + 2 * at, 2), nullptr, 16);
        };
        if (byte(3) != 0) continue;
        const uint32_t address = static_cast<uint32_t>(byte(1) << 8 | byte(2));
        for (std::size_t i = 0; i < byte(0); ++i)
            memory[(address + i) & 0xFFFF] = static_cast<char>(byte(4 + i));
        top = std::max(top, static_cast<uint32_t>(address + byte(0)));
    }
    return memory.substr(origin, top - origin);
}

// The draw routine of the listings, whose variants its symbols choose: pasmo's bytes and
// those of the translation, assembled by sdasz80 and linked by SDCC at the same address.
TEST(pasmo_source_test, the_draw_routine_assembles_to_the_same_bytes_in_sdas_syntax) {
    const std::string draw = read_file(std::string(VISTREL_SOURCE_DIR) + "/zx/draw.asm");
    ASSERT_FALSE(draw.empty());
    struct case_ {
        int attributes, or_into_screen;
        bool records_only;
    };
    for (const case_& c : {case_{0, 0, false}, case_{1, 0, false}, case_{0, 1, false},
                           case_{1, 1, false}, case_{1, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.attributes) + std::to_string(c.or_into_screen) +
                     std::to_string(c.records_only));
        testing::temp_dir dir;
        const std::string symbols = "DRAW_ATTRIBUTES equ " + std::to_string(c.attributes) +
                                    "\nDRAW_OR equ " + std::to_string(c.or_into_screen) + "\n" +
                                    (c.records_only ? "DRAW_RECORDS_ONLY equ 1\n" : "");
        write_file("draw.asm", "        org 9000h\n" + symbols + draw);
        const std::string pasmo = testing::assemble("draw.asm", PASMO);
        ASSERT_GT(pasmo.size(), 50u);

        sdas_translation t;
        t.defines = {{"DRAW_ATTRIBUTES", c.attributes}, {"DRAW_OR", c.or_into_screen}};
        if (c.records_only) t.defines["DRAW_RECORDS_ONLY"] = 1;
        const std::string translated = sdas_source(draw, t);
        EXPECT_EQ(sdas_bytes(translated, 0x9000), pasmo);
    }
}

}  // namespace
}  // namespace vistrel
