// One running copy per data folder. Two SingleCopy objects in one process stand
// for two copies of the program: the lock is taken per open file, so they
// exclude each other as two processes do. A later start waits for the first
// copy's answer, so it runs in a thread of its own while this thread's event loop
// runs the first copy.
#include "platform/x11/single_copy.h"
#include "unit/temp_folder.h"

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tail {
namespace {

// A Unix domain socket at `path`, listening or not.
int socketAt(const std::string& path, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) {
        EXPECT_EQ(::listen(fd, 8), 0);
    }
    return fd;
}

bool readable(int fd, int ms) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, ms) == 1;
}

class SingleCopyTest : public ::testing::Test {
  protected:
    TempFolder runtime;
    const std::string data = "/opt/星鹿/brisvan";
    // The knocks the first copy heard, each with its answer, which the test gives.
    std::vector<std::function<void()>> knocks;
    Desktop::AnotherStart hear = [this](std::function<void()> cameForward) {
        knocks.push_back(std::move(cameForward));
    };

    std::string path(std::string_view data, const char* suffix) {
        return runtime.utf8() + "/" + claimName(data) + suffix;
    }
    bool heard(std::size_t times) {
        return QTest::qWaitFor([&] { return knocks.size() >= times; }, 5000);
    }
    // A later start that gives way, in a thread of its own: it waits there while
    // this thread's event loop runs the first copy.
    std::future<bool> startElsewhere(std::chrono::milliseconds bound = kClaimWaitBound) {
        return std::async(std::launch::async, [this, bound] {
            SingleCopy later(runtime.utf8(), bound);
            return later.claim(data, [](auto) { ADD_FAILURE() << "a start that gave way"; });
        });
    }
    static bool ended(std::future<bool>& start) {
        return QTest::qWaitFor(
            [&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            5000);
    }
};

TEST_F(SingleCopyTest, ALaterStartGivesWayOnceTheFirstCopyHasComeForward) {
    SingleCopy first(runtime.utf8());
    ASSERT_TRUE(first.claim(data, hear));
    for (std::size_t start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        std::future<bool> later = startElsewhere();
        ASSERT_TRUE(heard(start));
        // A knock alone is not enough: the first copy may be ending.
        QTest::qWait(100);
        EXPECT_EQ(later.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        knocks.back()();
        ASSERT_TRUE(ended(later));
        EXPECT_FALSE(later.get());
    }
    EXPECT_EQ(knocks.size(), 2u);
}

TEST_F(SingleCopyTest, ACopyThatNeverAnswersIsKnockedOnceAndGivenUpAfterTheBound) {
    SingleCopy first(runtime.utf8());
    ASSERT_TRUE(first.claim(data, hear));
    std::future<bool> later = startElsewhere(std::chrono::milliseconds(500));
    ASSERT_TRUE(ended(later));
    EXPECT_FALSE(later.get()) << "it does not run beside the first copy";
    EXPECT_EQ(knocks.size(), 1u);
}

TEST_F(SingleCopyTest, CopiesOfOtherFoldersRunSideBySide) {
    SingleCopy a(runtime.utf8()), b(runtime.utf8());
    EXPECT_TRUE(a.claim(data, hear));
    EXPECT_TRUE(b.claim("/opt/other/brisvan", hear));
    // Bytes that are not UTF-8 (a GBK folder name) name a folder of their own.
    SingleCopy c(runtime.utf8());
    EXPECT_TRUE(c.claim("/opt/\xd0\xc7\xc2\xb9/brisvan", hear));
    QCoreApplication::processEvents();
    EXPECT_TRUE(knocks.empty());
}

TEST_F(SingleCopyTest, TheFolderIsFreeOnceTheCopyHasEnded) {
    {
        SingleCopy first(runtime.utf8());
        ASSERT_TRUE(first.claim(data, hear));
    }
    SingleCopy next(runtime.utf8());
    EXPECT_TRUE(next.claim(data, hear));
}

TEST_F(SingleCopyTest, ASocketLeftByADeadCopyDoesNotStopTheNextFirstCopy) {
    // A copy that was killed leaves its lock file and socket file; nobody listens.
    writeBytes(path(data, ".lock"), "");
    ::close(socketAt(path(data, ".sock"), false));
    SingleCopy first(runtime.utf8());
    ASSERT_TRUE(first.claim(data, hear));
    std::future<bool> second = startElsewhere();
    ASSERT_TRUE(heard(1)) << "the first copy listens on a fresh socket";
    knocks[0]();
    ASSERT_TRUE(ended(second));
    EXPECT_FALSE(second.get());
}

TEST_F(SingleCopyTest, AStartWhileTheFirstCopyIsNotYetListeningStillKnocks) {
    // The first copy has taken the lock and binds its socket a moment later; then
    // it hears the knock and answers.
    const int lock = ::open(path(data, ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    char knock = 0;
    std::thread firstCopy([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int listener = socketAt(path(data, ".sock"), true);
        const int connection = ::accept(listener, nullptr, nullptr);
        if (readable(connection, 5000) && ::recv(connection, &knock, 1, 0) == 1)
            ::send(connection, &knock, 1, MSG_NOSIGNAL);
        for (int fd : {connection, listener})
            ::close(fd);
    });
    SingleCopy second(runtime.utf8());
    EXPECT_FALSE(second.claim(data, hear));
    firstCopy.join();
    EXPECT_EQ(knock, 1) << "the knock arrived";
    ::close(lock);
}

// The first copy, made of bare descriptors in a thread of its own, is ending when
// the later start knocks: it never answers, and its lock goes with it. The later
// start then takes the folder, and answers the next start itself.
TEST_F(SingleCopyTest, AStartTakesTheFolderOfACopyThatEndsInsteadOfAnswering) {
    enum class Ending {
        NotListening,    // its socket is gone already
        LoopStopped,     // the knock waits in the socket's queue, never read
        ReadsAndEnds,    // it reads the knock and ends before it could answer
        OlderCopyHangsUp // reads the knock, hangs up at once, and runs on a while
    };
    struct Case {
        const char* what;
        Ending ending;
    } cases[] = {
        {"its socket is gone already", Ending::NotListening},
        {"its loop has stopped", Ending::LoopStopped},
        {"it reads the knock and ends", Ending::ReadsAndEnds},
        {"a copy of an older version hangs up unanswered", Ending::OlderCopyHangsUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        knocks.clear();
        ::unlink(path(data, ".sock").c_str());
        const int lock = ::open(path(data, ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        int moreKnocks = 0;
        std::thread ending([&] {
            const int listener =
                c.ending == Ending::NotListening ? -1 : socketAt(path(data, ".sock"), true);
            if (c.ending == Ending::NotListening || c.ending == Ending::LoopStopped) {
                if (listener >= 0)
                    readable(listener, 5000); // a knock is queued
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                const int connection = ::accept(listener, nullptr, nullptr);
                char knock = 0;
                if (readable(connection, 5000))
                    ::recv(connection, &knock, 1, 0);
                if (c.ending == Ending::OlderCopyHangsUp) {
                    ::close(connection);
                    for (auto until =
                             std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                         std::chrono::steady_clock::now() < until;)
                        if (readable(listener, 50))
                            ::close(::accept(listener, nullptr, nullptr)), ++moreKnocks;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ::close(connection);
                }
            }
            if (listener >= 0)
                ::close(listener);
            ::close(lock);
        });
        {
            SingleCopy next(runtime.utf8());
            EXPECT_TRUE(next.claim(data, hear));
            ending.join();
            EXPECT_EQ(moreKnocks, 0) << "one knock on each copy";
            std::future<bool> later = startElsewhere();
            ASSERT_TRUE(heard(1));
            knocks[0]();
            ASSERT_TRUE(ended(later));
            EXPECT_FALSE(later.get());
        }
    }
}

TEST(ClaimName, IsTheFnv1a64HashOfTheCanonicalFoldersBytes) {
    // Names other versions of the program look for: a path written as it is named
    // keeps its name.
    EXPECT_EQ(claimName("/"), "xinglu-tail-af63a24c860189fe");
    EXPECT_EQ(claimName("/opt/tail/brisvan"), "xinglu-tail-fac74ccb7a56355c");
}

// Two spellings of a data folder name one claim exactly when they are one folder:
// before the folder exists (it is made at the first close) and after.
TEST(ClaimName, OneFolderOneNameHoweverItIsWritten) {
    TempFolder root;
    const std::filesystem::path share = root.path / "share";
    std::filesystem::create_directories(share);
    std::filesystem::create_directory_symlink(share, root.path / "link");
    std::filesystem::create_directory_symlink("share", root.path / "relative-link");
    const std::string r = root.utf8();
    const std::string data = r + "/share/xinglu-tail/brisvan";
    struct Case {
        const char* what;
        std::string a, b;
        bool same;
    } cases[] = {
        {"a trailing slash", data, data + "/", true},
        {"doubled slashes", data, r + "//share//xinglu-tail//brisvan", true},
        {"a data home with a trailing slash", data, r + "/share//xinglu-tail/brisvan", true},
        {"through a symbolic link", data, r + "/link/xinglu-tail/brisvan", true},
        {"through a relative symbolic link", data, r + "/relative-link/xinglu-tail/brisvan", true},
        {"dot and dot-dot", data, r + "/share/./../share/xinglu-tail/x/../brisvan", true},
        {"another folder", data, data + "2", false},
        {"a name in other letters' case", data, r + "/share/xinglu-tail/Brisvan", false},
        {"another parent", data, r + "/other/xinglu-tail/brisvan", false},
        {"GBK bytes", r + "/\xd0\xc7/brisvan", r + "/\xd0\xc8/brisvan", false},
    };
    for (const char* state : {"before the folder exists", "after it was made"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(state) + ": " + c.what);
            EXPECT_EQ(claimName(c.a) == claimName(c.b), c.same) << c.a << " | " << c.b;
        }
        std::filesystem::create_directories(share / "xinglu-tail" / "brisvan");
    }
    const std::string before = claimName(r + "/link/xinglu-tail/brisvan/../new/");
    std::filesystem::create_directory(share / "xinglu-tail" / "new");
    EXPECT_EQ(claimName(r + "/link/xinglu-tail/new"), before) << "a folder made later";
    EXPECT_EQ(canonicalFolder(r + "/link/xinglu-tail/new"), r + "/share/xinglu-tail/new");
}

TEST(RuntimeFolder, ThePrivateFolderInTmpMustBeThisUsersAlone) {
    TempFolder tmp;
    const std::string mine = tmp.utf8() + "/xinglu-tail-" + std::to_string(::getuid());
    std::string why;
    // Missing: created, mode 0700.
    ASSERT_EQ(privateFolderIn(tmp.utf8(), why), mine) << why;
    struct stat st {};
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(privateFolderIn(tmp.utf8(), why), mine) << "found again";

    ::chmod(mine.c_str(), 0755);
    EXPECT_EQ(privateFolderIn(tmp.utf8(), why), std::nullopt) << "others may enter";
    EXPECT_NE(why.find("0700"), std::string::npos) << why;

    // A symbolic link to a folder that would pass is refused, not followed.
    ::chmod(mine.c_str(), 0700);
    ::rename(mine.c_str(), (tmp.utf8() + "/elsewhere").c_str());
    ASSERT_EQ(::symlink((tmp.utf8() + "/elsewhere").c_str(), mine.c_str()), 0);
    EXPECT_EQ(privateFolderIn(tmp.utf8(), why), std::nullopt) << "a symbolic link";
    ::unlink(mine.c_str());
    writeBytes(mine, "");
    EXPECT_EQ(privateFolderIn(tmp.utf8(), why), std::nullopt) << "a file";
}

TEST(RuntimeFolder, XdgRuntimeDirFirstWhenItIsThisUsersPrivateFolder) {
    TempFolder tmp, runtime;
    std::string why;
    const std::string mine = tmp.utf8() + "/xinglu-tail-" + std::to_string(::getuid());
    const std::filesystem::path folder = runtime.path / "run";
    // sockaddr_un holds 108 bytes: the socket's name must fit with its folder.
    const std::size_t fits = 108 - 1 - 34;
    ASSERT_LT(folder.string().size() + 1, fits);
    const std::string longest =
        folder.string() + "/" + std::string(fits - folder.string().size() - 1, 'r');
    struct Case {
        const char* what;
        std::function<std::string()> make; // returns $XDG_RUNTIME_DIR
        bool used;
    } cases[] = {
        {"private", [&] { return folder.string(); }, true},
        {"as long as a socket's name allows",
         [&] {
             std::filesystem::create_directory(longest, folder);
             ::chmod(longest.c_str(), 0700);
             return longest;
         },
         true},
        {"too long for a socket's name",
         [&] {
             const std::string tooLong = longest + "r";
             std::filesystem::create_directory(tooLong, folder);
             ::chmod(tooLong.c_str(), 0700);
             return tooLong;
         },
         false},
        {"unset", [] { return std::string(); }, false},
        {"missing", [&] { return folder.string() + "/missing"; }, false},
        {"others may enter",
         [&] {
             ::chmod(folder.c_str(), 0711);
             return folder.string();
         },
         false},
        {"the group may read",
         [&] {
             ::chmod(folder.c_str(), 0740);
             return folder.string();
         },
         false},
        {"another user's (root's, left by su)",
         [&] {
             if (::getuid() != 0)
                 return std::string("/root");
             EXPECT_EQ(::chown(folder.c_str(), 1, 1), 0);
             return folder.string();
         },
         false},
        {"a file",
         [&] {
             std::filesystem::remove_all(folder);
             writeBytes(folder, "");
             return folder.string();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        const std::string xdg = c.make();
        EXPECT_EQ(runtimeFolderFor(xdg.empty() ? nullptr : xdg.c_str(), tmp.utf8(), why),
                  c.used ? xdg : mine);
    }
    EXPECT_EQ(runtimeFolderFor("", tmp.utf8(), why), mine);
}

} // namespace
} // namespace tail
