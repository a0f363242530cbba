#include "app/window/widget_settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <stdexcept>

namespace vistrel {

namespace {

// The enums count from the control numbered 1: Edit1 is edit 0, CheckBox10 is check box 9.
template <typename Widget>
Widget* control(const QWidget& form, const char* kind, int index) {
    const QString name = QString("%1%2").arg(kind).arg(index + 1);
    auto* widget = form.findChild<Widget*>(name, Qt::FindDirectChildrenOnly);
    if (widget == nullptr) throw std::logic_error("the main window has no " + name.toStdString());
    return widget;
}

}  // namespace

widget_settings::widget_settings(const QWidget& form) {
    for (int i = 0; i < edit_count; ++i) edits_[i] = control<QLineEdit>(form, "Edit", i);
    for (int i = 0; i < check_box_count; ++i)
        check_boxes_[i] = control<QCheckBox>(form, "CheckBox", i);
    for (int i = 0; i < slider_count; ++i) sliders_[i] = control<QScrollBar>(form, "ScrollBar", i);
}

std::string widget_settings::edit_text(edit e) const {
    return edits_[static_cast<int>(e)]->text().toStdString();
}

void widget_settings::set_edit_text(edit e, std::string_view text) {
    edits_[static_cast<int>(e)]->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool widget_settings::checked(check_box c) const {
    return check_boxes_[static_cast<int>(c)]->isChecked();
}

void widget_settings::set_checked(check_box c, bool on) {
    check_boxes_[static_cast<int>(c)]->setChecked(on);
}

int widget_settings::position(slider s) const { return sliders_[static_cast<int>(s)]->value(); }

}  // namespace vistrel
