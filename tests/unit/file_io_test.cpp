#include "platform/os/file_io.h"
#include "platform/os/process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tail {
namespace {

TEST(TemporaryFiles, EachAttemptOfEachProcessHasItsOwnName) {
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.insert(temporaryPathFor("/data/xinglu1.txt"));
    EXPECT_EQ(names.size(), 3u);
    for (const auto& name : names) {
        EXPECT_TRUE(name.starts_with("/data/xinglu1.txt.")) << name;
        EXPECT_NE(name.find(std::to_string(processId())), std::string::npos) << name;
        EXPECT_TRUE(name.ends_with(".tmp")) << name;
    }
}

TEST(TemporaryFiles, ARunningWritersTemporaryFileIsNeitherReadNorTouched) {
    // What a running writer, saving at the same moment, has half written: this
    // process stands in for it, with an attempt number of its own.
    TempFolder folder;
    const auto file = folder.path / "xinglu1.txt";
    const std::string theirs =
        TempFolder::utf8(file) + "." + std::to_string(processId()) + "-999999.tmp";
    writeBytes(pathFromUtf8(theirs), "half written by another copy");
    writeBytes(folder.path / "xinglu1.txt.tmp", "left by an older version");

    EXPECT_EQ(replaceFile(TempFolder::utf8(file), "mine\r\n"), std::nullopt);
    EXPECT_EQ(readBytes(file), "mine\r\n");
    EXPECT_EQ(readBytes(pathFromUtf8(theirs)), "half written by another copy");
    EXPECT_EQ(readBytes(folder.path / "xinglu1.txt.tmp"), "left by an older version");
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder.path))
        ++files;
    EXPECT_EQ(files, 3u) << "none of its own temporary files is left";
}

TEST(TemporaryFiles, ASaveRemovesWhatWritersKilledMidSaveLeft) {
    TempFolder folder;
    const auto file = folder.path / "xinglu1.txt";
    // No process has an id this high on either system.
    const std::string dead = TempFolder::utf8(file) + ".4000000001-3.tmp";
    const std::vector<std::string> kept{
        TempFolder::utf8(file) + ".notes.tmp",                               // not one of ours
        TempFolder::utf8(file) + ".4000000001-.tmp",                         // no attempt number
        TempFolder::utf8(folder.path / "xinglu2.txt") + ".4000000001-1.tmp", // another file's
    };
    writeBytes(pathFromUtf8(dead), "half written");
    for (const auto& k : kept)
        writeBytes(pathFromUtf8(k), "kept");
    EXPECT_EQ(replaceFile(TempFolder::utf8(file), "mine\r\n"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(dead)));
    for (const auto& k : kept)
        EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(k))) << k;
    EXPECT_FALSE(processRunning(4000000001ul));
    EXPECT_TRUE(processRunning(processId()));
}

TEST(TemporaryFiles, AFailedFillLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string file = TempFolder::utf8(folder.path / "brisvan.ini");
    std::string used;
    const auto reason =
        replaceFile(file, [&](const std::string& temp) -> std::optional<std::string> {
            used = temp;
            writeBytes(pathFromUtf8(temp), "partial");
            return std::string("写入出错");
        });
    EXPECT_EQ(reason, "写入出错");
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(used)));
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(file)));
}

} // namespace
} // namespace tail
