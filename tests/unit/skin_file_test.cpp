// The skin file reader: what a skin file sets, and what it skips without harm.
#include "skin/skin_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tail::skin {
namespace {

constexpr Colour kBlueGrey{0xdc, 0xe6, 0xf0};

// Leaves the other fields as a fresh Skin has them, so comparing with it also shows that parse set
// nothing more.
Skin withBackground(Colour c) {
    Skin s;
    s.windowBackground = c;
    return s;
}

// One row for parse. bytes is a std::string and not a char pointer so that it can carry NUL bytes,
// and an empty name takes the first skin in the file.
struct ReadCase {
    const char* what;
    std::string bytes;
    std::string name;
    Skin expected;
};

// What the "every key" row must give. The channels from 1 to 18 are all different, so two keys or
// two channels swapped in the reader would show.
Skin full() {
    Skin s;
    s.windowBackground = Colour{1, 2, 3};
    s.windowText = Colour{4, 5, 6};
    s.buttonFace = Colour{7, 8, 9};
    s.buttonText = Colour{10, 11, 12};
    s.textBoxBackground = Colour{13, 14, 15};
    s.textBoxText = Colour{16, 17, 18};
    // Each digit of the short form is doubled: F gives 0xff, 0 gives 0 and A gives 0xaa.
    s.labelText = Colour{0xff, 0, 0xaa}; // "#F0A"
    s.fontFamilies = {"Microsoft YaHei", "新宋体", "Noto Sans CJK SC"};
    s.fontPoints = 10.5;
    return s;
}

Skin fonts(std::vector<std::string> families, std::optional<double> points = std::nullopt) {
    Skin s;
    s.fontFamilies = std::move(families);
    s.fontPoints = points;
    return s;
}

// Black under dark and white under light, so the result tells which section was read.
const std::string kSections = "[dark]\nwindow.background = #000000\n"
                              "[light]\nwindow.background = #ffffff\n";

class SkinReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(SkinReadTest, Reads) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(parse(c.bytes, c.name), c.expected) << c.what;
}

// Rows that put a good line beside bad ones check that reading goes on past the bad. The literal
// is broken after \x01 because the hex escape would otherwise take the B as a further digit. In
// the file limit row kMaxFileBytes - 1 line ends come first, so only the w of the key lies inside
// the limit. The NUL row passes lengths, since a plain literal would end at its first NUL: 17 + 1
// + 7 characters, the NUL and the line end make 27.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinReadTest,
    testing::Values(
        ReadCase{"every key",
                 "window.background = #010203\nwindow.text=#040506\n"
                 "button.face=#070809\nbutton.text = #0A0B0C\n"
                 "textbox.background=#0d0e0f\ntextbox.text=#101112\n"
                 "label.text = #F0A\n"
                 "font.families = Microsoft YaHei, \"新宋体\" ,Noto Sans CJK SC\n"
                 "font.size = 10.5\n",
                 "", full()},
        ReadCase{"comments and blank lines",
                 "# a skin\n; old style\n\n   \n"
                 "  window.background\t=\t#DCE6F0  \n",
                 "", withBackground(kBlueGrey)},
        ReadCase{"byte-order mark and CR LF", "\xEF\xBB\xBFwindow.background = #dce6f0\r\n", "",
                 withBackground(kBlueGrey)},
        ReadCase{"keys in any case", "Window.Background = #DCE6F0", "", withBackground(kBlueGrey)},
        ReadCase{"the last of a repeated key",
                 "window.background=#000000\n"
                 "window.background=#dce6f0\n",
                 "", withBackground(kBlueGrey)},
        ReadCase{"bad colours keep the good one",
                 "window.background=#dce6f0\nwindow.background=red\n"
                 "window.background=#dce6f\nwindow.background=#dce6f0f\n"
                 "window.background=#gce6f0\nwindow.background=dce6f0\n"
                 "window.background=\nwindow.background=# dce6f0\n",
                 "", withBackground(kBlueGrey)},
        ReadCase{"unknown keys and lines without =",
                 "window.colour=#ffffff\nwindow.background #ffffff\n[broken\n"
                 "=#ffffff\nwindow.background=#dce6f0\n",
                 "", withBackground(kBlueGrey)},
        ReadCase{"font sizes", "font.size = 9\n", "", fonts({}, 9.0)},
        ReadCase{"bad font sizes",
                 "font.size=0\nfont.size=73\nfont.size=9pt\nfont.size=-9\n"
                 "font.size=9.\nfont.size=.5\nfont.size=1,5\n"
                 "font.size=99999999999999999999\n",
                 "", Skin{}},
        ReadCase{"font families: bad names left out",
                 "font.families = , \"\", A\x01"
                 "B, \xff\xfe, \"Noto Sans CJK SC\", " +
                     std::string(kMaxFamilyBytes + 1, 'x') + "\n",
                 "", fonts({"Noto Sans CJK SC"})},
        ReadCase{"font families: none usable keeps the earlier list",
                 "font.families = Noto Sans\nfont.families = , ,\n", "", fonts({"Noto Sans"})},
        ReadCase{"font families: at most eight", "font.families = a,b,c,d,e,f,g,h,i,j\n", "",
                 fonts({"a", "b", "c", "d", "e", "f", "g", "h"})},
        ReadCase{"the first section when nothing comes before it", kSections, "",
                 withBackground({0, 0, 0})},
        ReadCase{"a section by name", kSections, "light", withBackground({255, 255, 255})},
        ReadCase{"a name not in the file", kSections, "blue", Skin{}},
        ReadCase{"lines before any section are the first skin",
                 "window.background=#dce6f0\n" + kSections, "", withBackground(kBlueGrey)},
        ReadCase{"empty", "", "", Skin{}},
        ReadCase{"a line past the line limit",
                 "window.background = #dce6f0" + std::string(kMaxLineBytes, ' ') +
                     "\nwindow.text=#dce6f0\n",
                 "",
                 [] {
                     // The first line is 27 characters and then kMaxLineBytes spaces. It is
                     // dropped whole, though trimmed it would be a good line, and the next one is
                     // still read.
                     Skin s;
                     s.windowText = kBlueGrey;
                     return s;
                 }()},
        ReadCase{"a key past the file limit",
                 std::string(kMaxFileBytes - 1, '\n') + "window.background=#dce6f0\n", "", Skin{}},
        ReadCase{"NUL bytes inside a line",
                 std::string("window.background=#dce6f0\0\n", 27) +
                     std::string("window.text\0=#dce6f0\n", 21),
                 "", Skin{}}));

