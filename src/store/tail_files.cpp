#include "store/tail_files.h"

#include "platform/os/codepage.h"
#include "platform/os/file_io.h"
#include "platform/window_system.h"
#include "slots/tail_slot.h"

namespace tail {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned min, cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

std::string codepageName() {
    const unsigned n = codepage::number();
    return n == 936 ? "GBK（代码页 936）" : "代码页 " + std::to_string(n);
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

std::optional<std::string> decodeTailFile(std::string_view bytes, std::string& reason) {
    // A text box cannot hold a NUL: the text after it would be lost at the next save.
    if (bytes.find('\0') != std::string_view::npos) {
        reason = "文件中有 NUL 字节，不是文本文件";
        return std::nullopt;
    }
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
        if (!isUtf8(bytes)) {
            reason = "文件以 UTF-8 标记开头，但内容不是有效的 UTF-8 文本";
            return std::nullopt;
        }
        return applyLineRule(std::string(bytes));
    }
    auto text = codepage::toUtf8(bytes);
    if (!text) {
        reason = "内容不是有效的 " + codepageName() + " 文本";
        return std::nullopt;
    }
    return applyLineRule(std::move(*text));
}

std::string encodeTailFile(std::string_view text) {
    std::string bytes;
    auto ansi = codepage::fromUtf8(text);
    // Text the code page cannot hold goes as UTF-8 behind a mark; so does text whose
    // code page bytes would begin like the mark and be read back as UTF-8.
    if (ansi && !ansi->starts_with(kBom))
        bytes = std::move(*ansi);
    else
        bytes.append(kBom).append(text);
    bytes.append("\r\n");
    return bytes;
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
            auto decoded = decodeTailFile(file.bytes, reason);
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
        else
            reason = replaceFile(path, encodeTailFile(form.text(slot.text)));
        if (reason)
            problems.push_back({path, *reason});
    }
    return problems;
}

} // namespace tail
