#include "make_link.h"
#include "platform/os/file_io.h"
#include "platform/os/file_links.h"
#include "platform/os/process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tail {
namespace {

// A name is the target's path, a dot, the process id, a hyphen and an attempt number, then .tmp.
// The id keeps two processes apart, and the number two saves of one process.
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

    // A save also clears away leftovers, and must pass over both of these: one carries the id of a
    // live process, the other no id at all.
    EXPECT_EQ(replaceFile(TempFolder::utf8(file), "mine\r\n"), std::nullopt);
    EXPECT_EQ(readBytes(file), "mine\r\n");
    EXPECT_EQ(readBytes(pathFromUtf8(theirs)), "half written by another copy");
    EXPECT_EQ(readBytes(folder.path / "xinglu1.txt.tmp"), "left by an older version");
    // The saved file and the two set up above make three.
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
    // Each name misses one part of the pattern, so a looser match would delete it.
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
    // The removal above rests on this id being dead. It is below 2 to the power 32, so it also
    // fits an unsigned long of 32 bits.
    EXPECT_FALSE(processRunning(4000000001ul));
    EXPECT_TRUE(processRunning(processId()));
}

TEST(WritableProbe, LeavesNothingBehindAndMakesNoFolder) {
    TempFolder folder;
    EXPECT_EQ(probeWritable(folder.utf8()), std::nullopt);
    const auto missing = folder.path / "xinglu-tail" / "brisvan";
    EXPECT_EQ(probeWritable(TempFolder::utf8(missing)), std::nullopt) << "its parent is writable";
    EXPECT_TRUE(std::filesystem::is_empty(folder.path)) << "no probe, no folder made";
}

TEST(TemporaryFiles, AFailedFillLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string file = TempFolder::utf8(folder.path / "brisvan.ini");
    std::string used;
    const auto reason =
        replaceFile(file, [&](const std::string& temp) -> std::optional<std::string> {
            // Kept for the check below, as only the fill is told the name.
            used = temp;
            writeBytes(pathFromUtf8(temp), "partial");
            // The partial file exists by now, so replaceFile itself has to remove it, and must
            // hand this reason on unchanged.
            return std::string("写入出错");
        });
    EXPECT_EQ(reason, "写入出错");
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(used)));
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(file)));
}

// A save through symbolic links. Files and links are made in the order given and
// the save is given the last link; a link's content starting with "@/" is
// absolute, in the test's folder.
struct LinkCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files; // a name ending in "/" is a folder
    std::vector<std::pair<const char*, const char*>> links; // the link, what it holds
    const char* holder;             // the file that must then hold the new bytes, or none
    const char* refusal;            // else the reason the save gives
    const char* readOnly = nullptr; // a file made read-only before the save
};

// Says that the links run in a circle, or are nested too deep, so that the file they end at cannot
// be found.
constexpr char kLoop[] = "链接绕成了圈（或一层套一层太多），找不到它最终指向的文件";

// A case sets either holder or refusal and leaves the other null. Folders for links have to be
// listed among the files, since only files get their parent folders made.
const LinkCase kLinkCases[] = {
    {"a link beside its target",
     {{"real.txt", "old"}},
     {{"xinglu1.txt", "real.txt"}},
     "real.txt",
     nullptr},
    {"an absolute link into another folder",
     {{"data/", ""}, {"synced/tail.txt", "old"}},
     {{"data/xinglu1.txt", "@/synced/tail.txt"}},
     "synced/tail.txt",
     nullptr},
    {"a chain, each link relative to its own folder",
     {{"data/", ""}, {"hop/", ""}, {"synced/tail.txt", "old"}},
     {{"hop/next.txt", "../synced/tail.txt"}, {"data/xinglu1.txt", "../hop/next.txt"}},
     "synced/tail.txt",
     nullptr},
    {"a link to a file not made yet",
     {{"data/", ""}, {"synced/", ""}},
     {{"data/xinglu1.txt", "../synced/tail.txt"}},
     "synced/tail.txt",
     nullptr},
    {"a link to itself", {}, {{"xinglu1.txt", "xinglu1.txt"}}, nullptr, kLoop},
    {"two links in a circle",
     {},
     {{"xinglu1.txt", "other.txt"}, {"other.txt", "xinglu1.txt"}},
     nullptr,
     kLoop},
    {"a read-only target",
     {{"real.txt", "old"}},
     {{"xinglu1.txt", "real.txt"}},
     nullptr,
     "文件是只读的",
     "real.txt"},
    {"a link to a folder",
     {{"synced/", ""}},
     {{"xinglu1.txt", "synced"}},
     nullptr,
     "这是一个文件夹，不是文件"},
};

// Every file's bytes (a link's: what it holds, marked), by path in the folder.
std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = TempFolder::utf8(entry.path().lexically_relative(folder));
        std::error_code error;
        // Asked first, because is_regular_file follows a link and would record the target's bytes
        // under the link's name.
        if (auto link = linkContent(entry.path(), error))
            all[name] = "link to " + TempFolder::utf8(*link);
        else if (entry.is_regular_file())
            all[name] = readBytes(entry.path());
        else
            all[name] = "folder";
    }
    return all;
}

TEST(SaveThroughLinks, TheLinkStaysAndItsTargetIsReplaced) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (const auto& [name, bytes] : c.files) {
            const auto file = folder.path / pathFromUtf8(name);
            // For "data/" the parent path is the folder data itself, so this line makes the listed
            // folders as well.
            std::filesystem::create_directories(file.parent_path());
            if (!std::string_view(name).ends_with("/"))
                writeBytes(file, bytes);
        }
        for (const auto& [link, content] : c.links) {
            const std::string held = content;
            const auto target = held.starts_with("@/") ? folder.path / pathFromUtf8(held.substr(2))
                                                       : pathFromUtf8(held);
            // The skip leaves the whole test, not just this case.
            if (const auto error = makeLink(folder.path / pathFromUtf8(link), target))
                GTEST_SKIP() << "this system makes no link here: " << error.message();
        }
        if (c.readOnly)
            std::filesystem::permissions(folder.path / c.readOnly,
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
        // Taken after the set-up and before the save, so that it differs from the end state only
        // by what the save did.
        auto expected = contents(folder.path);

        std::string temp;
        const auto reason =
            replaceFile(TempFolder::utf8(folder.path / pathFromUtf8(c.links.back().first)),
                        [&](const std::string& t) {
                            temp = t;
                            return writeFile(t, "new\r\n");
                        });
        if (c.holder) {
            EXPECT_EQ(reason, std::nullopt);
            // The temporary file has to be in the target's folder, not the link's: a rename
            // replaces a file only within one file system. equivalent compares the folders
            // themselves, so a path spelled data/../synced matches synced.
            const auto holder = folder.path / pathFromUtf8(c.holder);
            EXPECT_TRUE(
                std::filesystem::equivalent(pathFromUtf8(temp).parent_path(), holder.parent_path()))
                << "the temporary file was " << temp;
            // Also adds the entry if the target did not exist before.
            expected[c.holder] = "new\r\n";
        } else {
            EXPECT_EQ(reason, c.refusal);
        }
        // Every link as it was, nothing else written, no temporary file left.
        EXPECT_EQ(contents(folder.path), expected);
    }
}

} // namespace
} // namespace tail
