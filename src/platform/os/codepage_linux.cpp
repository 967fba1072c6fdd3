#include "platform/os/codepage.h"
#include "platform/os/codepage936_private_use.h"
#include "platform/os/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace tail::codepage {

namespace {

// Windows' code page 936 is glibc's GBK (which 0x80, the euro sign, is part of)
// and the cells below, which glibc refuses: the three user-defined areas and a
// list of further pairs, all mapped into the private-use area, and U+F8F5, which
// Windows writes as the byte 0xFF but does not read back. glibc does the bulk; a
// sequence it refuses is looked up here.

// A user-defined area: its lead and trail bytes (a trail 0x7F is no trail) and its
// first code point; the cells run lead by lead, trail by trail.
struct Area {
    unsigned leadFirst, leadLast, trailFirst, trailLast;
    char32_t first;

    unsigned trailsPerLead() const {
        return trailLast - trailFirst + 1 - (trailFirst <= 0x7F && 0x7F <= trailLast);
    }
    char32_t end() const { return first + (leadLast - leadFirst + 1) * trailsPerLead(); }
};

constexpr Area kAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000},
    {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6},
};
constexpr char32_t kWrittenAsFF = 0xF8F5;

std::optional<char32_t> decodeExtra(unsigned lead, unsigned trail) {
    for (const Area& area : kAreas)
        if (lead >= area.leadFirst && lead <= area.leadLast && trail >= area.trailFirst &&
            trail <= area.trailLast && trail != 0x7F)
            return area.first + (lead - area.leadFirst) * area.trailsPerLead() +
                   (trail - area.trailFirst) - (area.trailFirst < 0x7F && trail > 0x7F);
    const auto pair = static_cast<std::uint16_t>(lead << 8 | trail);
    const auto* at =
        std::lower_bound(kListedPrivateUsePairs.begin(), kListedPrivateUsePairs.end(), pair);
    if (at == kListedPrivateUsePairs.end() || *at != pair)
        return std::nullopt;
    return kFirstListedPrivateUse + static_cast<char32_t>(at - kListedPrivateUsePairs.begin());
}

// The bytes of a code point glibc cannot write; empty when Windows has none either.
std::string encodeExtra(char32_t c) {
    std::string out;
    if (c == kWrittenAsFF)
        return "\xFF";
    for (const Area& area : kAreas) {
        if (c < area.first || c >= area.end())
            continue;
        const unsigned index = c - area.first;
        unsigned trail = area.trailFirst + index % area.trailsPerLead();
        if (area.trailFirst < 0x7F && trail >= 0x7F)
            ++trail;
        out += static_cast<char>(area.leadFirst + index / area.trailsPerLead());
        out += static_cast<char>(trail);
        return out;
    }
    if (c >= kFirstListedPrivateUse && c - kFirstListedPrivateUse < kListedPrivateUsePairs.size()) {
        const std::uint16_t pair = kListedPrivateUsePairs[c - kFirstListedPrivateUse];
        out += static_cast<char>(pair >> 8);
        out += static_cast<char>(pair & 0xFF);
    }
    return out;
}

// What a sequence that glibc refused converts to: the output and the bytes of
// input it takes, or nothing taken when Windows refuses it as well.
struct Patch {
    std::string out;
    std::size_t taken = 0;
};

Patch decodePatch(std::string_view rest) {
    Patch patch;
    if (rest.size() < 2)
        return patch;
    if (auto c =
            decodeExtra(static_cast<unsigned char>(rest[0]), static_cast<unsigned char>(rest[1]))) {
        utf8::append(patch.out, *c);
        patch.taken = 2;
    }
    return patch;
}

Patch encodePatch(std::string_view rest) {
    Patch patch;
    std::size_t at = 0;
    if (auto c = utf8::next(rest, at)) {
        patch.out = encodeExtra(*c);
        if (!patch.out.empty())
            patch.taken = at;
    }
    return patch;
}

// An iconv conversion, open for one call of ours.
class Conversion {
  public:
    Conversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Conversion() {
        if (open())
            iconv_close(cd_);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Appends `in` converted to `out`; false when it does not convert. iconv without
    // //TRANSLIT or //IGNORE stops at the first sequence it cannot convert; `patch`
    // converts that one, or the whole conversion fails.
    bool append(std::string& out, std::string_view in, Patch (*patch)(std::string_view)) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // a fresh start
        std::size_t done = out.size();
        out.resize(done + in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = out.data() + done;
            std::size_t dstLeft = out.size() - done;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            done = out.size() - dstLeft;
            if (r == static_cast<std::size_t>(-1) && errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (r == static_cast<std::size_t>(-1) && errno == EILSEQ) {
                const Patch p = patch(std::string_view(src, srcLeft));
                if (p.taken == 0)
                    return false;
                if (out.size() - done < p.out.size())
                    out.resize(out.size() * 2 + p.out.size());
                std::memcpy(out.data() + done, p.out.data(), p.out.size());
                done += p.out.size();
                src += p.taken;
                srcLeft -= p.taken;
                continue;
            }
            // EINVAL: cut short at the end; a positive count: a stand-in was used.
            if (r != 0)
                return false;
        }
        out.resize(done);
        return true;
    }

  private:
    iconv_t cd_;
};

std::optional<std::string> convert(const char* to, const char* from, std::string_view in,
                                   Patch (*patch)(std::string_view)) {
    Conversion conversion(to, from);
    std::string out;
    if (!conversion.open() || !conversion.append(out, in, patch))
        return std::nullopt;
    return out;
}

} // namespace

unsigned number() {
    return kGbk;
}

std::optional<std::string> fromUtf8(std::string_view text, unsigned page) {
    if (page == kUtf8)
        return utf8::valid(text) ? std::optional<std::string>(text) : std::nullopt;
    if (page != kGbk)
        return std::nullopt;
    // glibc converts UTF-8 to GBK in two steps; a cell refused by the second costs it a
    // new pass over all it had read ahead (tens of microseconds a cell), so the cells
    // it lacks are written here and glibc gets only the runs between them.
    Conversion conversion("CP936", "UTF-8");
    if (!conversion.open())
        return std::nullopt;
    std::string out;
    std::size_t run = 0; // the first byte not converted yet
    auto convertRun = [&](std::size_t end) {
        return end == run || conversion.append(out, text.substr(run, end - run), encodePatch);
    };
    // The cells are all in the private-use area U+E000 to U+F8FF, whose UTF-8 forms
    // begin with the byte 0xEE or 0xEF; glibc finds any text that is no UTF-8.
    static_assert(kAreas[0].first >= 0xE000 && kWrittenAsFF <= 0xF8FF &&
                  kFirstListedPrivateUse + kListedPrivateUsePairs.size() <= 0xF8FF);
    auto privateUseLead = [](char b) { return (static_cast<unsigned char>(b) & 0xFE) == 0xEE; };
    for (std::size_t at = 0; at < text.size();) {
        if (!privateUseLead(text[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        const auto c = utf8::next(text, at);
        const std::string extra = c ? encodeExtra(*c) : std::string();
        if (extra.empty()) {
            at = start + 1;
            continue;
        }
        if (!convertRun(start))
            return std::nullopt;
        out += extra;
        run = at;
    }
    if (!convertRun(text.size()))
        return std::nullopt;
    return out;
}

std::optional<std::string> toUtf8(std::string_view bytes, unsigned page) {
    if (page == kUtf8)
        return utf8::valid(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    if (page != kGbk)
        return std::nullopt;
    return convert("UTF-8", "CP936", bytes, decodePatch);
}

} // namespace tail::codepage
