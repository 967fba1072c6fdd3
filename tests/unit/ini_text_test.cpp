#include "platform/os/ini_profile.h"
#include "platform/os/ini_text.h"
#include "platform/os/ini_unicode.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

std::string get(std::string_view ini, std::string_view section, std::string_view key,
                std::size_t size = 255) {
    std::string buffer(size, '\x7F');
    const std::size_t n = iniGetString(ini, section, key, "", buffer.data(), size);
    if (size > 0) {
        EXPECT_EQ(buffer[n], '\0') << "NUL after the value";
    }
    return buffer.substr(0, n);
}

TEST(IniRead, ValuesAsTheProfileFunctionsGiveThem) {
    struct Case {
        std::string_view ini, section, key, value;
    } cases[] = {
        {"[peizhi]\r\nCheck1=1\r\n", "peizhi", "Check1", "1"},
        {"[peizhi]\nCheck1=1\n", "peizhi", "Check1", "1"},                    // LF line ends
        {"[peizhi]\r\nCheck1=1", "peizhi", "Check1", "1"},                    // no last line end
        {"[PeiZhi]\r\ncheck1=1\r\n", "peizhi", "CHECK1", "1"},                // names in any case
        {"  [peizhi]  \r\n\t Check1 \t=  1 \t\r\n", "peizhi", "Check1", "1"}, // blanks
        {"[peizhi]\r\nCheck1=\"1 \"\r\n", "peizhi", "Check1", "1 "},          // quotes
        {"[peizhi]\r\nCheck1='a b'\r\n", "peizhi", "Check1", "a b"},
        {"[peizhi]\r\nCheck1=\"a'\r\n", "peizhi", "Check1", "\"a'"}, // quotes must match
        {"[peizhi]\r\nCheck1=\"\r\n", "peizhi", "Check1", "\""},
        {"[peizhi]\r\nCheck1=\"\"\r\n", "peizhi", "Check1", ""},
        {"[peizhi]\r\nCheck1=a=b\r\n", "peizhi", "Check1", "a=b"}, // the first = splits
        {"[peizhi]\r\nCheck1=\r\n", "peizhi", "Check1", ""},
        {"[peizhi]\r\nCheck1\r\n", "peizhi", "Check1", ""},                      // no = : no value
        {"[peizhi]\r\nCheck1=1\r\nCheck1=2\r\n", "peizhi", "Check1", "1"},       // first key wins
        {"[a]\r\nCheck1=1\r\n[peizhi]\r\nCheck2=2\r\n", "peizhi", "Check1", ""}, // other section
        {"Check1=1\r\n[peizhi]\r\n", "peizhi", "Check1", ""}, // before any section
        {"; note\r\n[peizhi]\r\n; Check1=9\r\nCheck1=1\r\n", "peizhi", "Check1", "1"},
        {"[peizhi]\r\nCheck1=中文\r\n", "peizhi", "Check1", "中文"}, // bytes as they are
        {"\xEF\xBB\xBF[peizhi]\r\nCheck1=1\r\n", "peizhi", "Check1", "1"},
        {"", "peizhi", "Check1", ""},
        {"[peizhi\r\nCheck1=1\r\n", "peizhi", "Check1", ""}, // no closing bracket
        {"[ peizhi ] note\r\nCheck1=1\r\n", "peizhi", "Check1", "1"},
        {"[a]b]\r\nk=1\r\n", "a]b", "k", "1"},             // the last ] closes
        {"[peizhi]\rCheck1=1\r", "peizhi", "Check1", "1"}, // lone CRs end lines
        {"[s]\r\nk=\x1A"
         "1\v\f\r\n",
         "s", "k", "1"}, // Ctrl+Z, VT, FF are blanks
        {"[s]\r\nk=\xA1\xA1"
         "1\r\n",
         "s", "k",
         "\xA1\xA1"
         "1"},                            // the wide blank is not
        {"k=0\r\n[s]\r\n", "", "k", "0"}, // the section without a name
        {std::string_view("[s]\r\nk=1\0x\r\nj=2\r\n", 16), "s", "k", "1"}, // NUL ends
        {std::string_view("[s]\r\nk=1\0x\r\nj=2\r\n", 16), "s", "j", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get(c.ini, c.section, c.key), c.value) << c.ini;
}

TEST(IniRead, ValueIsCutToTheBufferLessOne) {
    const std::string value(300, 'v');
    const std::string ini = "[peizhi]\r\nurl=" + value + "\r\n";
    EXPECT_EQ(get(ini, "peizhi", "url"), value.substr(0, 254));
    EXPECT_EQ(get(ini, "peizhi", "url", 255).size(), 254u);
    EXPECT_EQ(get(ini, "peizhi", "url", 1), "");
    EXPECT_EQ(get("[s]\r\nk=\"abc\"\r\n", "s", "k", 3), "ab");
    char untouched = 'x';
    EXPECT_EQ(iniGetString(ini, "peizhi", "url", "", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(IniRead, CutLeavesOutADoubleByteCharacterThatDoesNotFit) {
    // "a" and 中 (D6 D0) twice in a buffer of 4: "a" and one 中 fit, the count is 3.
    char fits[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(iniGetString("[s]\r\nk=a\xD6\xD0\xD6\xD0\r\n", "s", "k", "", fits, 4), 3u);
    EXPECT_EQ(std::string_view(fits, 5), std::string_view("a\xD6\xD0\0x", 5));
    // Only one 中 fits in 3 bytes; the third byte is not written.
    char gap[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(iniGetString("[s]\r\nk=\xD6\xD0\xD6\xD0\r\n", "s", "k", "", gap, 4), 3u);
    EXPECT_EQ(std::string_view(gap, 5), std::string_view("\xD6\xD0x\0x", 5));
}

TEST(IniRead, DefaultWithoutTrailingBlanks) {
    char buffer[16];
    EXPECT_EQ(iniGetString("", "s", "k", "dflt  ", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "dflt");
}

TEST(IniWrite, ReplacesOneValueAndKeepsEveryOtherByte) {
    struct Case {
        std::string_view ini, section, key, value, result;
    } cases[] = {
        {"", "peizhi", "Check1", "1", "[peizhi]\r\nCheck1=1\r\n"},
        {"[peizhi]\r\nCheck1=1\r\n", "peizhi", "Check2", "0",
         "[peizhi]\r\nCheck1=1\r\nCheck2=0\r\n"},
        {"; mine\r\n\r\n[PEIZHI]\r\n  check1 = 0 \r\nCheck2=0\r\n\r\n[other]\r\nx = y\r\n",
         "peizhi", "Check1", "1",
         "; mine\r\n\r\n[PEIZHI]\r\ncheck1=1\r\nCheck2=0\r\n\r\n[other]\r\nx = y\r\n"},
        // A new key goes after the section's last line, before its trailing blanks.
        {"[peizhi]\r\nCheck1=1\r\n\r\n[web]\r\nhomepage=https://a/\r\n", "peizhi", "Check3", "1",
         "[peizhi]\r\nCheck1=1\r\nCheck3=1\r\n\r\n[web]\r\nhomepage=https://a/\r\n"},
        // A new section goes at the end, after a line end the file lacked.
        {"[web]\r\nhomepage=https://a/", "peizhi", "Check1", "0",
         "[web]\r\nhomepage=https://a/\r\n[peizhi]\r\nCheck1=0\r\n"},
        // LF line ends of other lines stay; the key keeps its own line end.
        {"[peizhi]\nCheck1=0\nCheck2=0\n", "peizhi", "Check1", "1",
         "[peizhi]\nCheck1=1\nCheck2=0\n"},
        {"[peizhi]\r\nCheck1", "peizhi", "Check1", "1", "[peizhi]\r\nCheck1=1"},
        {"[peizhi]\r\nCheck1=0\r\nCheck1=0\r\n", "peizhi", "Check1", "1",
         "[peizhi]\r\nCheck1=1\r\nCheck1=0\r\n"},
        // Leading blanks of a value are not written.
        {"", "s", "k", "  v ", "[s]\r\nk=v \r\n"},
        // A mark stays as it was and is not taken for part of a line.
        {"\xEF\xBB\xBF[s]\r\nk=0\r\n", "s", "k", "1", "\xEF\xBB\xBF[s]\r\nk=1\r\n"},
        // Lone CR line ends are line ends: the key goes after the line, not inside it.
        {"[s]\rk=0\r", "s", "j", "1", "[s]\rk=0\rj=1\r\n"},
        {"[s]\rk=0\r[t]\r", "s", "k", "1", "[s]\rk=1\r[t]\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iniSetString(c.ini, c.section, c.key, c.value), c.result) << c.ini;
}

TEST(IniWrite, WhatIsWrittenReadsBack) {
    std::string ini = "[other]\r\nCheck1=x\r\n[peizhi]\r\nCheck1=\"q\"\r\n";
    for (std::string_view value : {"1", "0", "中文", "a = b", ""}) {
        ini = iniSetString(ini, "peizhi", "Check1", value);
        EXPECT_EQ(get(ini, "peizhi", "Check1"), value);
        EXPECT_EQ(get(ini, "other", "Check1"), "x");
    }
}

std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

TEST(IniUnicodeFile, Utf16TextComesBackByteForByte) {
    for (bool bigEndian : {false, true}) {
        // A surrogate pair, and lone surrogates that no UTF-8 text can hold as such.
        const std::string file = utf16(u"[s]\r\nk=\u4E2D\U0001F600\r\nx=\xDC00!\xD800", bigEndian);
        const IniEncoding encoding = bigEndian ? IniEncoding::Utf16Be : IniEncoding::Utf16Le;
        EXPECT_EQ(iniEncodingOf(file), encoding);
        const std::string text = iniTextOf(file, encoding);
        EXPECT_TRUE(text.starts_with("[s]\r\nk=中😀\r\nx=")) << text;
        EXPECT_EQ(iniFileOf(text, encoding), file);
        // An odd last byte is no text.
        EXPECT_EQ(iniTextOf(file + "A", encoding), text);
    }
    EXPECT_EQ(iniEncodingOf("\xEF\xBB\xBF[s]"), IniEncoding::Utf8);
    EXPECT_EQ(iniEncodingOf("[s]\r\n"), IniEncoding::CodePage);
    EXPECT_EQ(iniEncodingOf("\xFF"), IniEncoding::CodePage);
}

// The Linux profile functions on a Unicode file: values in code page 936, new
// lines in the file's own encoding.
TEST(IniUnicodeFile, ReadsAndWritesInTheFilesEncoding) {
    TempFolder folder;
    const std::string path = folder.utf8() + "/u.ini";
    auto read = [&](const char* section, const char* key, std::size_t size = 255) {
        std::string buffer(size, '\x7F');
        buffer.resize(portableGetProfileString(section, key, "", buffer.data(), size, path));
        return buffer;
    };
    for (bool bigEndian : {false, true}) {
        writeBytes(folder.path / "u.ini",
                   utf16(u"[s]\r\nk=\u4E2D\u6587\r\ne=a\U0001F600\uD55C\r\n", bigEndian));
        EXPECT_EQ(read("s", "k"), "\xD6\xD0\xCE\xC4");
        EXPECT_EQ(read("s", "e"), "a???") << "a stand-in for each UTF-16 unit GBK lacks";
        // Cut to whole characters of the code page, the count that of a full buffer.
        EXPECT_EQ(read("s", "k", 4), "\xD6\xD0\x7F");
        EXPECT_TRUE(portableWriteProfileString("s", "k", "1", path));
        EXPECT_TRUE(portableWriteProfileString("\xC5\xE4", "\xBC\xFC", "\xD6\xB5", path));
        EXPECT_EQ(readBytes(folder.path / "u.ini"),
                  utf16(u"[s]\r\nk=1\r\ne=a\U0001F600\uD55C\r\n[\u914D]\r\n\u952E=\u503C\r\n",
                        bigEndian));
        EXPECT_EQ(read("\xC5\xE4", "\xBC\xFC"), "\xD6\xB5");
        // What code page 936 cannot say is not written into such a file.
        EXPECT_FALSE(portableWriteProfileString("s", "k", "\xFF", path));
    }
    writeBytes(folder.path / "u.ini", "\xEF\xBB\xBF[s]\r\nk=中\r\n");
    EXPECT_EQ(read("s", "k"), "\xD6\xD0");
    EXPECT_TRUE(portableWriteProfileString("s", "j", "\xCE\xC4", path));
    EXPECT_EQ(readBytes(folder.path / "u.ini"), "\xEF\xBB\xBF[s]\r\nk=中\r\nj=文\r\n");
}

} // namespace
} // namespace tail
