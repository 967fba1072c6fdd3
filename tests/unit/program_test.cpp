#include "app_title.h"
#include "fixture.h"
#include "forms/program.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "platform/os/file_io.h"
#include "store/data_folder.h"
#include "store/tail_files.h"
#include "temp_folder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace tail {
namespace {

using Log = std::vector<std::string>;

// One start of the program on the fakes, in a program folder.
struct Start {
    FakeDesktop desktop;
    FakeWindowSystem windows;
    Program program{desktop, windows};
    FakeWindow* main = nullptr;

    // `whileWaiting`: what the copy that has the folder does while this start waits
    // for it. `handOver` false leaves the splash up.
    explicit Start(std::optional<std::string> folder,
                   std::optional<std::string> dataHome = std::nullopt,
                   std::function<void()> whileWaiting = {}, bool handOver = true) {
        desktop.folder = std::move(folder);
        desktop.dataHome = std::move(dataHome);
        desktop.whileWaiting = std::move(whileWaiting);
        program.start();
        if (FakeWindow* splash = windows.find("Form3"); splash && handOver)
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
        EXPECT_EQ(s.windows.exitCode(), 1);
        ASSERT_EQ(s.desktop.log.size(), 1u);
        EXPECT_EQ(s.desktop.log[0],
                  "message [" + std::string(kAppTitle) + "] " + programFolderProblemMessage());
    }
}

TEST(ProgramStart, ASecondStartOfTheSameFolderBringsTheFirstForward) {
    TempFolder folder;
    Start first(folder.utf8());
    ASSERT_NE(first.main, nullptr);
    first.main->setText("Text1", "edited in the first copy");
    first.main->userMinimise();
    first.windows.log.clear();
    const auto firstRuns = [&] { first.windows.advance(0); };

    Start second(folder.utf8(), std::nullopt, firstRuns);
    EXPECT_EQ(second.main, nullptr);
    EXPECT_EQ(second.windows.exitCode(), 0);
    EXPECT_EQ(second.desktop.log,
              (Log{"another copy has " + dataFolderOf(folder.utf8()), "it came forward"}));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "brisvan")) << "it reads and writes nothing";

    // The first copy comes back from the tray, to the front, with the focus.
    EXPECT_EQ(first.windows.log,
              (Log{"restore Form1", "move Form1 4000,2000", "tray remove Form1", "focus Form1"}));
    EXPECT_EQ(first.main->state(), WindowState::Normal);
    EXPECT_EQ(first.main->text("Text1"), "edited in the first copy");

    // Shown already, it is raised and focused where it stands.
    first.windows.log.clear();
    Start third(folder.utf8(), std::nullopt, firstRuns);
    EXPECT_EQ(first.windows.log, (Log{"restore Form1", "focus Form1"}));
    EXPECT_EQ(third.windows.exitCode(), 0);
}

