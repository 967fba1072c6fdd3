// The Qt window system on Qt's offscreen platform: no X server needed.
#include "forms/form1_def.h"
#include "platform/x11/qt_controls.h"
#include "platform/x11/qt_window_system.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

// Writes each handler call down as a short string, in the order the calls arrive, so a test can
// compare the whole sequence and notice a missing or repeated call.
struct Recorder : WindowHandler {
    // Set by onLoad and read by onResize, so a window has to report its load before any resize.
    Window* window = nullptr;
    std::vector<std::string> events;
    void onLoad(Window& w) override {
        window = &w;
        events.push_back("load");
    }
    void onUnload() override { events.push_back("unload"); }
    void onClick(std::string_view c) override { events.push_back("click " + std::string(c)); }
    void onResize() override {
        // Indexed by the numeric value of the window's state, so the names must stay in the order
        // of that enumeration, starting at zero.
        const char* names[] = {"normal", "minimised", "hidden"};
        events.push_back(std::string("resize ") + names[static_cast<int>(window->state())]);
    }
};

// Text that nobody edited comes back byte for byte, even with line ends the box would not produce
// itself: "a\nb" stays "a\nb", not "a\r\nb".
TEST(TailTextBox, HandsBackTheGivenTextUntilEdited) {
    struct Case {
        const char* name;
        std::string given;
    } cases[] = {
        {"CrLf", "a\r\nb\r\n"},        {"LoneLf", "a\nb"}, {"LoneCr", "a\rb"},
        {"Chinese", "小尾巴\r\n签名"}, {"Empty", ""},
    };
    // One box serves all the cases, so each new text must also replace the previous one. The empty
    // text comes last, after a box that held something.
    TailTextBox box(nullptr);
    for (const auto& c : cases) {
        box.setTailText(c.given);
        EXPECT_EQ(box.tailText(), c.given) << c.name;
    }
}

TEST(TailTextBox, AnEditGivesCrLfLineEnds) {
    TailTextBox box(nullptr);
    box.setTailText("one\ntwo");
    // insertPlainText works at the cursor, so the cursor goes to the end first; the "!" then
    // follows "two".
    box.moveCursor(QTextCursor::End);
    box.insertPlainText(QStringLiteral("!"));
    // The edit touched only the second line, yet the first line's LF has become CR LF too: after
    // an edit the whole text is written anew.
    EXPECT_EQ(box.tailText(), "one\r\ntwo!");
}

TEST(TailTextBox, NeverHoldsANul) {
    // Every way text gets into the box; each brings "a<NUL>b" to an empty box.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    struct Case {
        const char* name;
        std::function<void(TailTextBox&)> input;
    } cases[] = {
        {"Given", [](TailTextBox& box) { box.setTailText(std::string("a\0b", 3)); }},
        {"Pasted",
         [&](TailTextBox& box) {
             // A QString carries its length, so the NUL in the middle does not cut the text short
             // on its way to the clipboard.
             QGuiApplication::clipboard()->setText(withNul);
             box.paste();
         }},
        {"Dropped",
         [&](TailTextBox& box) {
             // The events only point to this object, so it has to outlive all three of them.
             QMimeData data;
             data.setText(withNul);
             const QPoint at(5, 5);
             // Enter, move and drop follow in the order of a real drag. They go to the viewport,
             // through which a scroll area such as this box receives its drag events.
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box.viewport(), &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box.viewport(), &move);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box.viewport(), &drop);
         }},
        {"Typed",
         [&](TailTextBox& box) {
             // The key itself is unknown, so the event's text is the only thing that can be
             // inserted.
             QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, withNul);
             QCoreApplication::sendEvent(&box, &key);
         }},
        {"FromAnInputMethod",
         [&](TailTextBox& box) {
             QInputMethodEvent commit;
             commit.setCommitString(withNul);
             QCoreApplication::sendEvent(&box, &commit);
         }},
    };
    for (const auto& c : cases) {
        // A fresh box for each case: with a shared one the second case would end as "abab".
        TailTextBox box(nullptr);
        box.setFocus();
        c.input(box);
        // The NUL is taken out and the text after it kept; cutting the text at the NUL would give
        // "a".
        EXPECT_EQ(box.tailText(), "ab") << c.name;
        // Looks at the box's own content as well, because tailText alone could hide a NUL by
        // dropping it on the way out.
        EXPECT_FALSE(box.toPlainText().contains(QChar(0))) << c.name;
    }
}

