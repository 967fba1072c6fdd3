#pragma once
// Labels, pictures and lines: controls that show something and take only the mouse.
#include <QLabel>
#include <QWidget>
#include <functional>

namespace tail {

// A label, picture box or image. A left button released over it is a click, as
// on the other desktops; a disabled one takes none. Presses and moves, also those
// without a button held, are reported with the buttons held (kLeftButton...).
class ClickableLabel : public QLabel {
  public:
    struct Events {
        std::function<void()> clicked;
        std::function<void(int buttons)> pressed;
        std::function<void(int buttons)> moved;
    };
    ClickableLabel(QWidget* parent, Events events);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    Events events_;
};

// A horizontal or vertical line, one pixel thick, in the palette's text colour.
class LineWidget : public QWidget {
  public:
    explicit LineWidget(QWidget* parent);

    // The widget's place for a line from (x, y) over (dx, dy) pixels, one of
    // them 0: the end points are inside, either direction.
    static QRect placeOf(int x, int y, int dx, int dy);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tail
