// A decoy SkinH.dll for the Wine end-to-end tests: the tests put it where a search for
// the DLL by name would find it (the current folder, a folder on PATH). Loaded at all,
// it leaves the file "decoy-loaded" beside itself, which the tests look for.
#include <string>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    std::wstring marker(path, length);
    marker.erase(marker.find_last_of(L'\\') + 1);
    marker += L"decoy-loaded";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}

extern "C" __declspec(dllexport) int SkinH_Attach(void) {
    return 1;
}

extern "C" __declspec(dllexport) int SkinH_AttachEx(const char*, const char*) {
    return 1;
}
