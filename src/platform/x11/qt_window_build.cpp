// A Qt window built from its definition: the frame, one builder per kind of
// control, and the first placement on the screen.
#include "platform/x11/qt_controls.h"
#include "platform/x11/qt_static_controls.h"
#include "platform/x11/qt_units.h"
#include "platform/x11/qt_window.h"
#include "platform/x11/qt_window_system.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

namespace tail {

using qt::px;
using qt::qs;

void QtWindow::build() {
    QWidget& w = *frame();
    w.setWindowTitle(qs(def().caption));
    Qt::WindowFlags flags = Qt::Window;
    if (def().border == Border::None) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    }
    if (!def().taskbarButton)
        flags |= Qt::Tool;
    w.setWindowFlags(flags);
    w.setFixedSize(px(def().clientWidth), px(def().clientHeight));

    controls_.reserve(def().controls.size());
    for (const ControlDef& c : def().controls)
        controls_.push_back(make(c));

    // Tab order follows the definition's tab indexes.
    const std::vector<const ControlDef*> tabbed = tabOrder();
    for (std::size_t i = 1; i < tabbed.size(); ++i)
        QWidget::setTabOrder(widget(*tabbed[i - 1]), widget(*tabbed[i]));
}

QObject* QtWindow::make(const ControlDef& c) {
    // A control's parent comes before it in the table, so it is made already.
    QWidget* parent = frame();
    if (const ControlDef* panel = def().find(c.parent); panel && widget(*panel))
        parent = widget(*panel);
    QWidget* made = nullptr;
    switch (c.kind) {
    case ControlKind::Timer:
        return makeTimer(c);
    case ControlKind::Menu:
        return makeMenu(c);
    case ControlKind::Label:
        made = makeLabel(c, parent);
        break;
    case ControlKind::TextBox:
        made = makeTextBox(c, parent);
        break;
    case ControlKind::Button:
        made = makeButton(c, parent);
        break;
    case ControlKind::CheckBox:
        made = makeCheckBox(c, parent);
        break;
    case ControlKind::PictureBox:
    case ControlKind::Image:
        made = makePicture(c, parent);
        break;
    case ControlKind::Line:
        made = new LineWidget(parent);
        break;
    case ControlKind::Browser:
        made = makeBrowser(parent);
        break;
    }
    dress(*made, c);
    return made;
}

QWidget* QtWindow::makeLabel(const ControlDef& c, QWidget* parent) {
    auto* label = new ClickableLabel(parent, {[this, &c] { clicked(c); },
                                              [this, &c](int b) { mousePressed(c, b); },
                                              [this, &c](int b) { mouseMoved(c, b); }});
    if (c.kind == ControlKind::Label) {
        // Without autoSize a caption wraps in the label's width, as on Windows.
        label->setWordWrap(!c.autoSize);
        label->setText(qs(c.caption));
    }
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* QtWindow::makePicture(const ControlDef& c, QWidget* parent) {
    QWidget* picture = makeLabel(c, parent);
    // Through QImage: a QPixmap made from a file name stays in Qt's pixmap cache
    // after its window has gone (the splash picture, half a megabyte, for the
    // whole run).
    if (!c.picture.empty())
        static_cast<QLabel*>(picture)->setPixmap(
            QPixmap::fromImage(QImage(QStringLiteral(":/assets/") + qs(c.picture))));
    return picture;
}

QWidget* QtWindow::makeTextBox(const ControlDef& c, QWidget* parent) {
    if (c.multiLine) {
        auto* box = new TailTextBox(parent);
        box->setTailText(c.caption);
        box->onChange([this, &c] { textEdited(c); });
        return box;
    }
    auto* line = new QLineEdit(qs(c.caption), parent);
    QObject::connect(line, &QLineEdit::textEdited, line, [this, &c] { textEdited(c); });
    return line;
}

QWidget* QtWindow::makeButton(const ControlDef& c, QWidget* parent) {
    auto* button = new QPushButton(qs(c.caption), parent);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this, &c] { clicked(c); });
    return button;
}

