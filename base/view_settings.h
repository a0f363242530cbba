#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

// The settings controls of the main window, by their designer names.
enum class edit { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10 };
enum class check_box {
    CheckBox1,
    CheckBox2,
    CheckBox3,
    CheckBox4,
    CheckBox5,
    CheckBox6,
    CheckBox7,
    CheckBox8,
    CheckBox9,
    CheckBox10,
    CheckBox11,
    CheckBox12
};
enum class slider { ScrollBar1, ScrollBar2, ScrollBar3 };

inline constexpr int edit_count = 10;
inline constexpr int check_box_count = 12;
inline constexpr int slider_count = 3;

// How the engine reads and writes the window's controls, at the moment a command needs them.
// The window implements it over its widgets, the command line over a plain record.
class view_settings {
  public:
    virtual ~view_settings() = default;
    virtual std::string edit_text(edit e) const = 0;
    virtual void set_edit_text(edit e, std::string_view text) = 0;
    virtual bool checked(check_box c) const = 0;
    virtual void set_checked(check_box c, bool on) = 0;
    virtual int position(slider s) const = 0;
};

// The defaults of a freshly started program. Real texts are written with the decimal
// separator in force, so that the defaults convert wherever the program runs.
std::string default_edit_text(edit e, char decimal_separator);

// An edit box's text converted by the integer or the real rule (base/number_text.h); a
// failure names the box.
int32_t edit_integer(const view_settings& settings, edit e);
double edit_real(const view_settings& settings, edit e, char decimal_separator);
bool default_checked(check_box c);
inline constexpr int default_slider_position = 255;

// A plain record of every control's value, starting at the defaults for the separator.
class settings_record : public view_settings {
  public:
    explicit settings_record(char decimal_separator = ',');
    std::string edit_text(edit e) const override;
    void set_edit_text(edit e, std::string_view text) override;
    bool checked(check_box c) const override;
    void set_checked(check_box c, bool on) override;
    int position(slider s) const override;
    void set_position(slider s, int value);

  private:
    std::array<std::string, edit_count> edits_;
    std::array<bool, check_box_count> checks_{};
    std::array<int, slider_count> sliders_{};
};

}  // namespace vistrel
