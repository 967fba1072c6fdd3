#pragma once
// The desktop on Windows, by part: keys with a Raw Input latch, the clipboard with
// delayed rendering, SendInput, the shell (message boxes, ShellExecute), the
// program's folder, the skin DLL, and the claim on the data folder.
#include "platform/desktop.h"
#include "platform/win32/skin_loader.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_folders.h"
#include "platform/win32/win32_injection.h"
#include "platform/win32/win32_keys.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_single_copy.h"

#include <windows.h>

namespace tail {

struct Win32Desktop {
    explicit Win32Desktop(HINSTANCE instance)
        : keys(instance), clipboard(instance), singleCopy(instance, shell) {}
    operator Desktop() { return {keys, clipboard, injection, shell, folders, skins, singleCopy}; }

    Win32Keys keys;
    Win32Clipboard clipboard;
    Win32Injection injection;
    Win32Shell shell;
    Win32Folders folders;
    DllSkinLoader skins;
    Win32SingleCopy singleCopy;
};

} // namespace tail
