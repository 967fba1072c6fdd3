#pragma once
// Messages that other programs send the program's windows: let them through
// even when this copy runs elevated and the sender does not.
#include <windows.h>

namespace tail::win32 {

// Windows 7 and later filter such messages; earlier systems have no filter.
void acceptFromAnyProcess(HWND hwnd, UINT msg);

} // namespace tail::win32
