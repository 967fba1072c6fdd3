#include "fixture.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "store/data_folder.h"
#include "temp_folder.h"
#include "windows/program.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

using Log = std::vector<std::string>;

// One start of the program on the fakes, in a program folder.
struct Start {
    FakeDesktop desktop;
    FakeWindowSystem windows;
    Program program{desktop, windows};
    FakeWindow* main = nullptr;

    explicit Start(std::optional<std::string> folder) {
        desktop.folder = std::move(folder);
        program.start();
        if (FakeWindow* splash = windows.find("Form3"))
            splash->tick("Timer1");
        dropSkinCalls(desktop.log);
        main = windows.find("Form1");
    }
};

TEST(ProgramStart, WithoutItsFolderTheProgramSaysSoAndEnds) {
    for (std::optional<std::string> folder :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        Start s(folder);
        EXPECT_EQ(s.main, nullptr) << "no window, so no file is read or written";
        EXPECT_EQ(s.windows.exitCode, 1);
        ASSERT_EQ(s.desktop.log.size(), 1u);
        EXPECT_EQ(s.desktop.log[0], "message [星鹿仔贴吧小尾巴] " + programFolderProblemMessage());
    }
}

TEST(ProgramStart, ASecondStartOfTheSameFolderBringsTheFirstForward) {
    TempFolder folder;
    Start first(folder.utf8());
    ASSERT_NE(first.main, nullptr);
    first.main->setText("Text1", "edited in the first copy");
    first.main->userMinimise();
    first.windows.log.clear();

    Start second(folder.utf8());
    first.windows.advance(0);
    EXPECT_EQ(second.main, nullptr);
    EXPECT_EQ(second.windows.exitCode, 0);
    EXPECT_EQ(second.desktop.log, Log{"another copy has " + dataFolderOf(folder.utf8())});
    EXPECT_FALSE(std::filesystem::exists(folder.path / "brisvan")) << "it reads and writes nothing";

    // The first copy comes back from the tray, to the front, with the focus.
    EXPECT_EQ(first.windows.log,
              (Log{"restore Form1", "move Form1 4000,2000", "tray remove Form1", "focus Form1"}));
    EXPECT_EQ(first.main->state(), WindowState::Normal);
    EXPECT_EQ(first.main->text("Text1"), "edited in the first copy");

    // Shown already, it is raised and focused where it stands.
    first.windows.log.clear();
    Start third(folder.utf8());
    first.windows.advance(0);
    EXPECT_EQ(first.windows.log, (Log{"restore Form1", "focus Form1"}));
}

TEST(ProgramStart, CopiesInOtherFoldersRunSideBySide) {
    TempFolder a, b;
    Start first(a.utf8());
    Start second(b.utf8());
    EXPECT_NE(first.main, nullptr);
    EXPECT_NE(second.main, nullptr);
    EXPECT_FALSE(second.windows.exitCode.has_value());
}

} // namespace
} // namespace tail
