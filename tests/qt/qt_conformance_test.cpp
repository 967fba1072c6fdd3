// The Qt window system against the cases every window system passes, on Qt's
// offscreen platform: the user's clicks are Qt's mouse events.
#include "conformance/window_system_cases.h"
#include "platform/x11/qt_window_system.h"
#include "temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace tail::conformance {
namespace {

struct QtHarness : Harness {
    QtWindowSystem windows{"conformance"};
    std::optional<std::string> reported;
    TempFolder folder;

    QtHarness() {
        windows.setFailureReport(
            [this](const std::string&, const std::string& text) { reported = text; });
        // What earlier cases left queued (an exit asked for, say) goes now, with no
        // loop to end.
        QCoreApplication::processEvents();
    }
    WindowSystem& system() override { return windows; }
    QtWindow& qt(Window& w) { return static_cast<QtWindow&>(w); }
    void settle() override { QApplication::processEvents(); }

    void click(Window& w, std::string_view control) override {
        QObject* c = qt(w).control(control);
        if (auto* action = qobject_cast<QAction*>(c)) {
            action->trigger(); // what choosing it in its open menu does
            return;
        }
        auto* widget = qobject_cast<QWidget*>(c);
        ASSERT_NE(widget, nullptr) << control;
        // A check box takes clicks on its box and caption, not on the rest of its place.
        const QPoint at = qobject_cast<QCheckBox*>(widget) ? QPoint(4, widget->height() / 2)
                                                           : widget->rect().center();
        // Through the window, as the desktop delivers a click: Qt picks the widget
        // under the pointer and passes the click on from a disabled one.
        QWidget* frame = qt(w).frame();
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, widget->mapTo(frame, at));
    }

    // A mouse event sent to the window at the control's centre: Qt picks the
    // widget under it and passes it on from a disabled one, as for a click.
    void mouseEvent(Window& w, std::string_view control, QEvent::Type type, Qt::MouseButton button,
                    Qt::MouseButtons held) {
        auto* widget = qobject_cast<QWidget*>(qt(w).control(control));
        ASSERT_NE(widget, nullptr) << control;
        under = widget;
        QWidget* frame = qt(w).frame();
        const QPointF at = widget->mapTo(frame, widget->rect().center());
        QMouseEvent event(type, at, frame->mapToGlobal(at), button, held, Qt::NoModifier);
        if (type == QEvent::MouseMove && held) {
            // Moves with a button held go where that button went down: Qt's window
            // drops them without a press. Straight to the control, then.
            QMouseEvent local(type, widget->rect().center(), frame->mapToGlobal(at), button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &local);
            return;
        }
        QApplication::sendEvent(frame->windowHandle(), &event);
    }
    static Qt::MouseButtons held(int buttons) {
        Qt::MouseButtons qtButtons;
        qtButtons.setFlag(Qt::LeftButton, buttons & kLeftButton);
        qtButtons.setFlag(Qt::RightButton, buttons & kRightButton);
        qtButtons.setFlag(Qt::MiddleButton, buttons & kMiddleButton);
        return qtButtons;
    }
    void mouseDown(Window& w, std::string_view control, int button) override {
        const Qt::MouseButtons pressed = held(button);
        const auto which = static_cast<Qt::MouseButton>(pressed.toInt());
        mouseEvent(w, control, QEvent::MouseButtonPress, which, pressed);
        mouseEvent(w, control, QEvent::MouseButtonRelease, which, Qt::NoButton);
    }
    void mouseMove(Window& w, std::string_view control, int buttons) override {
        mouseEvent(w, control, QEvent::MouseMove, Qt::NoButton, held(buttons));
    }
    // The pointer shows the cursor of the widget under it, its own or its panel's.
    bool handCursor(Window&) override {
        return under && under->cursor().shape() == Qt::PointingHandCursor;
    }
    QPointer<QWidget> under; // the widget under the pointer

    void type(Window& w, std::string_view control, std::string_view keys) override {
        auto* box = qobject_cast<QWidget*>(qt(w).control(control));
        ASSERT_NE(box, nullptr) << control;
        box->setFocus();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(box))
            edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, QString::fromUtf8(keys.data(), static_cast<qsizetype>(keys.size())));
    }

    bool timerRunning(Window& w, std::string_view timer) override {
        auto* t = qobject_cast<QTimer*>(qt(w).control(timer));
        if (!t || !t->isActive())
            return false;
        QMetaObject::invokeMethod(t, "timeout");
        return true;
    }

    Rect placeOf(Window& w, std::string_view control) override {
        auto* widget = qobject_cast<QWidget*>(qt(w).control(control));
        const QPoint at = widget->mapTo(qt(w).frame(), QPoint(0, 0));
        return {at.x(), at.y(), widget->width(), widget->height()};
    }

    std::optional<std::pair<std::string, int>> failure() override {
        if (!reported)
            return std::nullopt;
        return std::pair{*reported, windows.exitCode().value_or(0)};
    }

    std::string focused(Window& w) override {
        QWidget* focus = qt(w).frame()->focusWidget();
        return focus ? focus->objectName().toStdString() : "";
    }
    void pressTab(Window& w) override {
        QWidget* frame = qt(w).frame();
        QTest::keyClick(frame->focusWidget() ? frame->focusWidget() : frame, Qt::Key_Tab);
    }
    std::optional<int> exitCode() override { return windows.exitCode(); }
    // The code the event loop ends with, as the program's main returns it.
    int programEnd() override {
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        bound.start(5000);
        return QCoreApplication::exec();
    }
    // Qt's offscreen platform has no notification area.
    int trayIcons(Window&) override { return 0; }
    bool breakBrowsers() override {
        windows.setHelperPath((folder.path / "absent").string());
        return true;
    }
    // The browser helper, played by a shell script that reports each change of
    // state as the real one does.
    bool browserWindows() override {
        const auto script = folder.path / "helper";
        writeBytes(script, "#!/bin/sh\n"
                           "st=hidden; x=0; y=0\n"
                           "while IFS= read -r line; do\n"
                           "  set -- $line\n"
                           "  case \"$1\" in\n"
                           "    show|restore) st=normal ;;\n"
                           "    minimise) st=minimised ;;\n"
                           "    hide) st=hidden ;;\n"
                           "    move) x=$2; y=$3 ;;\n"
                           "    close) echo closed; exit 0 ;;\n"
                           "    *) continue ;;\n"
                           "  esac\n"
                           "  echo \"state $st $x $y\"\n"
                           "done\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        windows.setHelperPath(script.string());
        return true;
    }
    bool waitUntil(const std::function<bool()>& done) override {
        return QTest::qWaitFor(done, 10000);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowSystemCases, QtHarness);

} // namespace
} // namespace tail::conformance
