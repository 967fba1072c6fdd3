// The skin file reader on any bytes: it stays within its bounds, gives only values
// it promises, and reads a file the same with or without a byte-order mark.
#include "fuzz_check.h"
#include "platform/os/utf8.h"
#include "skin/skin_file.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

using tail::fuzz::check;
namespace skin = tail::skin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string name = in.ConsumeRandomLengthString(16);
    const std::string file = in.ConsumeRemainingBytesAsString();

    const skin::Skin skin = skin::parse(file, name);
    check(skin.fontFamilies.size() <= skin::kMaxFontFamilies, "at most 8 families");
    for (const std::string& family : skin.fontFamilies) {
        check(!family.empty() && family.size() <= skin::kMaxFamilyBytes, "a family's length");
        check(tail::utf8::valid(family), "a family is UTF-8");
        for (const char c : family)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != '"',
                  "a family holds no control character or quote");
    }
    if (skin.fontPoints)
        check(*skin.fontPoints >= 1 && *skin.fontPoints <= 72, "a size from 1 to 72 points");

    if (!file.starts_with("\xEF\xBB\xBF") && file.size() + 3 <= skin::kMaxFileBytes)
        check(skin::parse("\xEF\xBB\xBF" + file, name) == skin, "the mark changes nothing");
    return 0;
}
