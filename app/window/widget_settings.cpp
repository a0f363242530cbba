#include "app/window/widget_settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "app/window/control_names.h"

namespace vistrel {

namespace {

template <typename Widget, typename setting>
Widget* control(const QWidget& form, int index) {
    const char* name = object_name(static_cast<setting>(index));
    auto* widget = form.findChild<Widget*>(name, Qt::FindDirectChildrenOnly);
    if (widget == nullptr) throw std::logic_error(std::string("the main window has no ") + name);
    return widget;
}

}  // namespace

widget_settings::widget_settings(const QWidget& form) {
    for (int i = 0; i < text_setting_count; ++i)
        edits_[i] = control<QLineEdit, text_setting>(form, i);
    for (int i = 0; i < flag_setting_count; ++i)
        check_boxes_[i] = control<QCheckBox, flag_setting>(form, i);
    for (int i = 0; i < slider_setting_count; ++i)
        sliders_[i] = control<QScrollBar, slider_setting>(form, i);
}

std::string widget_settings::text(text_setting e) const {
    return edits_[static_cast<int>(e)]->text().toStdString();
}

void widget_settings::set_text(text_setting e, std::string_view text) {
    edits_[static_cast<int>(e)]->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool widget_settings::checked(flag_setting c) const {
    return check_boxes_[static_cast<int>(c)]->isChecked();
}

void widget_settings::set_checked(flag_setting c, bool on) {
    check_boxes_[static_cast<int>(c)]->setChecked(on);
}

int widget_settings::position(slider_setting s) const {
    return sliders_[static_cast<int>(s)]->value();
}

}  // namespace vistrel
