#include "platform/x11/qt_window.h"

#include "platform/x11/qt_browser_proxy.h"
#include "platform/x11/qt_controls.h"
#include "platform/x11/qt_static_controls.h"
#include "platform/x11/qt_window_system.h"
#include "platform/x11/x11_window_hints.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tail {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Qt lays widgets out in device-independent pixels, 96 to the inch, and scales
// them to the screen's real DPI itself.
int px(int twips) {
    return twipsToPixels(twips, 96);
}

QRect pixels(const Twips& r) {
    return QRect(px(r.left), px(r.top), px(r.width), px(r.height));
}

// Twips for a length in device-independent pixels: 15 to the pixel.
int twips(int pixels) {
    return pixels * 15;
}

} // namespace

// The top-level widget; tells its window when the user closes it.
class QtFrame : public QWidget {
  public:
    explicit QtFrame(QtWindow& owner) : owner_(owner) {}
    // Gives back the X window; the next show makes a fresh one.
    void dropNativeWindow() { destroy(); }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        owner_.close();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Minimised or restored by the user through the window manager; the
        // program's own changes notify once they are done.
        if (event->type() == QEvent::WindowStateChange && owner_.shownOnce_ &&
            !owner_.changingState_)
            owner_.call([this] { owner_.handler().onResize(); });
    }

  private:
    QtWindow& owner_;
};

QtWindow::QtWindow(QtWindowSystem& system, const WindowDef& def, WindowHandler& handler)
    : Window(system, def, handler), system_(system), frame_(new QtFrame(*this)),
      tray_([this](TrayMouse event) { call([&] { this->handler().onTrayIcon(event); }); }) {
    build();
}

QtWindow::~QtWindow() {
    delete frame_.data();
}

QWidget* QtWindow::frame() const {
    return frame_.data();
}

QObject* QtWindow::control(std::string_view name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

void QtWindow::build() {
    QWidget& w = *frame_;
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

    for (const ControlDef& c : def().controls)
        controls_.emplace(std::string(c.name), make(c));

    // Tab order follows the definition's tab indexes.
    const std::vector<const ControlDef*> tabbed = tabOrder();
    for (std::size_t i = 1; i < tabbed.size(); ++i)
        QWidget::setTabOrder(qobject_cast<QWidget*>(control(tabbed[i - 1]->name)),
                             qobject_cast<QWidget*>(control(tabbed[i]->name)));
}

QObject* QtWindow::make(const ControlDef& c) {
    QWidget* parent = frame_.data();
    if (!c.parent.empty())
        if (auto* panel = qobject_cast<QWidget*>(control(c.parent)))
            parent = panel;
    const std::string name(c.name);
    auto clicked = [this, name] { call([&] { handler().onClick(name); }); };
    QWidget* widget = nullptr;
    QRect place = pixels(c.rect);
    auto mouseEvents = [&]() -> ClickableLabel::Events {
        return {clicked, [this, name](int buttons) { mouse(name, buttons, true); },
                [this, name](int buttons) { mouse(name, buttons, false); }};
    };
    switch (c.kind) {
    case ControlKind::Label: {
        auto* label = new ClickableLabel(parent, mouseEvents());
        // Without autoSize a caption wraps in the label's width, as on Windows.
        label->setWordWrap(!c.autoSize);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(qs(c.caption));
        widget = label;
        break;
    }
    case ControlKind::TextBox:
        if (c.multiLine) {
            auto* box = new TailTextBox(parent);
            box->setTailText(c.caption);
            // setText tells of its own change.
            box->onChange([this, name] {
                if (!settingText_)
                    call([&] { handler().onChange(name); });
            });
            widget = box;
        } else {
            auto* line = new QLineEdit(qs(c.caption), parent);
            QObject::connect(line, &QLineEdit::textEdited, line,
                             [this, name] { call([&] { handler().onChange(name); }); });
            widget = line;
        }
        break;
    case ControlKind::Button: {
        auto* button = new QPushButton(qs(c.caption), parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, clicked);
        widget = button;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(qs(c.caption), parent);
        // A click ticks a greyed box, and from then on the box is ticked or not.
        QObject::connect(box, &QCheckBox::clicked, box, [box, clicked] {
            box->setTristate(false);
            clicked();
        });
        widget = box;
        break;
    }
    case ControlKind::PictureBox:
    case ControlKind::Image: {
        auto* picture = new ClickableLabel(parent, mouseEvents());
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Through QImage: a QPixmap made from a file name stays in Qt's pixmap cache
        // after its window has gone (the splash picture, half a megabyte, for the
        // whole run).
        if (!c.picture.empty())
            picture->setPixmap(
                QPixmap::fromImage(QImage(QStringLiteral(":/assets/") + qs(c.picture))));
        widget = picture;
        break;
    }
    case ControlKind::Line:
        widget = new LineWidget(parent);
        place = LineWidget::placeOf(px(c.rect.left), px(c.rect.top), px(c.rect.width),
                                    px(c.rect.height));
        break;
    case ControlKind::Timer: {
        auto* timer = new QTimer(frame_.data());
        timer->setInterval(c.interval);
        // Ticks every interval from its start, as on Windows: a coarse timer moves
        // each tick by up to 5 % towards the clock's round figures (of 500 ms: 25 ms a
        // tick, until they fall on the clock's half seconds).
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [this, name] { call([&] { handler().onTimer(name); }); });
        // Started when the load is done, if still enabled then.
        timer->setProperty("enabled", c.interval > 0);
        timer->setObjectName(qs(c.name));
        return timer;
    }
    case ControlKind::Browser:
        if (!system_.browserMaker_)
            throw std::runtime_error("no web browser control in this program");
        widget = system_.browserMaker_(parent);
        break;
    case ControlKind::Menu: {
        if (c.parent.empty()) {
            auto* menu = new QMenu(qs(c.caption), frame_.data());
            menu->setObjectName(qs(c.name));
            return menu;
        }
        auto* menu = qobject_cast<QMenu*>(control(c.parent));
        QAction* action = menu ? menu->addAction(qs(c.caption)) : new QAction(frame_.data());
        QObject::connect(action, &QAction::triggered, action, clicked);
        action->setObjectName(qs(c.name));
        return action;
    }
    }
    widget->setObjectName(qs(c.name));
    widget->setGeometry(place);
    if (c.font) {
        QFont font = widget->font();
        QStringList families;
        for (auto f : c.font->families)
            families << qs(f);
        font.setFamilies(families);
        font.setPointSizeF(c.font->points);
        font.setBold(c.font->bold);
        widget->setFont(font);
    }
    if (c.foreColor) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText,
                         QColor(c.foreColor->r, c.foreColor->g, c.foreColor->b));
        widget->setPalette(palette);
    }
    if (c.autoSize) {
        widget->adjustSize();
    } else if (c.kind == ControlKind::Label) {
        // A caption's line is never cut: the fonts found here for the Song faces
        // have taller lines than the sizes the tables were drawn for.
        const int line = QFontMetrics(widget->font()).height();
        if (widget->height() < line)
            widget->resize(widget->width(), line);
    }
    widget->setFocusPolicy(c.tabIndex >= 0 && c.kind != ControlKind::Label &&
                                   c.kind != ControlKind::PictureBox && c.kind != ControlKind::Image
                               ? Qt::StrongFocus
                               : Qt::NoFocus);
    return widget;
}

