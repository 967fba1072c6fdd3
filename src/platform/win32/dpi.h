#pragma once
// Per-monitor DPI with fallbacks: the newer user32 functions are looked up at
// run time, so the program still starts where they are missing.
#include <windows.h>

namespace tail::win32 {

// Per-monitor v2 where the system has it, else per-monitor, else system DPI.
void enableDpiAwareness();
// The DPI the window is drawn at.
UINT dpiOf(HWND hwnd);
// The window's rectangle around a client area of the given size at (0, 0), at
// that DPI: left and top are the frame's negated width and height above.
RECT windowRectFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi);
// The DPI the taskbar's notification area draws at: its own window's, which
// follows a change of the display's scale; else the screen's.
UINT trayDpi();
// A system metric (GetSystemMetrics) at that DPI.
int metric(int index, UINT dpi);
// The system's message font at that DPI.
LOGFONTW messageFont(UINT dpi);

} // namespace tail::win32
