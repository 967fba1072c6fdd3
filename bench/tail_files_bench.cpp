// The load of the three tail files at the start, for files of 1 MB and of 10 MB
// (GBK text: Chinese and ASCII lines with CR LF), and the save at the close. The
// load must be linear: ten times the bytes, about ten times the time.
#include "forms/form1_def.h"
#include "platform/fake/fake_window_system.h"
#include "platform/os/codepage.h"
#include "platform/os/file_io.h"
#include "store/data_folder.h"
#include "store/tail_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace tail;

namespace {

struct NullHandler : WindowHandler {};

std::string gbkText(std::size_t bytes) {
    // 小尾巴 in GBK, ASCII, and CR LF now and then.
    const std::string line = "\xD0\xA1\xCE\xB2\xB0\xCD tail text 0123456789 "
                             "\xD6\xD0\xCE\xC4\xD0\xA1\xCE\xB2\xB0\xCD\r\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timeMs(F f, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    return median(ms);
}

} // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / "xinglu-tail-bench";
    fs::remove_all(root);
    fs::create_directories(root / "brisvan");
    const std::u8string u8 = root.u8string();
    const std::string dataFolder = dataFolderOf(std::string(u8.begin(), u8.end()));

    FakeWindowSystem windows;
    NullHandler handler;
    Window& form = windows.load(kForm1, handler);

    std::printf("tail files: load of three files (median of 11 runs), save of three\n");
    double loadMb1 = 0;
    for (std::size_t mb : {1, 10}) {
        const std::string text = gbkText(mb * 1024 * 1024);
        for (int slot = 1; slot <= 3; ++slot)
            std::ofstream(root / "brisvan" / ("xinglu" + std::to_string(slot) + ".txt"),
                          std::ios::binary)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
        const double load = timeMs(
            [&] {
                if (LoadTailFiles(form, dataFolder))
                    std::abort();
            },
            11);
        const double save = timeMs(
            [&] {
                if (!SaveTailFiles(form, dataFolder).empty())
                    std::abort();
            },
            5);
        // Where the load's time goes: reading the bytes, and turning them into text.
        std::vector<std::string> bytes(3);
        const double read = timeMs(
            [&] {
                for (int slot = 1; slot <= 3; ++slot)
                    bytes[slot - 1] =
                        readFile(tailFilePath(dataFolder, slot), kMaxTailFileBytes).bytes;
            },
            11);
        const double decode = timeMs(
            [&] {
                std::string reason;
                for (const auto& b : bytes)
                    if (!decodeTailFile(b, codepage::number(), reason))
                        std::abort();
            },
            11);
        if (mb == 1)
            loadMb1 = load;
        std::printf("  3 x %2zu MB: load %8.2f ms (%6.1f MB/s), save %8.2f ms", mb, load,
                    3.0 * static_cast<double>(mb) / (load / 1000.0), save);
        if (mb != 1)
            std::printf(", load %.1f times the 1 MB time", load / loadMb1);
        std::printf("\n            (of the load: read %.2f ms, code page and line rule %.2f ms)\n",
                    read, decode);
    }
    // Text in the cells of code page 936 that glibc lacks (the user-defined areas)
    // must write about as fast as other text, not a cell at a time.
    std::string privateUse; // U+E000 and a letter, again and again
    while (privateUse.size() < 1024 * 1024)
        privateUse += "\xEE\x80\x80"
                      "a";
    const auto text = codepage::toUtf8(gbkText(1024 * 1024), codepage::kGbk);
    const double cells = timeMs([&] { (void)encodeTailFile(privateUse, codepage::kGbk); }, 5);
    const double other = timeMs([&] { (void)encodeTailFile(*text, codepage::kGbk); }, 5);
    std::printf(
        "  1 MB of user-defined characters written as GBK in %.2f ms (other text: %.2f ms)\n",
        cells, other);
    fs::remove_all(root);
    return 0;
}