std::string QtWindow::controlText(const ControlDef& d) const {
    QObject* c = control(d.name);
    if (auto* box = dynamic_cast<TailTextBox*>(c))
        return box->tailText();
    if (auto* line = qobject_cast<QLineEdit*>(c))
        return line->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(c))
        return button->text().toStdString();
    if (auto* action = qobject_cast<QAction*>(c))
        return action->text().toStdString();
    if (auto* menu = qobject_cast<QMenu*>(c))
        return menu->title().toStdString();
    return qobject_cast<QLabel*>(c)->text().toStdString();
}

void QtWindow::setControlText(const ControlDef& d, std::string_view text) {
    QObject* c = control(d.name);
    if (auto* box = dynamic_cast<TailTextBox*>(c)) {
        settingText_ = true;
        box->setTailText(text);
        settingText_ = false;
    } else if (auto* line = qobject_cast<QLineEdit*>(c)) {
        line->setText(qs(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        button->setText(qs(text));
    } else if (auto* action = qobject_cast<QAction*>(c)) {
        action->setText(qs(text));
    } else if (auto* menu = qobject_cast<QMenu*>(c)) {
        menu->setTitle(qs(text));
    } else if (auto* label = qobject_cast<QLabel*>(c)) {
        label->setText(qs(text));
        if (d.autoSize)
            label->adjustSize();
    }
}

int QtWindow::checkValue(const ControlDef& d) const {
    switch (qobject_cast<QCheckBox*>(control(d.name))->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void QtWindow::setCheckValue(const ControlDef& d, int value) {
    auto* box = qobject_cast<QCheckBox*>(control(d.name));
    box->setTristate(value == 2);
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
}

void QtWindow::enableControl(const ControlDef& d, bool enabled) {
    QObject* c = control(d.name);
    if (auto* w = qobject_cast<QWidget*>(c)) {
        w->setEnabled(enabled);
        // A disabled button would swallow the click; on the other desktops it goes
        // to what holds the control, a panel say. Lines never take the mouse.
        if (d.kind != ControlKind::Line)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    } else if (auto* timer = qobject_cast<QTimer*>(c)) {
        timer->setProperty("enabled", enabled);
        if (!enabled)
            timer->stop();
        else if (loaded_ && !timer->isActive())
            timer->start();
    } else if (auto* action = qobject_cast<QAction*>(c)) {
        action->setEnabled(enabled);
    }
}

void QtWindow::setTextReadOnly(const ControlDef& d, bool readOnly) {
    QObject* c = control(d.name);
    if (auto* box = qobject_cast<QPlainTextEdit*>(c))
        box->setReadOnly(readOnly);
    else if (auto* line = qobject_cast<QLineEdit*>(c))
        line->setReadOnly(readOnly);
}

void QtWindow::focusWindow() {
    frame_->raise();
    frame_->activateWindow();
}

void QtWindow::focusControl(const ControlDef& d) {
    // Also a control the tab order skips, whose policy takes no focus from the user.
    frame_->activateWindow();
    qobject_cast<QWidget*>(control(d.name))->setFocus(Qt::OtherFocusReason);
}

void QtWindow::startTimers() {
    loaded_ = true;
    for (const ControlDef& c : def().controls)
        if (auto* timer = qobject_cast<QTimer*>(control(c.name)))
            if (timer->property("enabled").toBool() && c.interval > 0)
                timer->start();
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
    const QSize size = frame_->size();
    if (!def().centred) {
        frame_->setGeometry(QRect(QPoint(px(def().left), px(def().top)), size));
        return;
    }
    frame_->move(centredCorner(frame_->frameGeometry().size()));
    if (def().border != Border::None)
        new FrameCentring(*frame_);
}

void QtWindow::showWindow(bool first) {
    if (!def().taskbarButton && !frame_->isVisible())
        skipTaskbar(*frame_);
    if (first) {
        placeOnScreen();
        frame_->show();
        shownOnce_ = true;
        return;
    }
    frame_->show();
    frame_->raise();
    frame_->activateWindow();
}

void QtWindow::hideWindow() {
    frame_->hide();
    // Qt's X11 window remembers a minimise until the window manager says
    // otherwise, and a window hidden while minimised is never told: shown again,
    // it would report itself minimised and go back to the tray. So a hidden
    // window gives its X window back (and the memory behind it); the next show
    // makes a fresh one. Not at once: the hide may run inside an event of that
    // very window.
    QTimer::singleShot(0, frame_.data(), [frame = frame_] {
        if (frame && !frame->isVisible())
            frame->dropNativeWindow();
    });
}

WindowState QtWindow::windowState() const {
    if (!frame_->isVisible())
        return WindowState::Hidden;
    return frame_->isMinimized() ? WindowState::Minimised : WindowState::Normal;
}

template <class F> void QtWindow::changeState(F&& change) {
    // Qt tells of the new state before it shows the window: the handler would
    // find a hidden window minimised or restored.
    const bool wasMinimised = frame_->isMinimized();
    changingState_ = true;
    change();
    changingState_ = false;
    if (wasMinimised != frame_->isMinimized())
        call([this] { handler().onResize(); });
}

void QtWindow::minimiseWindow() {
    changeState([this] { frame_->showMinimized(); });
}

void QtWindow::restoreWindow() {
    changeState([this] { frame_->showNormal(); });
    frame_->raise();
    frame_->activateWindow();
}

TwipsPoint QtWindow::windowPosition() const {
    const QPoint at = frame_->pos(); // the frame's corner, as move() takes it
    return {twips(at.x()), twips(at.y())};
}

void QtWindow::moveWindow(TwipsPoint to) {
    frame_->move(px(to.left), px(to.top));
}

void QtWindow::navigateBrowser(const ControlDef& d, std::string_view url) {
    // The browser widget's own property: this code never links the browser.
    control(d.name)->setProperty("url", QUrl(qs(url)));
}

void QtWindow::mouse(const std::string& name, int buttons, bool down) {
    pointerOver_ = qobject_cast<QWidget*>(control(name));
    // The hand lasts until the next move: a handler that wants it sets it again.
    if (!down && handOn_)
        handOn_->unsetCursor();
    call([&] {
        if (down)
            handler().onMouseDown(name, buttons);
        else
            handler().onMouseMove(name, buttons);
    });
}

void QtWindow::setHandCursor() {
    if (!pointerOver_)
        return;
    if (handOn_ && handOn_ != pointerOver_)
        handOn_->unsetCursor();
    handOn_ = pointerOver_;
    handOn_->setCursor(Qt::PointingHandCursor);
}

void QtWindow::popUp(const ControlDef& d) {
    qobject_cast<QMenu*>(control(d.name))->popup(QCursor::pos());
}

bool QtWindow::showTrayIcon(std::string_view tip) {
    // The window's first menu is the one a status notifier host shows itself.
    auto first =
        std::find_if(def().controls.begin(), def().controls.end(), [](const ControlDef& c) {
            return c.kind == ControlKind::Menu && c.parent.empty();
        });
    QMenu* menu =
        first == def().controls.end() ? nullptr : qobject_cast<QMenu*>(control(first->name));
    return tray_.show(qs(tip), qs(system_.appTitle_), menu);
}

void QtWindow::hideTrayIcon() {
    tray_.remove();
}

void QtWindow::destroyWindow() {
    tray_.remove();
    frame_->hide();
    system_.unloaded(this);
}

} // namespace tail
