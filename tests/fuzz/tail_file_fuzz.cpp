// The tail file reader on any bytes, in code pages 936 and 65001: the line rule
// against a plain reading of it, and every text that reads back from the file the
// program writes for it.
#include "fuzz_check.h"
#include "platform/os/codepage.h"
#include "store/tail_files.h"

#include <cstdint>
#include <string>

using tail::fuzz::check;

namespace {

// The line rule written the slow way: every CR, with the LF after it if any, is a
// line end; the last line end is not part of the text.
std::string lineRuleByHand(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\r') {
            out += in[i];
            continue;
        }
        out += "\r\n";
        if (i + 1 < in.size() && in[i + 1] == '\n')
            ++i;
    }
    if (!in.empty() && (in.back() == '\r' || in.ends_with("\r\n")))
        out.resize(out.size() - 2);
    return out;
}

bool onlyCrLfPairs(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the code page, a byte-order mark in front, and (one
    // input in eight, as it is slow) a file of the rest repeated into lines far
    // longer than the fuzzer's inputs.
    const std::uint8_t mode = data[0];
    const unsigned page = mode & 1 ? tail::codepage::kUtf8 : tail::codepage::kGbk;
    std::string file = mode & 2 ? "\xEF\xBB\xBF" : "";
    const std::string_view rest = tail::fuzz::bytes(data + 1, size - 1);
    for (int copies = (mode & 0x1C) == 0x1C ? 1000 : 1; copies > 0; --copies)
        file.append(rest);

    const std::string lines = tail::applyLineRule(file);
    check(lines == lineRuleByHand(file), "the line rule as written by hand");
    check(onlyCrLfPairs(lines), "every CR of the text is followed by LF");
    check(tail::applyLineRule(lines + "\r\n") == lines, "a text with its line end reads back");

    std::string reason;
    const auto text = tail::decodeTailFile(file, page, reason);
    if (!text) {
        check(!reason.empty(), "a file that holds no text says why");
        return 0;
    }
    check(onlyCrLfPairs(*text), "every CR of a read text is followed by LF");
    // Whatever was read is written and read again as the same text, on either system.
    for (const unsigned writer : {tail::codepage::kGbk, tail::codepage::kUtf8}) {
        const std::string written = tail::encodeTailFile(*text, writer);
        const auto again = tail::decodeTailFile(written, writer, reason);
        check(again && *again == *text, "a text written reads back as the same text");
    }
    return 0;
}
