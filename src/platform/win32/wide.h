#pragma once
// The program's strings are UTF-8; Windows' wide functions take UTF-16.
// These convert at the edge.
#include <string>
#include <string_view>

namespace tail::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace tail::win32
