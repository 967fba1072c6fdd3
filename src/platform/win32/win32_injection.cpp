#include "platform/win32/win32_injection.h"

#include "platform/win32/window_process.h"

#include <windows.h>

namespace tail {

bool Win32Injection::sendChord(Chord chord) {
    // SendInput reports such keys as sent.
    if (win32::runsAbove(GetForegroundWindow()))
        return false;
    const WORD key = chord == Chord::CtrlV ? WORD('V') : WORD(VK_RETURN);
    INPUT inputs[4]{};
    const WORD sequence[4] = {VK_CONTROL, key, key, VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = sequence[i];
        inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(sequence[i], MAPVK_VK_TO_VSC));
        inputs[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(4, inputs, sizeof(INPUT));
    return true;
}

} // namespace tail