TEST(SkinReadTest, BinaryInputGivesABoundedSkin) {
    // Every byte value, over and over, with line ends here and there.
    std::string bytes;
    // The i / 7 term shifts the sequence by one every seventh byte; i * 131 alone would repeat
    // every 256. Running to four times the file limit tries the cut at that limit too.
    for (int i = 0; bytes.size() < 4 * kMaxFileBytes; ++i)
        bytes += static_cast<char>((i * 131 + i / 7) & 0xff);
    const Skin skin = parse(bytes);
    EXPECT_LE(skin.fontFamilies.size(), kMaxFontFamilies);
    for (const auto& f : skin.fontFamilies)
        EXPECT_LE(f.size(), kMaxFamilyBytes);
}

// The file is 28 bytes and then twice the limit in # signs. The read stops at exactly
// kMaxFileBytes instead of failing, and the cut falls inside a comment line, so the background
// still counts.
TEST(SkinFileTest, ReadsTheFileUpToTheLimit) {
    TempFolder folder;
    const auto file = folder.path / "SkinH.she";
    writeBytes(file, "window.background = #dce6f0\n" + std::string(2 * kMaxFileBytes, '#'));
    const auto bytes = readSkinFile(TempFolder::utf8(file).c_str());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), kMaxFileBytes);
    EXPECT_EQ(loadSkin(TempFolder::utf8(file).c_str()), withBackground(kBlueGrey));
}

TEST(SkinFileTest, AnUnreadableFileIsNoChange) {
    TempFolder folder;
    // An empty path, a file that isn't there and a folder: readSkinFile gives no value for them,
    // and loadSkin turns that into an empty Skin.
    for (const std::string& path : {std::string(), TempFolder::utf8(folder.path / "missing.she"),
                                    TempFolder::utf8(folder.path)}) {
        EXPECT_FALSE(readSkinFile(path.c_str())) << path;
        EXPECT_TRUE(loadSkin(path.c_str()).empty()) << path;
    }
    EXPECT_TRUE(loadSkin(nullptr).empty());
}

TEST(SkinFileTest, TheDefaultSkinSetsEveryKey) {
    const Skin skin = loadSkin(TAIL_DEFAULT_SKIN);
    // fontFamilies is a list and is checked on its own below. A key added to Skin has to be added
    // to this chain by hand.
    EXPECT_TRUE(skin.windowBackground && skin.windowText && skin.buttonFace && skin.buttonText &&
                skin.textBoxBackground && skin.textBoxText && skin.labelText && skin.fontPoints);
    EXPECT_EQ(skin.fontFamilies.back(), "Noto Sans CJK SC");
    // Visibly not the desktop's grey.
    EXPECT_NE(skin.windowBackground, (Colour{0xf0, 0xf0, 0xf0}));
}

} // namespace
} // namespace tail::skin
