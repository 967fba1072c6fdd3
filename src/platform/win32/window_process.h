#pragma once
// What the program can tell of the process behind another program's window: the
// name of its program file, and whether it runs with higher rights than this one.
#include <string>
#include <windows.h>

namespace tail::win32 {

// The id of the process that made `window`; 0 for no window.
DWORD processIdOf(HWND window);

// The file name of the program that made `window` ("notepad.exe"); "" when there is
// no such window or its process cannot be asked.
std::wstring programFileOf(HWND window);

// True when `window` belongs to a process whose integrity level is above this
// one's, or equal but elevated while this one is not: User Interface Privilege
// Isolation then drops the keys SendInput sends it, and GetAsyncKeyState does not
// see its keys, without a word. False when it cannot be told (another account's
// process, which the program may not ask): the keys go as before.
bool runsAbove(HWND window);

} // namespace tail::win32
