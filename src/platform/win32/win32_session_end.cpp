// The end of the user's session: save without a dialog, and hold the end with a
// reason while something could not be saved, as Microsoft asks of programs with
// unsaved data (ShutdownBlockReasonCreate).
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_window_system.h"

#include <utility>

namespace tail {

bool Win32WindowSystem::sessionMayEnd(HWND window) {
    if (!sessionEnd.save || exitCode())
        return true;
    std::string problems;
    runHandler([&] { problems = sessionEnd.save(); });
    if (problems.empty()) {
        ShutdownBlockReasonDestroy(window);
        return true;
    }
    // Windows lists the program with this reason; "shut down anyway" sends the end.
    ShutdownBlockReasonCreate(window, L"有小尾巴文件没有保存，请回到桌面查看提示");
    // Each top-level window is asked: the files are named once.
    if (!std::exchange(sessionHeld_, true))
        singleShot(0, [this, problems] {
            if (sessionEnd.tell)
                sessionEnd.tell(problems);
            sessionHeld_ = false;
        });
    return false;
}

void Win32WindowSystem::sessionEnds(HWND window, bool ending) {
    ShutdownBlockReasonDestroy(window);
    if (!ending || exitCode())
        return;
    if (!sessionEnd.save) {
        // Unloaded as at a close, so the slots are saved.
        for (auto& w : windows_)
            if (w->hwnd() == window)
                return w->close();
        return;
    }
    // Edits made after the question are kept too; what fails now cannot be told.
    runHandler([&] { sessionEnd.save(); });
    exit(0);
}

} // namespace tail
