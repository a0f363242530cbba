// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/report_window.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

#include "app/window/side_window.h"

namespace vistrel {

report_window::report_window(QWidget* parent) : QDialog(parent) {
    text = new QPlainTextEdit(this);
    text->setObjectName("report_text");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the columns align
    lay_out_side_window(*this, "t_state_table", tr("Таблица тактов"), text, {720, 420});
}

void report_window::show_report(const QString& table) {
    text->setPlainText(table);
    bring_forward(*this);
    fit_to();  // once shown, when its parts have their sizes
}

// As large as the table with its frame, buttons and margins, so that every column and row is in
// view without scrolling, where the screen is large enough; else as large as the screen lets it.
// The table's size is its text's as laid out, its lines one by one.
void report_window::fit_to() {
    QTextDocument& document = *text->document();
    QAbstractTextDocumentLayout& laid_out = *document.documentLayout();
    qreal height = 2 * document.documentMargin();
    for (QTextBlock line = document.begin(); line.isValid(); line = line.next())
        height += laid_out.blockBoundingRect(line).height();
    const QSize table_size(static_cast<int>(std::ceil(laid_out.documentSize().width())) + 1,
                           static_cast<int>(std::ceil(height)) + 1);
    // What lies around the text: the frames, the buttons and the margins, measured and resized
    // without the scroll bars, which the table shown before may have needed and which would
    // otherwise stay for each other.
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout()->activate();
    QSize wanted = table_size + (size() - text->viewport()->size());
    if (const QScreen* shown_on = screen()) {
        // A table wider than the screen scrolls across, and the bar takes room below it; one
        // taller scrolls down, and the bar takes room beside it.
        const QSize screen_size = shown_on->availableGeometry().size();
        const bool too_wide = wanted.width() > screen_size.width();
        if (too_wide) wanted.rheight() += text->horizontalScrollBar()->sizeHint().height();
        if (wanted.height() > screen_size.height()) {
            wanted.rwidth() += text->verticalScrollBar()->sizeHint().width();
            if (!too_wide && wanted.width() > screen_size.width())
                wanted.rheight() += text->horizontalScrollBar()->sizeHint().height();
        }
        wanted = wanted.boundedTo(screen_size);
    }
    resize(wanted);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

}  // namespace vistrel
