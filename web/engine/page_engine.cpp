// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's module of the browser page: vistrel's command line, whose main() the page's
// worker calls for each button, and what the window shows after a view command that the
// command line keeps to itself: the preview, each view of the command alone with its facts, and
// the controls as the command left them (an import puts the picture's size into the size boxes).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/arguments.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/console.h"
#include "base/view_settings.h"
#include "views/drawn_views.h"
#include "views/engine.h"
#include "views/preview_surface.h"
#include "zx/draw_routine.h"

namespace vistrel {
namespace {

// What the last view command drew, kept from its run until the next view command's.
struct page_views {
    drawn_views drawn;
    preview_surface preview;
    int32_t byte_total = 0;
    int runs = 0;  // the view commands' runs so far, which tells the page a new one
    std::vector<std::string> texts;  // the controls' texts, by text_setting

    preview_surface shown;  // the picture that page_picture hands over, and its bytes
    std::vector<uint8_t> shown_bytes;
    std::string facts;
};

// The module's exported functions reach the views through this one pointer: C functions called
// from JavaScript have no other way to it.
page_views* kept = nullptr;

// A text as a JSON string.
std::string json_string(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            quoted += "\\u00";
            quoted += hex[(c >> 4) & 0xF];
            quoted += hex[c & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string json_words(const window_words& words) {
    return words.text ? json_string(words.text) : "null";
}

// The command table as the page builds its buttons and downloads from it: per command its
// word, whether it prints a text, its menu title, and its operands (whether written, whether of
// any number) with their formats (the window's words in Russian, which the page translates as
// the window does).
std::string command_table_json() {
    std::string json = "[";
    for (const command_row& row : command_rows()) {
        if (json.size() > 1) json += ',';
        json += "{\"word\":" + json_string(row.word) +
                ",\"prints\":" + (row.prints ? "true" : "false") +
                ",\"menu_title\":" + json_words(row.menu.title) + ",\"operands\":[";
        bool first_operand = true;
        for (const command_operand& operand : row.operand_list()) {
            if (!first_operand) json += ',';
            first_operand = false;
            json += "{\"name\":" + json_string(operand.name) +
                    ",\"written\":" + (operand.written ? "true" : "false") +
                    ",\"any_number\":" + (operand.any_number ? "true" : "false") +
                    ",\"dialog_title\":" + json_words(operand.dialog_title) +
                    ",\"default_stem\":" + json_string(operand.default_stem) + ",\"formats\":[";
            bool first_format = true;
            for (const file_format& format : operand.formats) {
                if (!first_format) json += ',';
                first_format = false;
                json += "{\"ending\":" + json_string(format.ending) +
                        ",\"beside\":" + json_string(format.beside) +
                        ",\"description\":" + json_words(format.description) + "}";
            }
            json += "]}";
        }
        json += "]}";
    }
    return json + "]";
}

const char* field_kind_name(field_kind kind) {
    switch (kind) {
        case field_kind::tick:
            return "tick";
        case field_kind::file:
            return "file";
        case field_kind::number:
            return "number";
        case field_kind::attribute:
            return "attribute";
        case field_kind::choice:
            return "choice";
        case field_kind::text:
            return "text";
    }
    return "text";
}

// What the options of a kind are for, by which the page places their fields: the maze's, the
// listings', the run's, or a control's.
std::string_view options_for(const option_target& target) {
    if (std::holds_alternative<maze_option>(target)) return "maze";
    if (std::holds_alternative<listing_option>(target)) return "listing";
    if (std::holds_alternative<run_option>(target)) return "run";
    return "control";
}

// The options of the form as the page makes its fields from them: per field the option's names
// (the option, its "--no-" form or null), its placeholder, what it is for and its formats, and
// the field's kind, caption (the window's words in Russian), keys, range and initial value.
// A field of an option that the command line does not have is left out.
std::string option_fields_json() {
    std::string json = "[";
    for (const option_field& field : option_fields()) {
        const option_row* found = nullptr;
        std::string negated;
        for (const option_row& row : option_rows()) {
            bool names_it = false;
            std::string no;
            for_each_option_name(row, [&](const std::string& name, bool is_no) {
                if (is_no) no = name;
                if (name == field.option && !is_no) names_it = true;
            });
            if (names_it) {
                found = &row;
                negated = no;
            }
        }
        if (!found) continue;
        if (json.size() > 1) json += ',';
        json +=
            "{\"option\":" + json_string(field.option) +
            ",\"negated\":" + (negated.empty() ? "null" : json_string(negated)) +
            ",\"placeholder\":" + json_string(found->placeholder) +
            ",\"for\":" + json_string(options_for(found->target)) +
            ",\"kind\":" + json_string(field_kind_name(field.kind)) +
            ",\"caption\":" + json_words(field.caption) + ",\"keys\":" + json_string(field.keys) +
            ",\"always_keys\":" + json_string(field.always_keys) +
            ",\"low\":" + std::to_string(field.low) + ",\"high\":" + std::to_string(field.high) +
            ",\"initial\":" + json_string(field.initial) + ",\"formats\":[";
        for (std::size_t i = 0; i < found->formats.size(); ++i)
            json += (i ? "," : "") + std::string("{\"ending\":") +
                    json_string(found->formats[i].ending) + "}";
        json += "]}";
    }
    return json + "]";
}

// A run that drew the preview (import, source, series) is a view command's: its views replace
// the kept ones. The other commands read the listings and leave them.
void keep_views(const engine& e, const view_settings& settings) {
    if (!e.preview.created()) return;
    kept->drawn = e.drawn;
    kept->preview = e.preview;
    kept->byte_total = e.byte_total;
    ++kept->runs;
    kept->texts.clear();
    for (int i = 0; i < text_setting_count; ++i)
        kept->texts.push_back(settings.text(static_cast<text_setting>(i)));
}

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
    using namespace vistrel;
    static page_views views;  // lives as long as the module, across the calls of main()
    kept = &views;
    int status = 0;
    {
        program_start start(argc, argv);
        status = run_command_line(start.argc(), start.argv(), keep_views);
    }
    // The module stays: what the run wrote must be out before main() returns to the page.
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

extern "C" {

// The views of the last view command that can be shown alone, and all that it drew.
int page_kept_views() { return vistrel::kept ? static_cast<int>(vistrel::kept->drawn.kept()) : 0; }
double page_drawn_views() {
    return vistrel::kept ? static_cast<double>(vistrel::kept->drawn.drawn()) : 0;
}
int page_byte_total() { return vistrel::kept ? vistrel::kept->byte_total : 0; }
int page_view_command_runs() { return vistrel::kept ? vistrel::kept->runs : 0; }

// The preview's picture (view 0) or that of view n alone (1 to page_kept_views()), as the
// window shows it: preview_width x preview_height pixels of red, green, blue and alpha, row by
// row. Null before any view command, or for a view not kept.
const uint8_t* page_picture(int n) {
    using namespace vistrel;
    if (!kept || !kept->preview.created() || n < 0 || n > kept->drawn.kept()) return nullptr;
    const preview_surface* surface = &kept->preview;
    if (n > 0) {
        kept->drawn.draw_alone(n - 1, kept->shown);
        surface = &kept->shown;
    }
    kept->shown_bytes.resize(std::size_t{preview_width} * preview_height * 4);
    const uint32_t* pixels = surface->pixels();
    for (std::size_t i = 0; i < std::size_t{preview_width} * preview_height; ++i) {
        const uint32_t colour = pixels[i];  // 0x00BBGGRR
        kept->shown_bytes[4 * i] = static_cast<uint8_t>(colour);
        kept->shown_bytes[4 * i + 1] = static_cast<uint8_t>(colour >> 8);
        kept->shown_bytes[4 * i + 2] = static_cast<uint8_t>(colour >> 16);
        kept->shown_bytes[4 * i + 3] = 0xFF;
    }
    return kept->shown_bytes.data();
}

// What the status line tells of view n (1 to page_kept_views()): its label, sprites, bytes and
// the T-states of the draw routine's LD, separated by tabs. Empty for a view not kept.
const char* page_view_facts(int n) {
    using namespace vistrel;
    if (!kept) return "";
    kept->facts.clear();
    if (n < 1 || n > kept->drawn.kept()) return kept->facts.c_str();
    const drawn_views::facts facts = kept->drawn.facts_of(n - 1);
    const int64_t ld =
        facts.sprites > 0 ? draw_records_t_states(facts.attribute_byte, false, facts.sprites) : 0;
    kept->facts = facts.label + '\t' + std::to_string(facts.sprites) + '\t' +
                  std::to_string(facts.bytes()) + '\t' + std::to_string(ld);
    return kept->facts.c_str();
}

// The text of a control, named by the option that sets it ("--file-width"), as the last view
// command left it; empty for an option of no text control.
const char* page_setting_text(const char* option) {
    using namespace vistrel;
    if (!kept) return "";
    for (std::size_t i = 0; i < kept->texts.size(); ++i)
        if (option_of(static_cast<text_setting>(i)) == option) return kept->texts[i].c_str();
    return "";
}

// The command table, as JSON (see command_table_json).
const char* page_commands() {
    static const std::string json = vistrel::command_table_json();
    return json.c_str();
}

// The options of the form, as JSON (see option_fields_json).
const char* page_option_fields() {
    static const std::string json = vistrel::option_fields_json();
    return json.c_str();
}

}  // extern "C"
