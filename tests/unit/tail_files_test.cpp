#include "big_text.h"
#include "forms/form1_def.h"
#include "platform/fake/fake_window_system.h"
#include "platform/os/codepage.h"
#include "platform/os/file_io.h"
#include "store/tail_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

std::string visible(std::string_view s) {
    std::string out;
    for (char c : s)
        out += c == '\r'   ? std::string("<CR>")
               : c == '\n' ? std::string("<LF>")
                           : std::string(1, c);
    return out;
}

using codepage::kGbk;
using codepage::kUtf8;

std::string load(std::string_view bytes, unsigned page = kGbk) {
    std::string reason;
    auto text = decodeTailFile(bytes, page, reason);
    EXPECT_TRUE(text) << visible(bytes) << ": " << reason;
    return text.value_or("<unreadable>");
}

TEST(TailFileLineRule, LinesJoinedWithCrLf) {
    struct Case {
        std::string_view file, text;
    } cases[] = {
        {"", ""},                       // a file of zero bytes has no lines
        {"A", "A"},                     // a last line without a line end
        {"A\r\n", "A"},                 // the last line end is not text
        {"A\r\nB\r\n", "A\r\nB"},       // CR LF
        {"A\rB\r", "A\r\nB"},           // lone CRs
        {"A\nB\n", "A\nB\n"},           // LF alone is an ordinary character
        {"A\r\r\n", "A\r\n"},           // a lone CR, then CR LF: an empty last line
        {"A\n\rB", "A\n\r\nB"},         // LF CR is no pair
        {"\r\n", ""},                   // one empty line
        {"\r\n\r\n", "\r\n"},           // two empty lines
        {"\r", ""},                     //
        {"A\r\n\r\n\r\n", "A\r\n\r\n"}, // an older version's third run
    };
    for (const auto& c : cases)
        EXPECT_EQ(visible(applyLineRule(std::string(c.file))), visible(c.text)) << visible(c.file);
}

// A save followed by a load gives back the same text, whatever its line ends,
// as long as a CR never stands alone; on a GBK system and on a UTF-8 one.
TEST(TailFileRoundTrip, SaveThenLoadGivesTheSameText) {
    for (unsigned page : {kGbk, kUtf8})
        for (std::string_view text :
             {"", "A", "A\r\nB", "A\r\n", "A\r\n\r\n", "\r\n", "A\nB\n", "中文小尾巴\r\n第二行",
              "emoji 😀\r\n", "€ 100", "\uE000\uE765\uE766\uE864", "\uF8F5"}) {
            const std::string file = encodeTailFile(text, page);
            EXPECT_TRUE(file.ends_with("\r\n")) << visible(text);
            EXPECT_EQ(visible(load(file, page)), visible(text)) << page;
        }
}

TEST(TailFileRoundTrip, NoGrowthFromRunToRun) {
    // First run reads a file made by hand without a line end; every save after that
    // writes the same bytes.
    std::string file = "A\r\nB";
    std::string first;
    for (int run = 0; run < 3; ++run) {
        file = encodeTailFile(load(file), kGbk);
        if (run == 0)
            first = file;
        EXPECT_EQ(visible(file), visible(first)) << "run " << run;
    }
    EXPECT_EQ(visible(first), "A<CR><LF>B<CR><LF>");
}

