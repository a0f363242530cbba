#include "app/window/progress_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QWindow>
#include <algorithm>

#include "app/window/control_names.h"
#include "app/window/form_look.h"
#include "app/window/placement.h"

namespace vistrel {

void progress_bar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    if (option.minimum == option.maximum) {
        option.maximum = option.minimum + 1;
        option.progress = option.minimum;
    }
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

}  // namespace vistrel

progress_form::progress_form(QWidget* main_window)
    : QWidget(main_window, Qt::Window | Qt::FramelessWindowHint), main_window_(main_window) {
    setObjectName(vistrel::progress_window_name);
    setWindowTitle("Построение перспективы...");
    vistrel::apply_form_look(*this);
    setFixedSize(398, 53);

    ProgressBar1 = new vistrel::progress_bar(this);
    ProgressBar1->setObjectName(vistrel::progress_bar_name);
    ProgressBar1->setGeometry(16, 16, 369, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

// The bar keeps its position within its limits, as a series expects of it; the toolkit's
// own bar would instead forget its position when a new range leaves it outside.
void progress_form::set_range(int minimum, int maximum) {
    const int kept = ProgressBar1->value();
    ProgressBar1->setRange(minimum, maximum);
    ProgressBar1->setValue(std::clamp(kept, ProgressBar1->minimum(), ProgressBar1->maximum()));
}

void progress_form::set_minimum(int value) {
    set_range(value, std::max(value, ProgressBar1->maximum()));
}

void progress_form::set_maximum(int value) {
    set_range(std::min(value, ProgressBar1->minimum()), value);
}

void progress_form::set_position(int value) {
    ProgressBar1->setValue(std::clamp(value, ProgressBar1->minimum(), ProgressBar1->maximum()));
    // The series holds the event loop; paint the bar now so that it advances on screen while
    // the main window stays as it is until the command ends.
    ProgressBar1->repaint();
}

int progress_form::position() const { return ProgressBar1->value(); }

void progress_form::show() {
    if (!placed_) {
        move(vistrel::centred_on(main_window_->frameGeometry(), frameGeometry().size()));
        placed_ = true;
    }
    QWidget::show();
    // The series holds the event loop, so let the window system map the window and report it
    // exposed now; only then do the bar's repaints reach the screen. Input stays queued until
    // the command ends.
    const QDeadlineTimer deadline(250);
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    repaint();
}

void progress_form::close() { hide(); }
