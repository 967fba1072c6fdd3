#pragma once
// The browser control: the system's WebBrowser control (IWebBrowser2) hosted
// in-process in a child window of its own, with a small OLE container that lets
// the page show no dialog, no context menu and no new window.
#include <string_view>
#include <windows.h>

namespace tail::win32 {

// Creates a child window of `parent` that holds a new web browser control, which
// fills it and is closed and released when the window is destroyed. Throws
// std::runtime_error, leaving nothing behind, when the system cannot create one.
HWND createBrowser(HINSTANCE instance, HWND parent, UINT id);

// Offers a key message to the page of the browser whose window it is for, as the
// message loop must before the dialog handling (which would take Tab, and Enter
// and Escape): true when the page took it, and the message is done.
bool translateBrowserKey(MSG& msg);

// Starts loading the page in the browser of a window from createBrowser and
// returns at once.
void navigateBrowser(HWND browser, std::string_view url);

} // namespace tail::win32