// A later start knocks on the first copy in each state it can find it in, from
// inside the message box where one is up, while the first copy's loop runs. It
// always ends with the main window shown and F8 pasting, in the first copy when
// that one came forward, else in the next copy once the first has ended; or, for
// a tail file that cannot be read, with that message alone.
TEST(ProgramStart, ALaterStartAlwaysEndsWithTheMainWindowShownAndTheKeysLive) {
    enum class Then { FirstShowsIt, FirstEndsAndTheNextShowsIt, OnlyTheMessage };
    struct Case {
        const char* what;
        bool handOver; // the splash has handed over to the main window
        // Brings the first copy to its state and calls `knock` there.
        std::function<void(Start&, const std::function<void()>& knock)> drive;
        Then then;
    };
    // Slot 2's file made read-only: the close saves the rest and says so in a message.
    const auto unwritable = [](Start& s) {
        std::filesystem::permissions(
            pathFromUtf8(tailFilePath(dataFolderOf(s.desktop.folder.value()), 2)),
            std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                std::filesystem::perms::others_write,
            std::filesystem::perm_options::remove);
    };
    const Case cases[] = {
        {"the splash", false, [](Start&, auto& knock) { knock(); }, Then::FirstShowsIt},
        {"in the tray", true,
         [](Start& s, auto& knock) {
             s.main->userMinimise();
             knock();
         },
         Then::FirstShowsIt},
        {"main window closed, help open", true,
         [](Start& s, auto& knock) {
             s.main->click("Command4");
             s.main->userClose();
             knock();
         },
         Then::FirstShowsIt},
        {"main window closed, signature page open", true,
         [](Start& s, auto& knock) {
             s.main->click("Command2");
             s.main->userClose();
             knock();
         },
         Then::FirstShowsIt},
        {"the message that a tail file cannot be read", false,
         [](Start& s, auto& knock) {
             const auto file =
                 pathFromUtf8(tailFilePath(dataFolderOf(s.desktop.folder.value()), 3));
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
             s.desktop.whileMessageShows = knock;
             s.windows.find("Form3")->tick("Timer1");
         },
         Then::OnlyTheMessage},
        {"closing, its message about a file not saved up", true,
         [&](Start& s, auto& knock) {
             unwritable(s);
             s.desktop.whileMessageShows = knock;
             s.main->userClose();
         },
         Then::FirstEndsAndTheNextShowsIt},
        {"ending from the tray menu, its message about a file not saved up", true,
         [&](Start& s, auto& knock) {
             unwritable(s);
             s.desktop.whileMessageShows = knock;
             s.main->userMinimise();
             s.main->click("F02");
         },
         Then::FirstEndsAndTheNextShowsIt},
        {"closing with the help window open, its message up", true,
         [&](Start& s, auto& knock) {
             unwritable(s);
             s.main->click("Command4");
             s.desktop.whileMessageShows = knock;
             s.main->userClose();
         },
         Then::FirstShowsIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string data = dataFolderOf(folder.utf8());
        std::filesystem::create_directory(pathFromUtf8(data));
        for (int slot : {1, 2, 3})
            writeBytes(pathFromUtf8(tailFilePath(data, slot)),
                       "tail " + std::to_string(slot) + "\r\n");
        auto first = std::make_unique<Start>(folder.utf8(), std::nullopt, nullptr, c.handOver);
        if (first->main)
            first->main->setText("Text1", "edited");

        // The later start: only its claim matters here; the test above shows that
        // it ends without a window when the first copy came forward.
        FakeDesktop later;
        later.whileWaiting = [&] { first->windows.advance(0); };
        bool knocked = false, gaveWay = false;
        const std::function<void()> knock = [&] {
            if (!std::exchange(knocked, true))
                gaveWay = !later.claimDataFolder(data, [](auto) {});
        };
        c.drive(*first, knock);
        first->windows.advance(0);
        if (FakeWindow* splash = first->windows.find("Form3"))
            splash->tick("Timer1");

        const bool answered = std::ranges::count(later.log, "it came forward") == 1;
        EXPECT_TRUE(knocked && gaveWay);
        EXPECT_EQ(answered, c.then != Then::FirstEndsAndTheNextShowsIt) << later.log.back();
        FakeWindow* main = first->windows.find("Form1");
        Start* shows = first.get();
        std::unique_ptr<Start> next;
        switch (c.then) {
        case Then::OnlyTheMessage:
            EXPECT_TRUE(main == nullptr || !main->shown()) << "nothing half-loaded shows";
            EXPECT_EQ(first->windows.exitCode(), 1);
            continue;
        case Then::FirstEndsAndTheNextShowsIt:
            EXPECT_EQ(first->windows.exitCode(), 0);
            first.reset(); // its end lets the folder go: the next start takes it
            next = std::make_unique<Start>(folder.utf8());
            shows = next.get();
            break;
        case Then::FirstShowsIt:
            EXPECT_FALSE(first->windows.exitCode().has_value());
            break;
        }
        main = shows->windows.find("Form1");
        if (!main) {
            ADD_FAILURE() << "no main window";
            continue;
        }
        EXPECT_TRUE(main->shown());
        EXPECT_EQ(main->state(), WindowState::Normal);
        EXPECT_EQ(main->text("Text1"), c.handOver ? "edited" : "tail 1");
        shows->desktop.log.clear();
        shows->desktop.tap(HotKey::F8);
        shows->windows.advance(HotkeyPoller::kChordMs);
        EXPECT_EQ(shows->desktop.log, (Log{"clipboard '" + main->text("Text1") + "'", "send ^v"}));
    }
}

// Said at the start, before anything is typed that the close could not keep; the
// program goes on, its keys paste what the slots already hold.
TEST(ProgramStart, ADataFolderThatCannotBeWrittenIsToldAtTheStart) {
    TempFolder folder;
    writeBytes(folder.path / "brisvan", "a file where the data folder should be");
    Start s(folder.utf8(), std::nullopt, {}, false);
    ASSERT_FALSE(s.desktop.log.empty());
    const std::string told = "message [" + std::string(kAppTitle) + "] 数据文件夹不能写入：\n" +
                             shownPath(dataFolderOf(folder.utf8())) + "\n原因：";
    EXPECT_TRUE(s.desktop.log[0].starts_with(told)) << s.desktop.log[0];
    EXPECT_NE(s.windows.find("Form3"), nullptr) << "the start goes on";
    EXPECT_EQ(readBytes(folder.path / "brisvan"), "a file where the data folder should be");
}

TEST(ProgramStart, CopiesInOtherFoldersRunSideBySide) {
    TempFolder a, b;
    Start first(a.utf8());
    Start second(b.utf8());
    EXPECT_NE(first.main, nullptr);
    EXPECT_NE(second.main, nullptr);
    EXPECT_FALSE(second.windows.exitCode().has_value());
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
    Start second(otherProgram.utf8(), home.utf8(), [&] { first.windows.advance(0); });
    EXPECT_EQ(second.main, nullptr);
    EXPECT_EQ(second.windows.exitCode(), 0);
    EXPECT_EQ(second.desktop.log, (Log{"another copy has " + inHome(), "it came forward"}));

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
