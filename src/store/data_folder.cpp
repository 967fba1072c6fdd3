#include "store/data_folder.h"

#include "platform/os/file_io.h"
#include "store/tail_files.h"

namespace tail {

std::string dataFolderOf(std::string_view programFolder) {
    return std::string(programFolder) + "/brisvan";
}

std::string chooseDataFolder(std::string_view programFolder,
                             const std::optional<std::string>& userDataHome) {
    std::string beside = dataFolderOf(programFolder);
    // With the error_code overload a failed check counts as "no folder" instead of throwing.
    // Without a userDataHome the disk is not asked, and `beside` is returned even if it does not
    // exist.
    std::error_code error;
    if (!userDataHome || std::filesystem::is_directory(pathFromUtf8(beside), error))
        return beside;
    return *userDataHome + "/xinglu-tail/brisvan";
}

std::string skinFolderFor(std::string_view programFolder, std::string_view dataFolder) {
    // Compares text, not folders: another spelling of the same path, such as one with backslashes,
    // falls through to "/skin".
    if (dataFolder == dataFolderOf(programFolder))
        return std::string(dataFolder);
    return std::string(programFolder) + "/skin";
}

std::string tailFilePath(std::string_view dataFolder, int slot) {
    return std::string(dataFolder) + "/xinglu" + std::to_string(slot) + ".txt";
}

std::string optionsFilePath(std::string_view dataFolder) {
    return std::string(dataFolder) + "/brisvan.ini";
}

std::string skinLibraryPath(std::string_view dataFolder) {
    return std::string(dataFolder) + "/SkinH";
}

std::string skinFilePath(std::string_view dataFolder) {
    return std::string(dataFolder) + "/SkinH.she";
}

std::string programFolderProblemMessage() {
    return "找不到本程序所在的文件夹，无法确定数据文件夹 brisvan 的位置。\n\n"
           "程序没有启动，也没有读写任何文件。";
}

std::string loadProblemMessage(const FileProblem& problem) {
    return "无法读取小尾巴文件：\n" + shownPath(problem.path) + "\n原因：" + problem.reason +
           "\n\n程序没有启动，也没有改动任何文件。请修复或移走这个文件后再启动。";
}

namespace {

std::string megabytes(std::uintmax_t bytes) {
    // Whole megabytes, rounded down: 1572864 bytes gives "1 MB".
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

} // namespace

std::string tailTooLargeReason(std::uintmax_t bytes) {
    return "文字太多，存成文件有 " + std::to_string(bytes) + " 字节，超过 " +
           megabytes(kMaxTailFileBytes) + "，下次启动时将无法读取";
}

std::string pasteInTooLargeMessage(int slot) {
    return "剪贴板里的文字太多，没有粘贴入内：存成小尾巴文件会超过 " +
           megabytes(kMaxTailFileBytes) + "，下次启动时将无法读取。\n\n第 " + std::to_string(slot) +
           " 格的小尾巴保持不变。";
}

std::string dataFolderNotWritableMessage(std::string_view folder, std::string_view reason) {
    return "数据文件夹不能写入：\n" + shownPath(folder) + "\n原因：" + std::string(reason) +
           "\n\n程序照常运行，但关闭时小尾巴和选项将无法保存。请把整个程序文件夹移到可以写入的"
           "地方（例如桌面或 D 盘的一个文件夹，不要放在 Program Files 里），再从那里启动。";
}

std::string skinNotLoadedMessage(std::string_view why) {
    return "皮肤没有加载，窗口以系统自带的样子显示；小尾巴和按键照常工作。\n\n原因：" +
           std::string(why);
}

std::string saveProblemsMessage(const std::vector<FileProblem>& problems) {
    if (problems.empty())
        return {};
    std::string text = "以下文件没有保存，原来的文件保持不变：\n";
    for (const auto& p : problems)
        text += "\n" + shownPath(p.path) + "\n原因：" + p.reason + "\n";
    return text;
}

} // namespace tail
