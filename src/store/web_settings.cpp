#include "store/web_settings.h"

#include "platform/os/codepage.h"
#include "platform/os/profile.h"

#include <vector>

namespace tail {

namespace {

// Longer than any address a browser takes; a value that fills it may be cut.
constexpr std::size_t kBufferBytes = 4096;

void readAddress(const std::string& path, const char* key, WebAddress& address) {
    std::vector<char> buffer(kBufferBytes, '\0');
    const std::size_t n = profile::getString("web", key, "", buffer.data(), buffer.size(), path);
    if (n == 0 || n >= kBufferBytes - 1)
        return;
    const auto value = codepage::toUtf8(std::string_view(buffer.data(), n));
    if (auto checked = value ? WebAddress::parse(*value) : std::nullopt)
        address = std::move(*checked);
}

} // namespace

void loadWebAddresses(std::string_view iniPath, WebAddresses& addresses) {
    const std::string path(iniPath);
    readAddress(path, "homepage", addresses.homepage);
    readAddress(path, "forum", addresses.forum);
    readAddress(path, "signature", addresses.signature);
}

} // namespace tail
