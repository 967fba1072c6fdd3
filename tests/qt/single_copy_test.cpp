// One running copy per user and data folder. Two SingleCopy objects in one process
// stand for two copies of the program: each binds the name on a socket of its own,
// so they exclude each other as two processes do. A later start waits for the first
// copy's answer, so it runs in a thread of its own while this thread's event loop
// runs the first copy.
#include "platform/x11/single_copy.h"
#include "platform/x11/x11_desktop.h"
#include "unit/temp_folder.h"

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tail {
namespace {

// The claim's socket name of this user for `data`: what a copy of the program binds
// in the abstract namespace.
std::string claimSocket(std::string_view data, uid_t uid = ::getuid()) {
    return claimName(data) + "-" + std::to_string(uid);
}

// A socket bound to the abstract `name`, listening or not.
int socketAt(const std::string& name, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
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
    // The names are the machine's: each test's folders are its own.
    TempFolder home;
    const std::string data = home.utf8() + "/星鹿/brisvan";
    // The knocks the first copy heard, each with its answer, which the test gives.
    std::vector<std::function<void()>> knocks;
    DataFolderClaim::AnotherStart hear = [this](std::function<void()> cameForward) {
        knocks.push_back(std::move(cameForward));
    };

    bool heard(std::size_t times) {
        return QTest::qWaitFor([&] { return knocks.size() >= times; }, 5000);
    }
    // A later start that gives way, in a thread of its own: it waits there while
    // this thread's event loop runs the first copy.
    std::future<bool> startElsewhere(std::chrono::milliseconds bound = kClaimWaitBound) {
        return std::async(std::launch::async, [this, bound] {
            SingleCopy later(bound);
            return later.claimDataFolder(data,
                                         [](auto) { ADD_FAILURE() << "a start that gave way"; });
        });
    }
    static bool ended(std::future<bool>& start) {
        return QTest::qWaitFor(
            [&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            5000);
    }
};

TEST_F(SingleCopyTest, ALaterStartGivesWayOnceTheFirstCopyHasComeForward) {
    SingleCopy first;
    ASSERT_TRUE(first.claimDataFolder(data, hear));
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
    SingleCopy first;
    ASSERT_TRUE(first.claimDataFolder(data, hear));
    std::future<bool> later = startElsewhere(std::chrono::milliseconds(500));
    ASSERT_TRUE(ended(later));
    EXPECT_FALSE(later.get()) << "it does not run beside the first copy";
    EXPECT_EQ(knocks.size(), 1u);
}

TEST_F(SingleCopyTest, CopiesOfOtherFoldersRunSideBySide) {
    SingleCopy a, b;
    EXPECT_TRUE(a.claimDataFolder(data, hear));
    EXPECT_TRUE(b.claimDataFolder(home.utf8() + "/other/brisvan", hear));
    // Bytes that are not UTF-8 (a GBK folder name) name a folder of their own.
    SingleCopy c;
    EXPECT_TRUE(c.claimDataFolder(home.utf8() + "/\xd0\xc7\xc2\xb9/brisvan", hear));
    QCoreApplication::processEvents();
    EXPECT_TRUE(knocks.empty());
}

TEST_F(SingleCopyTest, TheFolderIsFreeOnceTheCopyHasEnded) {
    {
        SingleCopy first;
        ASSERT_TRUE(first.claimDataFolder(data, hear));
    }
    SingleCopy next;
    EXPECT_TRUE(next.claimDataFolder(data, hear));
}

TEST_F(SingleCopyTest, AStartWhileTheFirstCopyIsNotYetListeningStillKnocks) {
    // The first copy has bound the name and listens a moment later; then it hears
    // the knock and answers. The later start does not take the next name meanwhile.
    const int listener = socketAt(claimSocket(data), false);
    char knock = 0;
    std::thread firstCopy([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(::listen(listener, 8), 0);
        const int connection = ::accept(listener, nullptr, nullptr);
        if (readable(connection, 5000) && ::recv(connection, &knock, 1, 0) == 1)
            ::send(connection, &knock, 1, MSG_NOSIGNAL);
        for (int fd : {connection, listener})
            ::close(fd);
    });
    SingleCopy second;
    EXPECT_FALSE(second.claimDataFolder(data, hear));
    firstCopy.join();
    EXPECT_EQ(knock, 1) << "the knock arrived";
}

// The first copy, made of bare descriptors in a thread of its own, is ending when
// the later start knocks: it never answers, and its name goes with it. The later
// start then takes the folder, and answers the next start itself.
TEST_F(SingleCopyTest, AStartTakesTheFolderOfACopyThatEndsInsteadOfAnswering) {
    enum class Ending {
        NotListening, // it has stopped listening
        LoopStopped,  // the knock waits in the socket's queue, never read
        ReadsAndEnds, // it reads the knock and ends before it could answer
        HangsUp       // reads the knock, hangs up at once, and runs on a while
    };
    struct Case {
        const char* what;
        Ending ending;
    } cases[] = {
        {"it has stopped listening", Ending::NotListening},
        {"its loop has stopped", Ending::LoopStopped},
        {"it reads the knock and ends", Ending::ReadsAndEnds},
        {"it hangs up unanswered and runs on", Ending::HangsUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        knocks.clear();
        const int listener = socketAt(claimSocket(data), c.ending != Ending::NotListening);
        int moreKnocks = 0;
        std::thread ending([&] {
            if (c.ending == Ending::NotListening || c.ending == Ending::LoopStopped) {
                if (c.ending == Ending::LoopStopped)
                    readable(listener, 5000); // a knock is queued
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                const int connection = ::accept(listener, nullptr, nullptr);
                char knock = 0;
                if (readable(connection, 5000))
                    ::recv(connection, &knock, 1, 0);
                if (c.ending == Ending::HangsUp) {
                    ::close(connection);
                    for (auto until =
                             std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                         std::chrono::steady_clock::now() < until;) {
                        if (!readable(listener, 50))
                            continue;
                        const int again = ::accept(listener, nullptr, nullptr);
                        if (readable(again, 50) && ::recv(again, &knock, 1, 0) == 1)
                            ++moreKnocks;
                        ::close(again);
                    }
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ::close(connection);
                }
            }
            ::close(listener);
        });
        {
            SingleCopy next;
            EXPECT_TRUE(next.claimDataFolder(data, hear));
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

// The claim is the user's and the data folder's alone: no environment of a later
// start and no cleaner of runtime files gives that start a claim of its own. The
// desktop makes the claim, as the program does.
TEST_F(SingleCopyTest, OneClaimWhateverTheRuntimeFolderOfAStart) {
    const char* const given = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> saved =
        given ? std::optional<std::string>(given) : std::nullopt;
    TempFolder runtime, other;
    for (const TempFolder* folder : {&runtime, &other})
        ::chmod(folder->utf8().c_str(), 0700);
    struct Case {
        const char* what;
        std::function<void()> before; // the later start's environment and runtime folder
    } cases[] = {
        {"the runtime files removed",
         [&] {
             for (const auto& entry : std::filesystem::directory_iterator(runtime.path))
                 std::filesystem::remove_all(entry.path());
         }},
        {"another runtime folder", [&] { ::setenv("XDG_RUNTIME_DIR", other.utf8().c_str(), 1); }},
        {"no runtime folder", [] { ::unsetenv("XDG_RUNTIME_DIR"); }},
    };
    X11Keyboard keyboard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        knocks.clear();
        ::setenv("XDG_RUNTIME_DIR", runtime.utf8().c_str(), 1);
        X11Desktop first(keyboard), later(keyboard);
        ASSERT_TRUE(first.singleCopy.claimDataFolder(data, hear));
        c.before();
        std::future<bool> start = std::async(std::launch::async, [&] {
            return later.singleCopy.claimDataFolder(
                data, [](auto) { ADD_FAILURE() << "a start that gave way"; });
        });
        const bool knocked = heard(1);
        EXPECT_TRUE(knocked) << "the first copy hears the later start";
        if (knocked)
            knocks[0]();
        ASSERT_TRUE(ended(start));
        EXPECT_FALSE(start.get()) << "it gave way";
    }
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Another user's socket on this user's name neither turns the check off nor keeps
// the program from starting: the copies of this user take the next name.
TEST_F(SingleCopyTest, AnotherUsersSocketOnTheNameIsPassedOver) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to bind a name as another user";
    // Made before the fork: the child makes only system calls, as the parent has threads.
    const std::string name = claimSocket(data);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::setuid(65534) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd, 8) != 0 || ::write(ready[1], "!", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's socket is bound";
    ::close(ready[0]);
    {
        SingleCopy first;
        EXPECT_TRUE(first.claimDataFolder(data, hear));
        std::future<bool> later = startElsewhere();
        ASSERT_TRUE(heard(1));
        knocks[0]();
        ASSERT_TRUE(ended(later));
        EXPECT_FALSE(later.get()) << "one copy runs";
    }
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
}

} // namespace
} // namespace tail
