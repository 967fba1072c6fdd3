#include "store/tail_files.h"

#include "base/tail_slot.h"
#include "platform/os/codepage.h"
#include "platform/os/file_io.h"
#include "platform/os/utf8.h"
#include "platform/window_system.h"

namespace tail {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string codepageName(unsigned page) {
    return page == codepage::kGbk ? "GBK（代码页 936）" : "代码页 " + std::to_string(page);
}

} // namespace

std::string applyLineRule(std::string bytes) {
    const bool endsWithLineEnd =
        !bytes.empty() && (bytes.back() == '\r' || bytes.ends_with("\r\n"));
    // Files written by the program have CR LF only: they keep their bytes.
    bool loneCr = false;
    for (std::size_t cr = bytes.find('\r'); cr != std::string::npos && !loneCr;
         cr = bytes.find('\r', cr + 1))
        loneCr = cr + 1 == bytes.size() || bytes[cr + 1] != '\n';
    if (!loneCr) {
        if (endsWithLineEnd)
            bytes.resize(bytes.size() - 2);
        return bytes;
    }
    const std::string_view in = bytes;
    std::string out;
    out.reserve(in.size() + in.size() / 32);
    std::size_t at = 0;
    for (;;) {
        const std::size_t cr = in.find('\r', at);
        if (cr == std::string_view::npos) {
            out.append(in.substr(at));
            break;
        }
        out.append(in.substr(at, cr - at)).append("\r\n");
        at = cr + 1;
        if (at < in.size() && in[at] == '\n')
            ++at;
    }
    if (endsWithLineEnd)
        out.resize(out.size() - 2);
    return out;
}

std::optional<std::string> decodeTailFile(std::string_view bytes, unsigned page,
                                          std::string& reason) {
    // A text box cannot hold a NUL: the text after it would be lost at the next save.
    if (bytes.find('\0') != std::string_view::npos) {
        reason = "文件中有 NUL 字节，不是文本文件";
        return std::nullopt;
    }
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
        if (!utf8::valid(bytes)) {
            reason = "文件以 UTF-8 标记开头，但内容不是有效的 UTF-8 文本";
            return std::nullopt;
        }
        return applyLineRule(std::string(bytes));
    }
    // A UTF-8 system still reads the GBK files that Chinese Windows wrote.
    if (page == codepage::kUtf8) {
        if (utf8::valid(bytes))
            return applyLineRule(std::string(bytes));
        page = codepage::kGbk;
        if (auto text = codepage::toUtf8(bytes, page))
            return applyLineRule(std::move(*text));
        reason = "内容既不是有效的 UTF-8 文本，也不是有效的 " + codepageName(page) + " 文本";
        return std::nullopt;
    }
    auto text = codepage::toUtf8(bytes, page);
    if (!text) {
        reason = "内容不是有效的 " + codepageName(page) + " 文本";
        return std::nullopt;
    }
    return applyLineRule(std::move(*text));
}

std::string encodeTailFile(std::string_view text, unsigned page) {
    std::string bytes;
    std::optional<std::string> ansi;
    // On a UTF-8 system the mark tells the Linux program, which reads files
    // without one as GBK, what the file holds.
    if (page != codepage::kUtf8)
        ansi = codepage::fromUtf8(text, page);
    // Text the code page cannot hold goes as UTF-8 behind a mark; so does text whose
    // code page bytes would begin like the mark and be read back as UTF-8, or
    // would not read back as the same text (code page 936 writes U+F8F5 as the
    // byte 0xFF, which it then refuses).
    if (ansi && !ansi->starts_with(kBom) && codepage::toUtf8(*ansi, page) == text)
        bytes = std::move(*ansi);
    else
        bytes.append(kBom).append(text);
    bytes.append("\r\n");
    return bytes;
}

bool fitsInTailFile(std::string_view text) {
    // No code page takes more bytes for a character than UTF-8 does; the file adds a
    // mark and CR LF at most. Only a text near the limit is converted to know.
    constexpr std::size_t kMarkAndLineEnd = 5;
    if (text.size() + kMarkAndLineEnd <= kMaxTailFileBytes)
        return true;
    return encodeTailFile(text, codepage::number()).size() <= kMaxTailFileBytes;
}

std::optional<FileProblem> LoadTailFiles(Window& form, std::string_view dataFolder) {
    for (const auto& slot : kTailSlots) {
        const std::string path = tailFilePath(dataFolder, slot.number);
        const FileRead file = readFile(path, kMaxTailFileBytes);
        std::string text;
        if (file.status == FileRead::Status::Failed)
            return FileProblem{path, file.reason};
        if (file.status == FileRead::Status::Ok) {
            std::string reason;
            auto decoded = decodeTailFile(file.bytes, codepage::number(), reason);
            if (!decoded)
                return FileProblem{path, reason};
            text = std::move(*decoded);
        }
        form.setText(slot.text, text);
    }
    return std::nullopt;
}

std::vector<FileProblem> SaveTailFiles(const Window& form, std::string_view dataFolder) {
    std::vector<FileProblem> problems;
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(dataFolder), error);
    for (const auto& slot : kTailSlots) {
        const std::string path = tailFilePath(dataFolder, slot.number);
        std::optional<std::string> reason;
        if (error)
            reason =
                "无法建立文件夹 " + std::string(dataFolder) + "（" + describeError(error) + "）";
        else if (const std::string bytes = encodeTailFile(form.text(slot.text), codepage::number());
                 bytes.size() > kMaxTailFileBytes)
            reason = tailTooLargeReason(bytes.size());
        else
            reason = replaceFile(path, bytes);
        if (reason)
            problems.push_back({path, *reason});
    }
    return problems;
}

} // namespace tail
