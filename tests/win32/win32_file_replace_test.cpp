// Saves on Windows while another program holds the file for a moment (a virus
// scanner, OneDrive, the search indexer): Wine enforces share modes as Windows does.
#include "platform/os/file_io.h"
#include "unit/temp_folder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>
#include <windows.h>

namespace tail {
namespace {

// Opens the file as a scanner does, without delete sharing, so that it cannot be
// replaced, and closes it after `ms` milliseconds (or at the end, with -1).
class Holder {
  public:
    Holder(const std::filesystem::path& file, int ms)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr)) {
        if (ms >= 0)
            thread_ = std::thread([this, ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                release();
            });
    }
    ~Holder() {
        if (thread_.joinable())
            thread_.join();
        release();
    }
    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    void release() {
        if (HANDLE h = std::exchange(handle_, INVALID_HANDLE_VALUE); h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    HANDLE handle_;
    std::thread thread_;
};

std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.is_regular_file();
    return n;
}

TEST(Win32Replace, AFileHeldForAMomentIsSavedAndOneHeldOnIsNamedAsHeld) {
    struct Case {
        const char* what;
        int holdMs; // -1: held until the save has given up
        bool saved;
    };
    for (const Case& c : {Case{"held for 300 ms", 300, true}, Case{"held on", -1, false}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto file = folder.path / "xinglu1.txt";
        writeBytes(file, "old\r\n");
        std::optional<std::string> reason;
        {
            Holder scanner(file, c.holdMs);
            ASSERT_TRUE(scanner.holds());
            reason = replaceFile(TempFolder::utf8(file), "new\r\n");
        }
        if (c.saved) {
            EXPECT_EQ(reason, std::nullopt);
            EXPECT_EQ(readBytes(file), "new\r\n");
        } else {
            ASSERT_TRUE(reason);
            EXPECT_NE(reason->find("另一个程序正在使用这个文件"), std::string::npos) << *reason;
            EXPECT_EQ(readBytes(file), "old\r\n") << "the old file stays as it was";
        }
        EXPECT_EQ(filesIn(folder.path), 1u) << "no temporary file is left";
    }
}

} // namespace
} // namespace tail
