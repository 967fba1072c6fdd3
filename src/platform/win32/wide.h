#pragma once
// The program's strings are UTF-8; Windows' wide functions take UTF-16.
// These convert at the edge.
#include <optional>
#include <string>
#include <string_view>

namespace tail::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// nullopt when the text holds a lone surrogate, which UTF-8 cannot carry.
std::optional<std::string> narrowExact(std::wstring_view utf16);

} // namespace tail::win32
