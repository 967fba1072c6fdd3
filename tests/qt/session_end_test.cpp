// The session's end on the Qt window system: the session manager's save request
// saves and keeps the program running; its die request unloads and saves.
#include "fixture.h"
#include "forms/program.h"
#include "platform/fake/fake_desktop.h"
#include "platform/x11/qt_window_system.h"
#include "platform/x11/session_end.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace tail {
namespace {

namespace fs = std::filesystem;

// The program as main() wires it, on the fake desktop, in a temporary program folder.
class SessionEndTest : public ::testing::Test {
  protected:
    // The order of these members matters: the data path is built from the folder, and the program
    // refers to the desktop and the windows, so it is made after them and destroyed before them.
    TempFolder folder;
    fs::path data = folder.path / "brisvan";
    FakeDesktop desktop;
    QtWindowSystem windows{"test"};
    Program program{desktop, windows};
    // Wires the session's end to the program: closing the windows, saving the files with any
    // problems returned as text, and telling that text in a message box on the fake desktop, where
    // it ends up in the log.
    SessionEnd sessionEnd{{
        .closeAll = [this] { windows.closeAll(); },
        .save = [this] { return saveProblemsMessage(program.form1().saveFiles()); },
        .tell = [this](const std::string& text) { desktop.messageBox(text, kAppTitle); },
    }};
    int interactionAsked = 0;

    void SetUp() override {
        // Set before the start, so that the program finds its files in the temporary folder from
        // the beginning.
        desktop.folder = folder.utf8();
        program.start();
        // The splash's timer hands over to the main window.
        QtWindow* splash = windows.find("Form3");
        ASSERT_NE(splash, nullptr);
        // Emits the timer's signal by name, so the splash ends at once, without waiting for the
        // interval.
        QMetaObject::invokeMethod(splash->control("Timer1"), "timeout");
        ASSERT_TRUE(program.form1().loaded());
        // Leaves the log without the start's skin calls, so a test can expect it to be empty.
        dropSkinCalls(desktop.log);
        // These edits exist only in the window so far; the tests check that they reach the files.
        program.form1().window()->setText("Text1", "edited");
        program.form1().window()->setValue("Check1", 1);
    }

    // Stands for the session manager's reply to a request to interact: it counts each question and
    // gives the fixed answer.
    std::function<bool()> interaction(bool allowed) {
        return [this, allowed] {
            ++interactionAsked;
            return allowed;
        };
    }

    void expectSaved() {
        // The file gets a line end that the box does not show: "edited" is stored as "edited" with
        // CR LF, and an empty box as CR LF alone.
        EXPECT_EQ(readBytes(data / "xinglu1.txt"), "edited\r\n");
        EXPECT_EQ(readBytes(data / "xinglu2.txt"), "\r\n") << "a missing file is created";
        EXPECT_NE(readBytes(data / "brisvan.ini").find("Check1=1\r\n"), std::string::npos);
    }
};

TEST_F(SessionEndTest, ASaveRequestSavesAndTheProgramKeepsRunning) {
    sessionEnd.commitData(interaction(true));
    expectSaved();
    EXPECT_TRUE(program.form1().loaded());
    EXPECT_NE(windows.find("Form1"), nullptr);
    EXPECT_EQ(interactionAsked, 0) << "with nothing to tell, the manager is not asked";
    EXPECT_TRUE(desktop.log.empty());
    // The keys are still watched, and a later edit is saved at the next request.
    program.form1().window()->setText("Text1", "later");
    // Interaction is refused this time, which makes no difference while every file can be written.
    sessionEnd.commitData(interaction(false));
    EXPECT_EQ(readBytes(data / "xinglu1.txt"), "later\r\n");
}

TEST_F(SessionEndTest, AFileThatCannotBeWrittenIsToldWhereTheManagerAllows) {
    // The file has to exist before its write permission can be taken away, and nothing has been
    // saved yet that would have made the folder.
    fs::create_directories(data);
    writeBytes(data / "xinglu2.txt", "\r\n");
    fs::permissions(data / "xinglu2.txt", fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "interaction allowed" : "no interaction");
        // Both rounds share one desktop and one counter, so they are cleared to let each round be
        // judged alone.
        desktop.log.clear();
        interactionAsked = 0;
        testing::internal::CaptureStderr();
        sessionEnd.commitData(interaction(allowed));
        const std::string err = testing::internal::GetCapturedStderr();
        // The manager is asked once in either case. Its answer only decides where the problem is
        // told: in a message box if allowed, otherwise on standard error.
        EXPECT_EQ(interactionAsked, 1);
        if (allowed) {
            ASSERT_EQ(desktop.log.size(), 1u);
            EXPECT_NE(desktop.log[0].find("xinglu2.txt"), std::string::npos) << desktop.log[0];
            EXPECT_EQ(err, "");
        } else {
            EXPECT_TRUE(desktop.log.empty());
            EXPECT_NE(err.find("xinglu2.txt"), std::string::npos) << err;
        }
        EXPECT_EQ(readBytes(data / "xinglu1.txt"), "edited\r\n") << "the rest is saved";
        EXPECT_TRUE(program.form1().loaded());
    }
}

TEST_F(SessionEndTest, WithoutTheDisplayTheWindowsTextsAreSaved) {
    // The result reads like an exit code: 0 when everything was saved, 1 further down when a file
    // could not be written.
    EXPECT_EQ(sessionEnd.saveWithoutDisplay(), 0);
    expectSaved();
    // The first save has created this file, so unlike in the previous test it need not be written
    // here first.
    fs::permissions(data / "xinglu2.txt", fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sessionEnd.saveWithoutDisplay(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("xinglu2.txt"), std::string::npos);
    EXPECT_TRUE(desktop.log.empty()) << "no message box without a display";
}

TEST_F(SessionEndTest, TheManagersDieRequestUnloadsAndSaves) {
    // Qt's session manager client turns the die request into a Quit event.
    QEvent quit(QEvent::Quit);
    // sendEvent returns only after the event is handled, so the windows are unloaded and the files
    // written by the next line. The test calls nothing on sessionEnd itself.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(program.form1().loaded());
    EXPECT_EQ(windows.find("Form1"), nullptr);
    expectSaved();
}

} // namespace
} // namespace tail
