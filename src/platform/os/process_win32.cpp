/*
 * Probes an id through a limited query handle; the exit code is needed because a finished process
 * can still be opened while handles to it remain.
 */
#include "platform/os/process.h"

#include <windows.h>

namespace tail {

unsigned long processId() {
    return GetCurrentProcessId();
}

bool processRunning(unsigned long id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

} // namespace tail
