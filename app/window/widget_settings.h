#pragma once

#include <array>

#include "base/view_settings.h"

class QCheckBox;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace vistrel {

// The settings as the engine reads and writes them, straight from the main window's widgets,
// found by their object names (app/window/control_names.h). Texts cross as UTF-8.
class widget_settings : public view_settings {
  public:
    explicit widget_settings(const QWidget& form);

    std::string text(text_setting e) const override;
    void set_text(text_setting e, std::string_view text) override;
    bool checked(flag_setting c) const override;
    void set_checked(flag_setting c, bool on) override;
    int position(slider_setting s) const override;

  private:
    std::array<QLineEdit*, text_setting_count> edits_{};
    std::array<QCheckBox*, flag_setting_count> check_boxes_{};
    std::array<QScrollBar*, slider_setting_count> sliders_{};
};

}  // namespace vistrel