class QtWindowTest : public ::testing::Test {
  protected:
    QtWindowSystem system{"test"};
    Recorder handler;
    QtWindow* window = nullptr;
    void SetUp() override {
        system.load(kForm1, handler);
        window = system.find("Form1");
    }
    // Gives null when the control is not a T, as well as when there is no such control.
    template <typename T> T* widget(const char* name) {
        return qobject_cast<T*>(window->control(name));
    }
};

TEST_F(QtWindowTest, ClientAreaAndControlsInPixels) {
    EXPECT_EQ(window->frame()->size(), QSize(478, 584));
    EXPECT_EQ(widget<QWidget>("Text1")->geometry(), QRect(16, 120, 449, 113));
    // Command5 lies wholly to the right of the client area, so the user cannot see it, yet it
    // exists and keeps its place in the tab order.
    EXPECT_GE(widget<QWidget>("Command5")->x(), window->frame()->width());
}

TEST_F(QtWindowTest, FocusStartsOnCommand1AndTabFollowsTheDefinition) {
    window->show();
    QWidget* w = widget<QWidget>("Command1");
    EXPECT_EQ(window->frame()->focusWidget(), w);
    std::vector<std::string> order;
    for (int i = 0; i < 8; ++i) {
        order.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
        // The focus chain is a ring through all the window's widgets, including those that take no
        // focus, so these are stepped over.
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Command1", "Command2", "Command4", "Command7",
                                               "Command5", "Text1", "Text2", "Text3"}));
}

TEST_F(QtWindowTest, CloseUnloadsOnce) {
    window->close();
    // Called through the same pointer after the window has unloaded, so the object must outlive
    // its own unloading and ignore the second close.
    window->close();
    EXPECT_EQ(handler.events, (std::vector<std::string>{"load", "unload"}));
    EXPECT_EQ(system.find("Form1"), nullptr);
}

TEST_F(QtWindowTest, AMinimiseByTheWindowManagerReachesTheHandlerOnce) {
    window->show();
    // Drops the load and the resize that show reported, so the comparisons below see only what the
    // state change brings.
    handler.events.clear();
    // What Qt does when the user presses the title bar's button.
    window->frame()->setWindowState(Qt::WindowMinimized);
    // Comparing the whole list makes a second report of the same change fail. No event loop runs
    // in between, so the report has to come during setWindowState.
    EXPECT_EQ(handler.events, std::vector<std::string>{"resize minimised"});
    handler.events.clear();
    window->frame()->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(handler.events, std::vector<std::string>{"resize normal"});
}

TEST_F(QtWindowTest, TheTrayMenuPopsUpAtThePointer) {
    QCursor::setPos(200, 150);
    window->popupMenu("F00");
    auto* menu = widget<QMenu>("F00");
    // Reached while the menu is still open, so popupMenu must return without waiting for a choice.
    // The position is read only once the menu is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The point is one pixel right of and below the pointer, so a menu whose corner is at the
    // pointer contains it.
    EXPECT_TRUE(menu->geometry().contains(QPoint(201, 151)))
        << "at " << menu->x() << "," << menu->y();
    EXPECT_EQ(menu->actions().size(), 2);
    menu->actions()[1]->trigger();
    EXPECT_EQ(handler.events.back(), "click F02");
    // Triggering an action from code does not close its menu, so the test closes it.
    menu->close();
}

TEST_F(QtWindowTest, WithoutANotificationAreaThereIsNoTrayIcon) {
    // Qt's offscreen platform has none, as a desktop without a tray host.
    EXPECT_FALSE(window->addTrayIcon("tip"));
    // Removing an icon that was never added must do no harm, and the next attempt must fail in the
    // same way.
    window->removeTrayIcon();
    EXPECT_FALSE(window->addTrayIcon("tip"));
}

