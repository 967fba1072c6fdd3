#include "platform/win32/win32_shell.h"

#include "platform/win32/wide.h"

#include <shellapi.h>

namespace tail {

void Win32Shell::openUrl(const WebAddress& url) {
    ShellExecuteW(GetActiveWindow(), L"open", win32::widen(url.text()).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void Win32Shell::messageBox(std::string_view text, std::string_view caption) {
    MessageBoxW(GetActiveWindow(), win32::widen(text).c_str(), win32::widen(caption).c_str(),
                MB_OK);
}

void Win32Shell::showNotice(std::string_view text, std::string_view caption) {
    notices_.push_back(std::make_unique<win32::NoticeBox>(win32::widen(text), win32::widen(caption),
                                                          MB_OK | MB_ICONINFORMATION));
}

void Win32Shell::note(std::string_view text) {
    OutputDebugStringW(
        win32::widen(std::string("xinglu-tail: ") + std::string(text) + "\n").c_str());
}

} // namespace tail