QWidget* QtWindow::makeCheckBox(const ControlDef& c, QWidget* parent) {
    auto* box = new QCheckBox(qs(c.caption), parent);
    QObject::connect(box, &QCheckBox::clicked, box, [this, &c] { clicked(c); });
    return box;
}

QWidget* QtWindow::makeBrowser(QWidget* parent) {
    if (!system_.browserMaker_)
        throw std::runtime_error("no web browser control in this program");
    return system_.browserMaker_(parent);
}

QObject* QtWindow::makeTimer(const ControlDef& c) {
    auto* timer = new QTimer(frame());
    timer->setInterval(c.interval);
    // Ticks every interval from its start, as on Windows: a coarse timer moves
    // each tick by up to 5 % towards the clock's round figures (of 500 ms: 25 ms a
    // tick, until they fall on the clock's half seconds).
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, &c] { timerTicked(c); });
    timer->setObjectName(qs(c.name));
    return timer;
}

QObject* QtWindow::makeMenu(const ControlDef& c) {
    if (c.parent.empty()) {
        auto* menu = new QMenu(qs(c.caption), frame());
        menu->setObjectName(qs(c.name));
        return menu;
    }
    const ControlDef* parent = def().find(c.parent);
    auto* menu = parent ? qobject_cast<QMenu*>(object(*parent)) : nullptr;
    QAction* action = menu ? menu->addAction(qs(c.caption)) : new QAction(frame());
    QObject::connect(action, &QAction::triggered, action, [this, &c] { clicked(c); });
    action->setObjectName(qs(c.name));
    return action;
}

void QtWindow::dress(QWidget& widget, const ControlDef& c) {
    widget.setObjectName(qs(c.name));
    widget.setGeometry(c.kind == ControlKind::Line
                           ? LineWidget::placeOf(px(c.rect.left), px(c.rect.top), px(c.rect.width),
                                                 px(c.rect.height))
                           : qt::pixels(c.rect));
    if (c.font) {
        QFont font = widget.font();
        QStringList families;
        for (auto f : c.font->families)
            families << qs(f);
        font.setFamilies(families);
        font.setPointSizeF(c.font->points);
        font.setBold(c.font->bold);
        widget.setFont(font);
    }
    if (c.foreColor) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText,
                         QColor(c.foreColor->r, c.foreColor->g, c.foreColor->b));
        widget.setPalette(palette);
    }
    if (c.autoSize) {
        widget.adjustSize();
    } else if (c.kind == ControlKind::Label) {
        // A caption's line is never cut: the fonts found here for the Song faces
        // have taller lines than the sizes the tables were drawn for.
        const int line = QFontMetrics(widget.font()).height();
        if (widget.height() < line)
            widget.resize(widget.width(), line);
    }
    widget.setFocusPolicy(c.tabIndex >= 0 && takesFocus(c.kind) ? Qt::StrongFocus : Qt::NoFocus);
}

namespace {

// Where a window of that outer size stands centred on the screen's free area.
QPoint centredCorner(QSize outer) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return area.center() - QPoint(outer.width() / 2, outer.height() / 2);
}

// Before the window manager has framed a window nobody knows its frame, so the
// first placement centres the client area alone, half a title bar too low. Once
// the frame is known (Qt moves the window then) this centres the frame, once.
class FrameCentring : public QObject {
  public:
    explicit FrameCentring(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Move && window->frameGeometry().size() != window->size()) {
            window->move(centredCorner(window->frameGeometry().size()));
            deleteLater();
        } else if (event->type() == QEvent::Hide) {
            deleteLater(); // shown again, it goes where the program puts it
        }
        return false;
    }
};

} // namespace

void QtWindow::placeOnScreen() {
    const QSize size = frame()->size();
    if (!def().centred) {
        frame()->setGeometry(QRect(QPoint(px(def().left), px(def().top)), size));
        return;
    }
    frame()->move(centredCorner(frame()->frameGeometry().size()));
    if (def().border != Border::None)
        new FrameCentring(*frame());
}

} // namespace tail
