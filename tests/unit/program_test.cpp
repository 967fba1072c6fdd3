#include "fixture.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "platform/os/file_io.h"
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

    explicit Start(std::optional<std::string> folder,
                   std::optional<std::string> dataHome = std::nullopt) {
        desktop.folder = std::move(folder);
        desktop.dataHome = std::move(dataHome);
        program.start();
        if (FakeWindow* splash = windows.find("Form3"))
            splash->tick("Timer1");
        skinLoads = desktop.log;
        std::erase_if(skinLoads, [](const std::string& l) { return !l.starts_with("skin load "); });
        dropSkinCalls(desktop.log);
        main = windows.find("Form1");
    }
    Log skinLoads;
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

// An installed program's folder is not the user's to write: without a data folder
// beside it, the texts live in the user's data home.
struct DataFolderChoice : ::testing::Test {
    TempFolder program, home;
    std::string beside() const { return dataFolderOf(program.utf8()); }
    std::string inHome() const { return home.utf8() + "/xinglu-tail/brisvan"; }
};

TEST_F(DataFolderChoice, TheFolderBesideTheProgramWinsWhenItExists) {
    std::filesystem::create_directory(program.path / "brisvan");
    struct Case {
        const char* what;
        std::optional<std::string> dataHome;
    };
    for (const Case& c :
         {Case{"with a data home", home.utf8()}, Case{"without one", std::nullopt}}) {
        SCOPED_TRACE(c.what);
        Start s(program.utf8(), c.dataHome);
        ASSERT_NE(s.main, nullptr);
        s.main->setText("Text1", "portable");
        s.main->userClose();
        EXPECT_TRUE(std::filesystem::exists(program.path / "brisvan" / "xinglu1.txt"));
        EXPECT_FALSE(std::filesystem::exists(home.path / "xinglu-tail"));
        EXPECT_EQ(s.skinLoads, Log{"skin load " + beside() + "/SkinH"});
    }
}

TEST_F(DataFolderChoice, WithoutOneBesideTheProgramTheUserFolderIsMadeAtTheFirstClose) {
    {
        Start s(program.utf8(), home.utf8());
        ASSERT_NE(s.main, nullptr);
        EXPECT_FALSE(std::filesystem::exists(home.path / "xinglu-tail"))
            << "nothing made at the start";
        // The skin comes with the program, in its own folder.
        EXPECT_EQ(s.skinLoads, Log{"skin load " + program.utf8() + "/skin/SkinH"});

        s.main->setText("Text1", "installed");
        s.main->userClose();
        EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(tailFilePath(inHome(), 1))));
        EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(optionsFilePath(inHome()))));
        EXPECT_FALSE(std::filesystem::exists(program.path / "brisvan"));
    }

    // The next start reads it back from there.
    Start again(program.utf8(), home.utf8());
    ASSERT_NE(again.main, nullptr);
    EXPECT_EQ(again.main->text("Text1"), "installed");
}

TEST_F(DataFolderChoice, OneCopyPerUserFolderAndTheHelpWindowNamesIt) {
    Start first(program.utf8(), home.utf8());
    ASSERT_NE(first.main, nullptr);
    first.main->click("Command4");
    FakeWindow* help = first.windows.find("Form2");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text("Text2"), shownPath(inHome()));

    // Another program folder without a data folder shares the same user folder.
    TempFolder otherProgram;
    Start second(otherProgram.utf8(), home.utf8());
    EXPECT_EQ(second.main, nullptr);
    EXPECT_EQ(second.windows.exitCode, 0);
    EXPECT_EQ(second.desktop.log, Log{"another copy has " + inHome()});

    // A portable copy keeps to its own folder and runs beside it.
    TempFolder portable;
    std::filesystem::create_directory(portable.path / "brisvan");
    Start third(portable.utf8(), home.utf8());
    ASSERT_NE(third.main, nullptr);
    third.main->click("Command4");
    EXPECT_EQ(third.windows.find("Form2")->text("Text2"), shownPath(dataFolderOf(portable.utf8())));
}

} // namespace
} // namespace tail