TEST(TailFileRoundTrip, OlderVersionFileLosesOnlyTheAddedLineEnd) {
    // Older versions loaded every line with CR LF and saved one more after the text.
    struct Case {
        std::string_view file, text;
    } cases[] = {
        {"A\r\n\r\n", "A\r\n"},
        {"A\r\nB\r\n\r\n", "A\r\nB\r\n"},
        {"\r\n\r\n", "\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(visible(load(c.file)), visible(c.text));
}

TEST(GbkTailFile, ChineseTextKeepsItsBytes) {
    struct Case {
        std::string_view bytes, text;
    } cases[] = {
        {"\xD6\xD0\xCE\xC4\r\n", "中文"},
        {"\xD0\xA1\xCE\xB2\xB0\xCD\r\n\xA3\xA1\r\n", "小尾巴\r\n！"},
        {"\x80\r\n", "€"}, // code page 936's one single-byte letter above ASCII
        {"\x81\x40\r\n", "丂"},
        // Windows' user-defined areas and further cells in the private-use area.
        {"\xAA\xA1\xAF\xFE\r\n", "\uE000\uE233"},
        {"\xF8\xA1\xFE\xFE\r\n", "\uE234\uE4C5"},
        {"\xA1\x40\xA1\x7E\xA1\x80\xA7\xA0\r\n", "\uE4C6\uE504\uE505\uE765"},
        {"\xA2\xE3\xA8\xBC\xA9\x89\xFE\x50\xFE\xA0\r\n", "\uE76C\uE7C7\uE7E7\uE815\uE864"},
        // Such cells amid other text, first and last.
        {"\xAA\xA1\xD6\xD0"
         "A\xF8\xA1\xCE\xC4\r\n\xFE\xA0\r\n",
         "\uE000中A\uE234文\r\n\uE864"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.bytes), c.text);
        EXPECT_EQ(encodeTailFile(c.text, kGbk), c.bytes) << c.text;
    }
}

TEST(GbkTailFile, TextTheCodePageCannotHoldIsSavedAsUtf8WithAMark) {
    // U+F8F5 is written by Windows as 0xFF, a byte it does not read back.
    for (std::string_view text :
         {"😀", "中文 😀", "한국어", "\xC2\xA0", "\uF8F5", "\uE000😀\uE234", "\uE000中\uF8F5"}) {
        const std::string file = encodeTailFile(text, kGbk);
        EXPECT_EQ(file, "\xEF\xBB\xBF" + std::string(text) + "\r\n");
        EXPECT_EQ(load(file), text);
    }
}

TEST(GbkTailFile, TextWhoseBytesLookLikeTheMarkIsSavedAsUtf8) {
    // 锘亏 is EF BB BF F7 in GBK: as GBK it would come back as UTF-8.
    const std::string file = encodeTailFile("锘亏", kGbk);
    EXPECT_TRUE(file.starts_with("\xEF\xBB\xBF\xE9\x94\x98"));
    EXPECT_EQ(load(file), "锘亏");
}

TEST(TailFileMark, FileWithAMarkIsReadAsUtf8) {
    EXPECT_EQ(load("\xEF\xBB\xBF\xE4\xB8\xAD\r\nB\r\n"), "中\r\nB");
    EXPECT_EQ(load("\xEF\xBB\xBF"), "");
}

TEST(TailFileBadInput, BytesThatAreNoTextAreRefusedWithAReason) {
    for (std::string_view bytes : {
             std::string_view("A\0B\r\n", 5),              // a NUL: no text box holds it
             std::string_view("\xEF\xBB\xBF\xFF"),         // a mark, then no UTF-8
             std::string_view("\xEF\xBB\xBF\xED\xA0\x80"), // a UTF-16 surrogate
             std::string_view("\xEF\xBB\xBF\xC0\x80"),     // an overlong NUL
         }) {
        std::string reason;
        EXPECT_FALSE(decodeTailFile(bytes, kGbk, reason)) << visible(bytes);
        EXPECT_FALSE(reason.empty());
    }
}

TEST(GbkTailFile, BytesThatAreNoGbkAreRefusedWithAReason) {
    for (std::string_view bytes : {"\xFF\r\n", "A\x81", "\x81\x7F"}) {
        std::string reason;
        EXPECT_FALSE(decodeTailFile(bytes, kGbk, reason)) << visible(bytes);
        EXPECT_NE(reason.find("GBK"), std::string::npos) << reason;
    }
}

// A system whose ANSI code page is UTF-8 reads the files GBK systems wrote and
// writes files that every system reads as UTF-8.
TEST(Utf8SystemTailFile, WritesUtf8WithAMark) {
    for (std::string_view text : {"", "A", "中文", "😀", "A\r\nB"})
        EXPECT_EQ(encodeTailFile(text, kUtf8), "\xEF\xBB\xBF" + std::string(text) + "\r\n") << text;
}

TEST(Utf8SystemTailFile, FileWithoutAMarkIsUtf8WhenValidOtherwiseGbk) {
    struct Case {
        std::string_view bytes, text;
    } cases[] = {
        {"\xE4\xB8\xAD\xE6\x96\x87\r\n", "中文"},     // UTF-8
        {"\xD6\xD0\xCE\xC4\r\n", "中文"},             // GBK
        {"A\r\nB\r\n", "A\r\nB"},                     // ASCII is both
        {"\xC3\xA9\r\n", "é"},                        // 茅 in GBK, but valid UTF-8
        {"\xEF\xBB\xBF\xD6\xD0\r\n", "<unreadable>"}, // a mark says UTF-8
        {"\x80\xAA\xA1\r\n", "€\uE000"},              // GBK with Windows' own cells
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(decodeTailFile(c.bytes, kUtf8, reason).value_or("<unreadable>"), c.text)
            << visible(c.bytes);
    }
}

TEST(Utf8SystemTailFile, BytesThatAreNeitherAreRefusedNamingBoth) {
    for (std::string_view bytes : {"\xFF\r\n", "\xD6\xD0\xD6", "\xE4\xB8\xFF"}) {
        std::string reason;
        EXPECT_FALSE(decodeTailFile(bytes, kUtf8, reason)) << visible(bytes);
        EXPECT_NE(reason.find("UTF-8"), std::string::npos) << reason;
        EXPECT_NE(reason.find("GBK"), std::string::npos) << reason;
    }
}

// The load and save at the start and the close use the system's code page: the
// Windows build runs this under Wine with code page 936 and with 65001 (a
// Unicode-only locale), the Linux build with 936.
TEST(TailFilesOnThisSystem, GbkFileLoadsAndSaveWritesInTheSystemsForm) {
    const unsigned page = codepage::number();
    if (page != kGbk && page != kUtf8)
        GTEST_SKIP() << "the ANSI code page is " << page;
    struct NullHandler : WindowHandler {
    } handler;
    FakeWindowSystem windows;
    Window& form = windows.load(kForm1, handler);
    TempFolder folder;
    const std::string data = folder.utf8() + "/brisvan";
    std::filesystem::create_directory(folder.path / "brisvan");
    writeBytes(folder.path / "brisvan" / "xinglu1.txt", "\xD6\xD0\xCE\xC4\r\n");
    writeBytes(folder.path / "brisvan" / "xinglu2.txt", "\xC3\xA9\r\n");
    ASSERT_EQ(LoadTailFiles(form, data), std::nullopt);
    EXPECT_EQ(form.text("Text1"), "中文");
    // Valid UTF-8 without a mark is UTF-8 on a UTF-8 system, GBK elsewhere.
    EXPECT_EQ(form.text("Text2"), page == kUtf8 ? "é" : "茅");
    ASSERT_TRUE(SaveTailFiles(form, data).empty());
    EXPECT_EQ(readBytes(folder.path / "brisvan" / "xinglu1.txt"),
              page == kUtf8 ? "\xEF\xBB\xBF中文\r\n" : "\xD6\xD0\xCE\xC4\r\n");
}

// What a save writes, the next start reads: a text whose file would be larger than
// the load reads is not written, its old file stays and the save names it.
TEST(TailFilesOnThisSystem, ASaveNeverWritesAFileTheNextStartRefuses) {
    const unsigned page = codepage::number();
    if (page != kGbk && page != kUtf8)
        GTEST_SKIP() << "the ANSI code page is " << page;
    const std::size_t cap = kMaxTailFileBytes;
    const std::size_t added = page == kUtf8 ? 5 : 2; // a mark, and CR LF
    struct NullHandler : WindowHandler {
    } handler;
    FakeWindowSystem windows;
    Window& form = windows.load(kForm1, handler);
    TempFolder folder;
    const std::string data = folder.utf8() + "/brisvan";
    const auto file1 = folder.path / "brisvan" / "xinglu1.txt";
    const std::string old = encodeTailFile("旧的尾巴", page);
    struct Case {
        const char* name;
        std::string file; // laid down and loaded; then the text below, if any, replaces it
        std::string text;
        bool saved;
    } cases[] = {
        {"lines ended by LF alone, the file as large as the load reads", old,
         repeatedLines("a line\n", cap - added), true},
        {"the same, a byte larger", old, repeatedLines("a line\n", cap - added + 1), false},
        // Half as many characters as the file would have bytes.
        {"letters GBK lacks, which go as UTF-8", old, repeatedLines("ßøæ\r\n", cap - 4), false},
        // The load makes each lone CR a CR LF: the file it read would grow.
        {"a file of lone CRs the load reads", repeatedLines("a line\r", cap - 16), "", false},
    };
    for (auto& c : cases) {
        std::filesystem::create_directories(folder.path / "brisvan");
        writeBytes(file1, c.file);
        ASSERT_EQ(LoadTailFiles(form, data), std::nullopt) << c.name;
        if (!c.text.empty())
            form.setText("Text1", c.text);
        const std::string text = form.text("Text1");
        const std::vector<FileProblem> problems = SaveTailFiles(form, data);
        if (c.saved) {
            EXPECT_TRUE(problems.empty()) << c.name;
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.name;
            EXPECT_EQ(problems[0].path, data + "/xinglu1.txt");
            EXPECT_NE(problems[0].reason.find("下次启动时将无法读取"), std::string::npos)
                << problems[0].reason;
            EXPECT_TRUE(readBytes(file1) == c.file) << c.name << ": the old file stays";
        }
        // The next start reads what is there: the text saved, or the old file.
        form.setText("Text1", "");
        ASSERT_EQ(LoadTailFiles(form, data), std::nullopt) << c.name;
        if (c.saved) {
            EXPECT_TRUE(form.text("Text1") == text) << c.name; // not EXPECT_EQ: huge texts
        }
    }
}

TEST(TailFileBadInput, FileOverTheSizeLimitIsNotRead) {
    TempFolder folder;
    writeBytes(folder.path / "big.txt", std::string(1000, 'a'));
    const std::string path = folder.utf8() + "/big.txt";
    const FileRead over = readFile(path, 999);
    EXPECT_EQ(over.status, FileRead::Status::Failed);
    EXPECT_NE(over.reason.find("太大"), std::string::npos) << over.reason;
    EXPECT_TRUE(over.bytes.empty());
    EXPECT_EQ(readFile(path, 1000).bytes.size(), 1000u);
}

// What is saved reads back, for texts made at random of the pieces users type: line
// ends (a CR only before an LF, as a text box keeps it), Chinese, symbols outside
// the code page, characters of the private-use area, tabs and blanks.
TEST(TailFileRoundTrip, RandomTextsReadBackAfterASave) {
    constexpr std::string_view kPieces[] = {"a",  "Z",  " ", "\t", "\r\n",   "\n",
                                            "中", "文", "😀", "€",  "\uE000", "\uF8F5"};
    unsigned x = 12345;
    const auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (unsigned n = next() % 40; n > 0; --n)
            text += kPieces[next() % std::size(kPieces)];
        for (unsigned page : {kGbk, kUtf8})
            EXPECT_EQ(visible(load(encodeTailFile(text, page), page)), visible(text)) << page;
    }
}

} // namespace
} // namespace tail
