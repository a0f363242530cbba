#include "base/view_settings.h"

#include "base/error.h"
#include "base/number_text.h"

namespace vistrel {

std::string default_edit_text(edit e, char decimal_separator) {
    switch (e) {
        case edit::Edit1:
            return "5";
        case edit::Edit2:
            return "2";
        case edit::Edit3:
            return "176";
        case edit::Edit4:
            return "90";
        case edit::Edit5:
            return "176";
        case edit::Edit6:
            return "176";
        case edit::Edit7:
            return "176";
        case edit::Edit8:
            // "0,007" where the separator is a comma, as it has always been written.
            return std::string("0") + decimal_separator + "007";
        case edit::Edit9:
            return "0";
        case edit::Edit10:
            return "0";
    }
    return {};
}

bool default_checked(check_box c) { return c == check_box::CheckBox7; }

int32_t edit_integer(const view_settings& settings, edit e) {
    try {
        return text_to_integer(settings.edit_text(e));
    } catch (error& failure) {
        failure.concerning_setting(e);
        throw;
    }
}

double edit_real(const view_settings& settings, edit e, char decimal_separator) {
    try {
        return text_to_real(settings.edit_text(e), decimal_separator);
    } catch (error& failure) {
        failure.concerning_setting(e);
        throw;
    }
}

settings_record::settings_record(char decimal_separator) {
    for (int i = 0; i < edit_count; ++i)
        edits_[i] = default_edit_text(static_cast<edit>(i), decimal_separator);
    for (int i = 0; i < check_box_count; ++i)
        checks_[i] = default_checked(static_cast<check_box>(i));
    sliders_.fill(default_slider_position);
}

std::string settings_record::edit_text(edit e) const { return edits_[static_cast<int>(e)]; }
void settings_record::set_edit_text(edit e, std::string_view text) {
    edits_[static_cast<int>(e)] = std::string(text);
}
bool settings_record::checked(check_box c) const { return checks_[static_cast<int>(c)]; }
void settings_record::set_checked(check_box c, bool on) { checks_[static_cast<int>(c)] = on; }
int settings_record::position(slider s) const { return sliders_[static_cast<int>(s)]; }
void settings_record::set_position(slider s, int value) { sliders_[static_cast<int>(s)] = value; }

}  // namespace vistrel
