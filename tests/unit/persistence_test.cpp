#include "fixture.h"
#include "forms/program.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <map>

namespace tail {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Takes away the three write bits and leaves the others, so the file can still be read and only a
// write to it is refused.
void makeReadOnly(const fs::path& p) {
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// Runs of the program in a temporary program folder: load, edit, close, load again.
class PersistenceTest : public ::testing::Test {
  protected:
    TempFolder program;
    // Initialised from program, so it has to stay declared after it.
    fs::path data = program.path / "brisvan";

    // The order of the members matters: program is built on desktop and windows and form refers
    // into program, so they are constructed in this order and destroyed in reverse.
    struct Run {
        FakeDesktop desktop;
        FakeWindowSystem windows;
        Program program;
        Form1& form = program.form1();
        FakeWindow* win = nullptr;
        bool shown = false;

        // Leaves the main window loaded if the start got that far. The folder is set before
        // start() looks for it, and the splash's tick, fired by hand, is what loads Form1. The
        // skin's calls are dropped from the log, so a test can expect an empty log after a run
        // without messages.
        Run(const std::string& folder, WebAddresses addresses = {})
            : program(desktop, windows, std::move(addresses)) {
            desktop.folder = folder;
            program.start();
            if (FakeWindow* splash = windows.find("Form3"))
                splash->tick("Timer1");
            dropSkinCalls(desktop.log);
            win = windows.find("Form1");
            // Taken once, here: it tells how the start ended and does not follow the window later,
            // unlike win->shown().
            shown = win && win->shown();
        }
    };
    // On the heap, so that a test can end a run with reset() before it starts the next one.
    std::unique_ptr<Run> start(WebAddresses addresses = {}) {
        return std::make_unique<Run>(program.utf8(), std::move(addresses));
    }

    // Every file under the program folder with its bytes.
    Files snapshot() const {
        Files files;
        for (auto& e : fs::recursive_directory_iterator(program.path)) {
            const std::u8string name = fs::relative(e.path(), program.path).generic_u8string();
            // A folder gets a marker in place of bytes, so a folder that appears, or takes the
            // place of a file, changes the map too.
            files[std::string(name.begin(), name.end())] =
                e.is_regular_file() ? readBytes(e.path()) : "<folder>";
        }
        return files;
    }
};

TEST_F(PersistenceTest, FirstStartWithoutDataFolderCreatesItAtTheClose) {
    auto run = start();
    ASSERT_TRUE(run->shown);
    EXPECT_TRUE(run->win->shown());
    EXPECT_EQ(run->win->text("Text1"), "");
    EXPECT_EQ(run->win->value("Check1"), 0);
    EXPECT_FALSE(fs::exists(data)) << "nothing is written at the start";
    run->win->close();
    EXPECT_TRUE(run->desktop.log.empty()) << run->desktop.log.front();
    // A file is the text plus one line end, so the empty text gives "\r\n" and not an empty file.
    EXPECT_EQ(snapshot(),
              (Files{{"brisvan", "<folder>"},
                     {"brisvan/xinglu1.txt", "\r\n"},
                     {"brisvan/xinglu2.txt", "\r\n"},
                     {"brisvan/xinglu3.txt", "\r\n"},
                     {"brisvan/brisvan.ini", "[peizhi]\r\nCheck1=0\r\nCheck2=0\r\nCheck3=0\r\n"}}));
}

TEST_F(PersistenceTest, EditsSurviveARestartAndFilesDoNotGrow) {
    auto run = start();
    run->win->setText("Text1", "第一条\r\n第二行");
    run->win->setText("Text2", "ends with a line end\r\n");
    run->win->setText("Text3", "emoji 😀");
    run->win->setValue("Check2", 1);
    run->win->close();
    const Files first = snapshot();

    for (int again = 0; again < 2; ++again) {
        run.reset(); // its data folder is free once it has ended
        run = start();
        ASSERT_TRUE(run->shown);
        EXPECT_EQ(run->win->text("Text1"), "第一条\r\n第二行");
        EXPECT_EQ(run->win->text("Text2"), "ends with a line end\r\n");
        EXPECT_EQ(run->win->text("Text3"), "emoji 😀");
        EXPECT_EQ(run->win->value("Check1"), 0);
        EXPECT_EQ(run->win->value("Check2"), 1);
        run->win->close();
        EXPECT_EQ(snapshot(), first);
    }
    EXPECT_EQ(first.at("brisvan/xinglu2.txt"), "ends with a line end\r\n\r\n");
}

TEST_F(PersistenceTest, ProgramFolderNamedInAnyScript) {
    // The Windows profile functions take code page paths: an emoji has none there.
    const fs::path folder = program.path / fs::path(u8"小尾巴 😀");
    fs::create_directory(folder);
    const std::u8string name = folder.u8string();
    // The first round writes and the second reads back. r ends with the loop body, so the folder
    // is free for the second.
    for (int run = 0; run < 2; ++run) {
        Run r(std::string(name.begin(), name.end()));
        ASSERT_TRUE(r.shown);
        if (run == 0) {
            r.win->setText("Text1", "一");
            r.win->setValue("Check1", 1);
        } else {
            EXPECT_EQ(r.win->text("Text1"), "一");
            EXPECT_EQ(r.win->value("Check1"), 1);
        }
        r.win->close();
        EXPECT_TRUE(r.desktop.log.empty()) << r.desktop.log.front();
    }
}

TEST_F(PersistenceTest, UnreadableTailFileStopsTheStartAndNothingIsWritten) {
    struct Case {
        const char* name;
        // Makes the file at the given path unreadable in one way, and reason is a piece of the
        // message that way must give. The NUL case passes the length 3, as the text would
        // otherwise end at "a".
        std::function<void(const fs::path&)> spoil;
        const char* reason;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "文件夹"},
        {"a NUL byte", [](const fs::path& p) { writeBytes(p, std::string("a\0b", 3)); }, "NUL"},
        {"a bad mark", [](const fs::path& p) { writeBytes(p, "\xEF\xBB\xBF\xFF"); }, "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::create_directory(data);
        writeBytes(data / "xinglu1.txt", "one\r\n");
        // Check1=1 differs from the window's initial 0, so the 0 expected below shows that the
        // options were not taken over. A close that wrote them would also change this file.
        writeBytes(data / "brisvan.ini", "[peizhi]\r\nCheck1=1\r\n");
        c.spoil(data / "xinglu2.txt");
        const Files before = snapshot();

        auto run = start();
        EXPECT_FALSE(run->shown);
        ASSERT_NE(run->win, nullptr);
        EXPECT_FALSE(run->win->shown());
        EXPECT_EQ(run->windows.exitCode(), 1);
        ASSERT_EQ(run->desktop.log.size(), 1u);
        const std::string& message = run->desktop.log[0];
        EXPECT_NE(message.find("xinglu2.txt"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(run->win->value("Check1"), 0) << "the options are not read";
        // No key is watched behind the message: no poller, and its timer never ran.
        EXPECT_FALSE(run->win->timerRunning("Timer2"));
        EXPECT_EQ(run->form.poller(), nullptr);
        // Both halves of a paste are tried, the key and the timer that would look for it; a count
        // of 0 shows that the tick asked for no key.
        run->desktop.tap(HotKey::F8);
        run->win->tick("Timer2");
        EXPECT_EQ(run->desktop.keyQueries, 0);
        // Whatever the desktop does with the window now, nothing is written.
        run->win->close();
        EXPECT_EQ(snapshot(), before);
    }
}

// A failure in slot 2 must not keep slot 3 or the options from being saved, though they come after
// it.
TEST_F(PersistenceTest, UnwritableTailFileAtTheCloseLeavesItAndSavesTheRest) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"read-only", makeReadOnly},
        {"now a folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::create_directory(data);
        for (const char* name : {"xinglu1.txt", "xinglu2.txt", "xinglu3.txt"})
            writeBytes(data / name, "old\r\n");

        auto run = start();
        ASSERT_TRUE(run->shown);
        for (const char* text : {"Text1", "Text2", "Text3"})
            run->win->setText(text, "new");
        run->win->setValue("Check3", 1);
        // Spoiled after the load, as a file that is already a folder would stop the start. The
        // snapshot follows, so slot 2 is compared with its spoiled state: "old\r\n" or the folder
        // marker.
        c.spoil(data / "xinglu2.txt");
        const Files before = snapshot();
        run->win->close();

        ASSERT_EQ(run->desktop.log.size(), 1u) << "one message";
        const std::string& message = run->desktop.log[0];
        EXPECT_NE(message.find("xinglu2.txt"), std::string::npos) << message;
        EXPECT_EQ(message.find("xinglu1.txt"), std::string::npos) << message;
        EXPECT_EQ(message.find("xinglu3.txt"), std::string::npos) << message;
        Files after = snapshot();
        EXPECT_EQ(after["brisvan/xinglu1.txt"], "new\r\n");
        EXPECT_EQ(after["brisvan/xinglu2.txt"], before.at("brisvan/xinglu2.txt"));
        EXPECT_EQ(after["brisvan/xinglu3.txt"], "new\r\n");
        // No options file existed before, so this one is made by the close, with the unticked
        // boxes written as 0.
        EXPECT_EQ(after["brisvan/brisvan.ini"], "[peizhi]\r\nCheck1=0\r\nCheck2=0\r\nCheck3=1\r\n");
        for (const auto& [name, bytes] : after)
            EXPECT_FALSE(name.ends_with(".tmp")) << name << ": no temporary file left";
        // Where a read-only file cannot be deleted, as on Windows, remove_all would fail on it in
        // the next round.
        fs::permissions(data / "xinglu2.txt", fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_F(PersistenceTest, HomepageComesFromTheOptionsFileWhenItIsAWebAddress) {
    struct Case {
        const char* ini;
        std::string opened;
    } cases[] = {
        {"[web]\r\nhomepage = https://example.org/home\r\n", "https://example.org/home"},
        {"[web]\r\nhomepage=file:///etc/passwd\r\n", WebAddresses{}.homepage.text()},
        {"[web]\r\nhomepage=\r\n", WebAddresses{}.homepage.text()},
        {"[peizhi]\r\nCheck1=1\r\n", WebAddresses{}.homepage.text()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        fs::create_directories(data);
        writeBytes(data / "brisvan.ini", c.ini);
        auto run = start();
        run->win->click("Command1");
        EXPECT_EQ(run->desktop.log, (std::vector<std::string>{"open " + c.opened}));
        run->win->close();
        const std::string ini = readBytes(data / "brisvan.ini");
        EXPECT_EQ(ini.find("[web]") != std::string::npos,
                  std::string_view(c.ini).find("[web]") != std::string_view::npos)
            << "the web section is never written, only kept";
    }
}

} // namespace
} // namespace tail
