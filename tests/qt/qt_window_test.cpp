// The Qt window system on Qt's offscreen platform: no X server needed.
#include "platform/x11/qt_controls.h"
#include "platform/x11/qt_window_system.h"
#include "windows/form1_def.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

struct Recorder : WindowHandler {
    std::vector<std::string> events;
    void onLoad(Window&) override { events.push_back("load"); }
    void onUnload() override { events.push_back("unload"); }
    void onClick(std::string_view c) override { events.push_back("click " + std::string(c)); }
};

TEST(TailTextBox, HandsBackTheGivenTextUntilEdited) {
    struct Case {
        const char* name;
        std::string given;
    } cases[] = {
        {"CrLf", "a\r\nb\r\n"},        {"LoneLf", "a\nb"}, {"LoneCr", "a\rb"},
        {"Chinese", "小尾巴\r\n签名"}, {"Empty", ""},
    };
    TailTextBox box(nullptr);
    for (const auto& c : cases) {
        box.setTailText(c.given);
        EXPECT_EQ(box.tailText(), c.given) << c.name;
    }
}

TEST(TailTextBox, AnEditGivesCrLfLineEnds) {
    TailTextBox box(nullptr);
    box.setTailText("one\ntwo");
    box.moveCursor(QTextCursor::End);
    box.insertPlainText(QStringLiteral("!"));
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
             QGuiApplication::clipboard()->setText(withNul);
             box.paste();
         }},
        {"Dropped",
         [&](TailTextBox& box) {
             QMimeData data;
             data.setText(withNul);
             const QPoint at(5, 5);
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box.viewport(), &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box.viewport(), &move);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box.viewport(), &drop);
         }},
        {"Typed",
         [&](TailTextBox& box) {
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
        TailTextBox box(nullptr);
        box.setFocus();
        c.input(box);
        EXPECT_EQ(box.tailText(), "ab") << c.name;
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
    template <typename T> T* widget(const char* name) {
        return qobject_cast<T*>(window->control(name));
    }
};

TEST_F(QtWindowTest, ClientAreaAndControlsInPixels) {
    EXPECT_EQ(window->frame()->size(), QSize(478, 584));
    EXPECT_EQ(widget<QWidget>("Text1")->geometry(), QRect(16, 120, 449, 113));
    EXPECT_GE(widget<QWidget>("Command5")->x(), window->frame()->width());
}

TEST_F(QtWindowTest, CheckBoxValues) {
    for (int value : {1, 2, 0}) {
        window->setValue("Check2", value);
        EXPECT_EQ(window->value("Check2"), value);
    }
    widget<QCheckBox>("Check1")->click();
    EXPECT_EQ(window->value("Check1"), 1);
    EXPECT_EQ(handler.events.back(), "click Check1");
}

TEST_F(QtWindowTest, FocusStartsOnCommand1AndTabFollowsTheDefinition) {
    window->show();
    QWidget* w = widget<QWidget>("Command1");
    EXPECT_EQ(window->frame()->focusWidget(), w);
    std::vector<std::string> order;
    for (int i = 0; i < 8; ++i) {
        order.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Command1", "Command2", "Command4", "Command7",
                                               "Command5", "Text1", "Text2", "Text3"}));
}

TEST_F(QtWindowTest, CloseUnloadsOnce) {
    window->close();
    window->close();
    EXPECT_EQ(handler.events, (std::vector<std::string>{"load", "unload"}));
    EXPECT_EQ(system.find("Form1"), nullptr);
}

} // namespace
} // namespace tail

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
