#pragma once
// Per-monitor DPI with fallbacks: the newer user32 functions are looked up at
// run time, so the program still starts where they are missing.
#include <windows.h>

namespace tail::win32 {

// Per-monitor v2 where the system has it, else per-monitor, else system DPI.
void enableDpiAwareness();
// The DPI the window is drawn at.
UINT dpiOf(HWND hwnd);
// Window size for a client area of the given size at that DPI.
SIZE windowSizeFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi);
// A system metric (GetSystemMetrics) at that DPI.
int metric(int index, UINT dpi);
// The system's message font at that DPI.
LOGFONTW messageFont(UINT dpi);

} // namespace tail::win32
