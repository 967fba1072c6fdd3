// run_limited PROGRAM [ARGUMENTS...]: runs PROGRAM with the limited twin of this
// process's token and waits for it to end, with its exit code. Wine runs every
// program elevated, as an administrator's program is; a program started this way
// stands for one that a user started normally beside it. Exits 2 when this process
// has no limited twin or the program cannot be started.
#include <cstdio>
#include <string>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_limited <program> [arguments...]\n");
        return 2;
    }
    HANDLE own = nullptr;
    TOKEN_LINKED_TOKEN limited{};
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) ||
        !GetTokenInformation(own, TokenLinkedToken, &limited, sizeof limited, &size)) {
        std::fprintf(stderr, "run_limited: no limited token (%lu)\n", GetLastError());
        return 2;
    }
    CloseHandle(own);
    std::wstring command;
    for (int i = 1; i < argc; ++i)
        command += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessAsUserW(limited.LinkedToken, argv[1], command.data(), nullptr, nullptr, FALSE,
                              0, nullptr, nullptr, &start, &process)) {
        std::fprintf(stderr, "run_limited: cannot start the program (%lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
