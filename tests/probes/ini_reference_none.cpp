/*
 * Without Windows' functions, available() answers false so that a caller can stop first; reads
 * give 0 and writes fail.
 */
#include "ini_reference.h"

namespace tail::reference {

bool available() {
    return false;
}

std::size_t getString(const std::string&, const std::string&, char*, std::size_t,
                      const std::string&) {
    return 0;
}

bool writeString(const std::string&, const std::string&, const std::string&, const std::string&) {
    return false;
}

} // namespace tail::reference
