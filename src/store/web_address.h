#pragma once
#include <string>
#include <string_view>

namespace tail {

// The program's web addresses: settings with built-in defaults.
struct WebAddresses {
    std::string homepage = "https://brisvan.example.com/";
};

// True for an http or https address with a host and no blanks or control
// characters: the only kind of address the program hands to the desktop.
bool isWebAddress(std::string_view url);

} // namespace tail
