// One running copy per data folder. Two SingleCopy objects in one process stand
// for two copies of the program: the lock is taken per open file, so they
// exclude each other as two processes do.
#include "platform/x11/single_copy.h"
#include "unit/temp_folder.h"

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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
        EXPECT_EQ(::listen(fd, 1), 0);
    }
    return fd;
}

class SingleCopyTest : public ::testing::Test {
  protected:
    TempFolder runtime;
    const std::string data = "/opt/星鹿/brisvan";
    int cameForward = 0;
    std::function<void()> forward = [this] { ++cameForward; };

    std::string path(std::string_view data, const char* suffix) {
        return runtime.utf8() + "/" + claimName(data) + suffix;
    }
    bool waitForward(int times) {
        return QTest::qWaitFor([&] { return cameForward >= times; }, 5000);
    }
};

TEST_F(SingleCopyTest, ASecondCopyIsRefusedAndTheFirstComesForward) {
    SingleCopy first(runtime.utf8());
    ASSERT_TRUE(first.claim(data, forward));
    for (int start = 1; start <= 2; ++start) {
        SingleCopy later(runtime.utf8());
        EXPECT_FALSE(later.claim(data, [] { ADD_FAILURE() << "a refused copy is never asked"; }));
        EXPECT_TRUE(waitForward(start)) << "start " << start;
    }
    EXPECT_EQ(cameForward, 2);
}

TEST_F(SingleCopyTest, CopiesOfOtherFoldersRunSideBySide) {
    SingleCopy a(runtime.utf8()), b(runtime.utf8());
    EXPECT_TRUE(a.claim(data, forward));
    EXPECT_TRUE(b.claim("/opt/other/brisvan", forward));
    // Bytes that are not UTF-8 (a GBK folder name) name a folder of their own.
    SingleCopy c(runtime.utf8());
    EXPECT_TRUE(c.claim("/opt/\xd0\xc7\xc2\xb9/brisvan", forward));
    QCoreApplication::processEvents();
    EXPECT_EQ(cameForward, 0);
}

TEST_F(SingleCopyTest, TheFolderIsFreeOnceTheCopyHasEnded) {
    {
        SingleCopy first(runtime.utf8());
        ASSERT_TRUE(first.claim(data, forward));
    }
    SingleCopy next(runtime.utf8());
    EXPECT_TRUE(next.claim(data, forward));
}

TEST_F(SingleCopyTest, ASocketLeftByADeadCopyDoesNotStopTheNextFirstCopy) {
    // A copy that was killed leaves its lock file and socket file; nobody listens.
    writeBytes(path(data, ".lock"), "");
    ::close(socketAt(path(data, ".sock"), false));
    SingleCopy first(runtime.utf8());
    ASSERT_TRUE(first.claim(data, forward));
    SingleCopy second(runtime.utf8());
    EXPECT_FALSE(second.claim(data, forward));
    EXPECT_TRUE(waitForward(1)) << "the first copy listens on a fresh socket";
}

TEST_F(SingleCopyTest, AStartWhileTheFirstCopyIsNotYetListeningStillTellsIt) {
    // The first copy has taken the lock and binds its socket a moment later.
    const int lock = ::open(path(data, ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    int listener = -1;
    std::thread firstCopy([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        listener = socketAt(path(data, ".sock"), true);
    });
    SingleCopy second(runtime.utf8());
    EXPECT_FALSE(second.claim(data, forward));
    firstCopy.join();
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 0), 1) << "a start has connected";
    const int connection = ::accept(listener, nullptr, nullptr);
    char knock = 0;
    EXPECT_EQ(::recv(connection, &knock, 1, MSG_DONTWAIT), 1) << "the knock arrived";
    for (int fd : {connection, listener, lock})
        ::close(fd);
}

TEST_F(SingleCopyTest, ALockLetGoWhileAStartLooksMakesThatStartTheFirstCopy) {
    // The running copy is ending: its socket is gone, its lock not yet.
    const int lock = ::open(path(data, ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(lock);
    });
    SingleCopy next(runtime.utf8());
    EXPECT_TRUE(next.claim(data, forward));
    ending.join();
    SingleCopy later(runtime.utf8());
    EXPECT_FALSE(later.claim(data, forward));
    EXPECT_TRUE(waitForward(1));
}

TEST(ClaimName, IsTheFnv1a64HashOfThePathsBytes) {
    EXPECT_EQ(claimName(""), "xinglu-tail-cbf29ce484222325");
    EXPECT_EQ(claimName("a"), "xinglu-tail-af63dc4c8601ec8c");
    EXPECT_NE(claimName("/a/brisvan"), claimName("/b/brisvan"));
    EXPECT_NE(claimName("/\xd0\xc7/brisvan"), claimName("/\xd0\xc8/brisvan"));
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

TEST(RuntimeFolder, XdgRuntimeDirFirstUnlessTooLongForASocket) {
    TempFolder tmp;
    std::string why;
    const std::string mine = tmp.utf8() + "/xinglu-tail-" + std::to_string(::getuid());
    EXPECT_EQ(runtimeFolderFor("/run/user/1000", tmp.utf8(), why), "/run/user/1000");
    EXPECT_EQ(runtimeFolderFor(nullptr, tmp.utf8(), why), mine);
    EXPECT_EQ(runtimeFolderFor("", tmp.utf8(), why), mine);
    // sockaddr_un holds 108 bytes: the socket's name must fit with its folder.
    const std::string longest(108 - 1 - 34, 'r'), tooLong(108 - 34, 'r');
    EXPECT_EQ(runtimeFolderFor(longest.c_str(), tmp.utf8(), why), longest);
    EXPECT_EQ(runtimeFolderFor(tooLong.c_str(), tmp.utf8(), why), mine);
}

} // namespace
} // namespace tail
