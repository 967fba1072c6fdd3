#pragma once
// The program's web addresses kept in the options file, section [web], keys
// homepage=, forum= and signature=. A value replaces the built-in default only
// when it is an http or https address; the program never writes the section.
#include "store/web_address.h"

#include <string_view>

namespace tail {

void loadWebAddresses(std::string_view iniPath, WebAddresses& addresses);

} // namespace tail
