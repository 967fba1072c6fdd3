#include "platform/os/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace tail::codepage {

namespace {

// glibc's CP936 is Windows' table (0x80 is the euro sign). Without //TRANSLIT or
// //IGNORE iconv stops at the first character it cannot convert.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t done = 0;
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = out.data() + done;
        std::size_t dstLeft = out.size() - done;
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        done = out.size() - dstLeft;
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            ok = false; // EILSEQ: unconvertible or invalid; EINVAL: cut short at the end
            break;
        }
        if (r != 0) { // irreversible conversions: a stand-in was used
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(done);
    return out;
}

} // namespace

unsigned number() {
    return 936;
}

std::optional<std::string> fromUtf8(std::string_view utf8) {
    return convert("CP936", "UTF-8", utf8);
}

std::optional<std::string> toUtf8(std::string_view bytes) {
    return convert("UTF-8", "CP936", bytes);
}

} // namespace tail::codepage