// A panel with a label, a vertical line in the default colour and a horizontal
// one in blue.
constexpr Rgb kBlue{0, 0, 255};
// Rectangles are in units of 15 to the pixel and count from the parent's corner. The label's 150,
// 150, 1500, 300 is thus (10, 10), 100 x 20 pixels in the panel, or (20, 20) in the window. A
// child names its parent by the parent's name.
const std::array kShapes = [] {
    ControlDef panel{}, label{}, vertical{}, horizontal{};
    panel.kind = ControlKind::PictureBox;
    panel.name = "Picture1";
    panel.rect = {150, 150, 3000, 1500}; // (10, 10) 200 x 100 pixels
    label.kind = ControlKind::Label;
    label.name = "Label1";
    label.caption = "label";
    label.rect = {150, 150, 1500, 300};
    label.parent = "Picture1";
    vertical.kind = ControlKind::Line;
    vertical.name = "Line1";
    vertical.rect = {2250, 0, 0, 1500}; // x = 150, all the way down
    vertical.parent = "Picture1";
    // The copy keeps the kind and the parent; only the name, the place and the colour differ.
    horizontal = vertical;
    horizontal.name = "Line2";
    horizontal.rect = {2700, 1200, -1500, 0}; // y = 80, from x = 180 back to x = 80
    // The definition keeps a pointer, so the colour must live as long as the definition does. The
    // other line leaves it null and gets the default colour.
    horizontal.foreColor = &kBlue;
    return std::array{panel, label, vertical, horizontal};
}();
// 220 x 120 pixels, which leaves 10 pixels free on every side of the panel. The definition follows
// kShapes because objects of one file are initialised in the order they are written.
const WindowDef kShapesWindow{.name = "Shapes",
                              .caption = "shapes",
                              .clientWidth = 3300,
                              .clientHeight = 1800,
                              .controls = kShapes};

class QtShapesTest : public ::testing::Test {
  protected:
    QtWindowSystem system{"test"};
    Recorder handler;
    // Members are initialised in order of declaration, so the system and the handler must stay
    // above this line, which uses both.
    QtWindow& window = static_cast<QtWindow&>(system.load(kShapesWindow, handler));
};

TEST_F(QtShapesTest, LinesArePaintedOnePixelWideInTheirColour) {
    window.show();
    const QImage image = window.frame()->grab().toImage();
    const QColor text = window.frame()->palette().color(QPalette::WindowText);
    // The panel starts at (10, 10), so its x = 150 is 160 in the picture. Rows 12 and 108 are
    // close to the line's two ends, at 10 and 110.
    EXPECT_EQ(image.pixelColor(160, 12), text);
    EXPECT_EQ(image.pixelColor(160, 108), text);
    EXPECT_NE(image.pixelColor(161, 50), text) << "one pixel wide";
    // The panel's y = 80 is row 90 here, and its x from 80 to 180 is 90 to 190. Columns 95 and 185
    // lie 5 pixels inside the ends, which shows that a negative width is drawn too.
    EXPECT_EQ(image.pixelColor(95, 90), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(185, 90), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(185, 91), QColor(0, 0, 255)) << "one pixel high";
}

TEST_F(QtShapesTest, OnlyALeftButtonReleasedOverAnEnabledLabelClicksIt) {
    window.show();
    auto* label = qobject_cast<QWidget*>(window.control("Label1"));
    const QPoint inside = label->rect().center();
    QTest::mouseClick(label, Qt::RightButton, {}, inside);
    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    // The release still goes to the label, as it does after a press there, but its position is 5
    // pixels beyond the label's corner.
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().bottomRight() + QPoint(5, 5));
    // The last event is still the one from show, so neither the right click nor the abandoned
    // press has reported anything.
    EXPECT_EQ(handler.events.back(), "resize normal") << "no click";
    QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(handler.events.back(), "click Label1");
    handler.events.clear();
    window.setEnabled("Label1", false);
    QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(handler.events, std::vector<std::string>{"click Picture1"})
        << "a disabled label lets the click through to its panel";
}

} // namespace
} // namespace tail

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is made, so this must be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before the tests run and alive until they end, since widgets and the clipboard need an
    // application object.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
