#pragma once

#include <array>

#include "base/view_settings.h"

class QCheckBox;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace vistrel {

// The settings as the engine reads and writes them, straight from the main window's widgets,
// found by their designer names. Texts cross as UTF-8.
class widget_settings : public view_settings {
  public:
    explicit widget_settings(const QWidget& form);

    std::string edit_text(edit e) const override;
    void set_edit_text(edit e, std::string_view text) override;
    bool checked(check_box c) const override;
    void set_checked(check_box c, bool on) override;
    int position(slider s) const override;

  private:
    std::array<QLineEdit*, edit_count> edits_{};
    std::array<QCheckBox*, check_box_count> check_boxes_{};
    std::array<QScrollBar*, slider_count> sliders_{};
};

}  // namespace vistrel
