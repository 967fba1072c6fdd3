/*
 * Passes both calls on unchanged to the portable functions, which read the file anew on each call,
 * so no state is kept here between a write and the next read.
 */
#include "platform/os/ini_profile.h"
#include "platform/os/profile.h"

namespace tail::profile {

std::size_t getString(const std::string& section, const std::string& key,
                      const std::string& defaultValue, char* buffer, std::size_t size,
                      const std::string& path) {
    return portableGetProfileString(section, key, defaultValue, buffer, size, path);
}

bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path) {
    return portableWriteProfileString(section, key, value, path);
}

} // namespace tail::profile
