#include "platform/x11/qt_static_controls.h"

#include "platform/window_system.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tail {

namespace {

int buttonsOf(Qt::MouseButtons held) {
    return (held & Qt::LeftButton ? kLeftButton : 0) | (held & Qt::RightButton ? kRightButton : 0) |
           (held & Qt::MiddleButton ? kMiddleButton : 0);
}

} // namespace

ClickableLabel::ClickableLabel(QWidget* parent, Events events)
    : QLabel(parent), events_(std::move(events)) {
    // Moves without a button held reach the handler too: links show the hand.
    setMouseTracking(true);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // Accepted, so that the release comes here too and not to the panel below,
    // which would report a second press.
    event->accept();
    events_.pressed(buttonsOf(event->button()));
}

void ClickableLabel::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    events_.moved(buttonsOf(event->buttons()));
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Accepted wherever it is: passed on, it would click the panel below.
    event->accept();
    // Released outside, the user changed their mind.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        events_.clicked();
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
