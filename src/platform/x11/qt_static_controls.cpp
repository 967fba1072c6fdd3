#include "platform/x11/qt_static_controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tail {

ClickableLabel::ClickableLabel(QWidget* parent, std::function<void()> clicked)
    : QLabel(parent), clicked_(std::move(clicked)) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // Accepted, so that the release comes here too and not to the panel below.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Accepted wherever it is: passed on, it would click the panel below.
    event->accept();
    // Released outside, the user changed their mind.
    if (rect().contains(event->position().toPoint()))
        clicked_();
}

LineWidget::LineWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect LineWidget::placeOf(int x, int y, int dx, int dy) {
    return QRect(std::min(x, x + dx), std::min(y, y + dy), std::max(1, std::abs(dx)),
                 std::max(1, std::abs(dy)));
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::WindowText));
}

} // namespace tail
