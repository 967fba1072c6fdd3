/*
 * Checks how three check boxes of a form travel to and from an ini file, and how the text of a
 * value is judged as a number. The number tests need no file; the others share a fixture with its
 * own temporary folder and a form on a fake window system. They set box values, call SaveOptions
 * or LoadOptions, then compare the boxes, the returned texts or the exact bytes on disk. ReadIni
 * and the profile writer are also called directly, to pin down cutting, code page and new-file
 * behaviour.
 */
#include "forms/form1_def.h"
#include "platform/fake/fake_window_system.h"
#include "platform/os/codepage.h"
#include "platform/os/profile.h"
#include "store/options.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

TEST(OptionNumber, ReadsAsTheProfileTextSays) {
    using R = NumberReading;
    // The whole text must be one plain decimal: blanks around it, a single sign and a bare point
    // beside digits pass, while exponents, hex, inner blanks and full-width digits do not.
    // "1.0000000000000000001" would round to exactly 1 as a double, so the reading has to go by
    // the digits.
    struct Case {
        std::string_view text;
        R reading;
    } cases[] = {
        {"1", R::One},          {" 1", R::One},         {"1 ", R::One},
        {"\t1\t", R::One},      {"01", R::One},         {"+1", R::One},
        {"1.0", R::One},        {"1.", R::One},         {"0001.000", R::One},
        {"0", R::Zero},         {"-0", R::Zero},        {"0.0", R::Zero},
        {".0", R::Zero},        {"000", R::Zero},       {"+0.", R::Zero},
        {"2", R::OtherNumber},  {"-1", R::OtherNumber}, {"1.5", R::OtherNumber},
        {"10", R::OtherNumber}, {".5", R::OtherNumber}, {"1.0000000000000000001", R::OtherNumber},
        {"", R::NotANumber},    {" ", R::NotANumber},   {"yes", R::NotANumber},
        {"1a", R::NotANumber},  {"1 1", R::NotANumber}, {"1e0", R::NotANumber},
        {"0x1", R::NotANumber}, {".", R::NotANumber},   {"+", R::NotANumber},
        {"--1", R::NotANumber}, {"１", R::NotANumber},  {"1,0", R::NotANumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readNumber(c.text), c.reading) << '"' << c.text << '"';
}

struct NullHandler : WindowHandler {};

// Members are built in the order declared, and later ones use earlier ones: ini needs folder, and
// form needs windows and handler. Keep that order when adding members.
class OptionsFileTest : public ::testing::Test {
  protected:
    TempFolder folder;
    // Only the path is made here, not the file, so a test that writes nothing starts without one.
    std::string ini = folder.utf8() + "/brisvan.ini";
    FakeWindowSystem windows;
    NullHandler handler;
    Window& form = windows.load(kForm1, handler);
};

TEST_F(OptionsFileTest, LoadTicksForOneUnticksForZeroAndNoNumberKeepsOthers) {
    // The blank before the 1 is dropped on reading, so the first text comes back as "1". The boxes
    // are all ticked first, so that an untick shows.
    writeBytes(folder.path / "brisvan.ini", "[peizhi]\r\nCheck1= 1\r\nCheck2=yes\r\nCheck3=2\r\n");
    for (const char* check : {"Check1", "Check2", "Check3"})
        form.setValue(check, 1);
    const auto read = LoadOptions(form, ini);
    EXPECT_EQ(read, (std::array<std::string, 3>{"1", "yes", "2"}));
    EXPECT_EQ(form.value("Check1"), 1);
    EXPECT_EQ(form.value("Check2"), 0);
    EXPECT_EQ(form.value("Check3"), 1) << "a number other than 0 and 1 leaves the box";
}

TEST_F(OptionsFileTest, LoadWithoutAFileUnticksAll) {
    form.setValue("Check2", 1);
    EXPECT_EQ(LoadOptions(form, ini), (std::array<std::string, 3>{}));
    EXPECT_EQ(form.value("Check2"), 0);
}

TEST_F(OptionsFileTest, SaveCreatesTheFileInItsFormat) {
    form.setValue("Check1", 1);
    // Only a value of 1 is saved as 1: the 2 here becomes Check3=0, as does a box that was never
    // set.
    form.setValue("Check3", 2); // greyed
    EXPECT_EQ(SaveOptions(form, ini), std::nullopt);
    EXPECT_EQ(readBytes(folder.path / "brisvan.ini"),
              "[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=0\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file left";
}

TEST_F(OptionsFileTest, SaveChangesTheThreeKeysAndNothingElse) {
    // The section has Check2 but lacks Check1 and Check3, so one save must both replace a key and
    // add keys. Check2 goes from 1 to 0 because its box is not ticked.
    writeBytes(folder.path / "brisvan.ini",
               "[web]\r\nhomepage=https://example.org/\r\n[peizhi]\r\nCheck2=1\r\nmine=x\r\n");
    form.setValue("Check1", 1);
    EXPECT_EQ(SaveOptions(form, ini), std::nullopt);
    EXPECT_EQ(ReadIni("web", "homepage", ini), "https://example.org/");
    EXPECT_EQ(ReadIni("peizhi", "mine", ini), "x");
    EXPECT_EQ(ReadIni("peizhi", "Check1", ini), "1");
    EXPECT_EQ(ReadIni("peizhi", "Check2", ini), "0");
    EXPECT_EQ(ReadIni("peizhi", "Check3", ini), "0");
}

TEST_F(OptionsFileTest, ReadOnlyFileIsNotChangedAndSaysWhy) {
    const std::string before = "[peizhi]\r\nCheck1=0\r\n";
    writeBytes(folder.path / "brisvan.ini", before);
    std::filesystem::permissions(folder.path / "brisvan.ini",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    form.setValue("Check1", 1);
    const auto reason = SaveOptions(form, ini);
    // Stops the test here if no reason came back, since the next line dereferences it.
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("只读"), std::string::npos) << *reason;
    EXPECT_EQ(readBytes(folder.path / "brisvan.ini"), before);
}

// ReadIni goes through the desktop's profile functions: Windows' own in the
// Windows build.
TEST_F(OptionsFileTest, ReadIniGivesTheValueCutTo254Bytes) {
    const std::string longValue(300, 'a');
    writeBytes(folder.path / "brisvan.ini",
               "[peizhi]\r\n Check1 = \"1\" \r\nlong=" + longValue + "\r\n");
    EXPECT_EQ(ReadIni("peizhi", "Check1", ini), "1");
    EXPECT_EQ(ReadIni("PEIZHI", "check1", ini), "1");
    EXPECT_EQ(ReadIni("peizhi", "long", ini), longValue.substr(0, 254));
    EXPECT_EQ(ReadIni("peizhi", "missing", ini), "");
    EXPECT_EQ(ReadIni("missing", "Check1", ini), "");
    EXPECT_EQ(ReadIni("peizhi", "Check1", folder.utf8() + "/none.ini"), "");
}

TEST_F(OptionsFileTest, ReadIniDropsADoubleByteCharacterCutInHalf) {
    if (codepage::number() != 936)
        GTEST_SKIP() << "the ANSI code page is not GBK";
    // "a" then 127 two-byte characters: the 254th byte is the first half of the last one.
    std::string gbk = "a";
    // The single byte shifts the pairs: without it, 254 bytes would be exactly 127 characters and
    // the cut would split none.
    std::string utf8 = "a";
    for (int i = 0; i < 127; ++i) {
        gbk += "\xD6\xD0";
        utf8 += "中";
    }
    writeBytes(folder.path / "brisvan.ini", "[s]\r\nk=" + gbk + "\r\n");
    // 126 whole characters remain, at three bytes each in UTF-8: 1 + 126 * 3 = 379 bytes from 253
    // bytes of GBK.
    EXPECT_EQ(ReadIni("s", "k", ini), utf8.substr(0, 1 + 126 * 3));
}

// Folders the code page cannot name and paths past 260 characters: Windows' A
// functions reach neither, and short names are missing on many volumes.
TEST_F(OptionsFileTest, SaveAndLoadInAFolderTheCodePageCannotNameOrALongPath) {
    const std::filesystem::path emoji = folder.path / u8"小尾巴 😀";
    // Deep enough that even 8.3 short names (12 characters a folder) run past 260.
    std::filesystem::path deep = emoji;
    // With separators, 25 long names add 650 characters, and short names would still add 25 * 13 =
    // 325.
    for (int i = 0; i < 25; ++i)
        deep /= "a-folder-with-a-long-name";
    for (const auto& place : {emoji, deep}) {
        SCOPED_TRACE(TempFolder::utf8(place));
        std::filesystem::create_directories(place);
        const std::string file = TempFolder::utf8(place / "brisvan.ini");
        form.setValue("Check1", 1);
        form.setValue("Check2", 0);
        form.setValue("Check3", 1);
        ASSERT_EQ(SaveOptions(form, file), std::nullopt);
        EXPECT_EQ(readBytes(place / "brisvan.ini"),
                  "[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=1\r\n");
        // A second save changes the file in place.
        form.setValue("Check2", 1);
        ASSERT_EQ(SaveOptions(form, file), std::nullopt);
        // Clears the boxes, so that the ticks found after loading can only come from the file.
        for (const char* check : {"Check1", "Check2", "Check3"})
            form.setValue(check, 0);
        EXPECT_EQ(LoadOptions(form, file), (std::array<std::string, 3>{"1", "1", "1"}));
        EXPECT_EQ(form.value("Check2"), 1);
    }
    // Folder by folder: the C runtime lists no folder past 260 characters.
    std::filesystem::remove(deep / "brisvan.ini");
    // Goes from the deepest folder up, because remove takes only an empty folder; that is also why
    // the ini file goes first. The loop ends before the emoji folder, which still holds its own
    // file.
    for (auto at = deep; at != emoji; at = at.parent_path())
        std::filesystem::remove(at);
}

// The first call creates the file and the second adds to it. Comparing all bytes would reveal a
// byte order mark at the start or a repeated section.
TEST_F(OptionsFileTest, ProfileWriteOfANewFileHasNoMark) {
    EXPECT_TRUE(profile::writeString("peizhi", "Check1", "1", ini));
    EXPECT_TRUE(profile::writeString("peizhi", "Check2", "0", ini));
    EXPECT_EQ(readBytes(folder.path / "brisvan.ini"), "[peizhi]\r\nCheck1=1\r\nCheck2=0\r\n");
}

} // namespace
} // namespace tail
