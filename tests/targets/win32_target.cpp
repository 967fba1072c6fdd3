// win32_target: a Win32 text window for the Wine end-to-end tests that records what
// it receives.
//
//   win32_target <window title> <record file> [--poll-keys | --watch-clipboard |
//                                               --hold-clipboard [MS] | --offer FILE]
//
// After every change the record file is replaced as a whole (written beside it, then
// moved over it), so a reader never sees half of it. It is one JSON object:
//   "text"   the edit box's text, UTF-8, exactly as the box holds it (CR LF kept)
//   "pastes" every text a paste brought, exactly as it came from the clipboard
//   "events" in order of arrival: the key presses "F8", "F9", "F10" (with the modifiers
//            held as "Ctrl+", "Alt+", "Shift+", "Win+" prefixes, in that order),
//            "Ctrl+V", "Ctrl+Return", and "paste" where a paste was inserted
//   "formats" the names of the registered formats on the clipboard at the last paste
// --poll-keys: asks GetAsyncKeyState for F8, F9, F10 every 10 ms, as other programs
// may, which takes the "pressed since the last query" bit away from the next asker.
// --watch-clipboard: reads the clipboard's text whenever it changes (WM_CLIPBOARDUPDATE),
// then is busy for a moment before it handles the next key, as programs that look at
// every new clipboard may be.
// --hold-clipboard: puts HELD_TEXT on the clipboard and keeps the clipboard open
// until the program ends, as a hung program may; records the event "holding" once
// it does. With MS: lets it go MS milliseconds after the next press of F8, wherever it
// is pressed, as a program that holds it for a moment does, and records "released".
// --offer FILE: puts FILE's text (UTF-8) on the clipboard, as a program a user
// copied it from does; records the event "offered" once it has.
// The box reads the clipboard once per paste, as an edit box does; Ctrl+Return is
// recorded and swallowed, so that "text" holds exactly what was pasted or typed.
// clang-format off
#include <windows.h> // before the other Windows headers
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring recordPath;
HWND edit = nullptr;
std::vector<std::wstring> pastes;
std::vector<std::wstring> events;
std::vector<std::wstring> formats;

std::string utf8(const std::wstring& w) {
    if (w.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string json(const std::wstring& w) {
    std::string out = "\"";
    for (unsigned char c : utf8(w)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string jsonList(const std::vector<std::wstring>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + json(items[i]);
    return out + "]";
}

std::wstring windowText(HWND hwnd) {
    std::wstring text(std::size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return text;
}

void save() {
    const std::string record =
        "{\"text\": " + json(windowText(edit)) + ", \"pastes\": " + jsonList(pastes) +
        ", \"events\": " + jsonList(events) + ", \"formats\": " + jsonList(formats) + "}\n";
    const std::wstring temp = recordPath + L".tmp";
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = f != INVALID_HANDLE_VALUE &&
                    WriteFile(f, record.data(), DWORD(record.size()), &written, nullptr) &&
                    written == record.size();
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    if (!ok || !MoveFileExW(temp.c_str(), recordPath.c_str(), MOVEFILE_REPLACE_EXISTING))
        std::fprintf(stderr, "win32_target: cannot write the record (%lu)\n", GetLastError());
}

void event(const std::wstring& name) {
    events.emplace_back(name);
    save();
}

void paste() {
    std::wstring text;
    if (OpenClipboard(edit)) {
        formats.clear();
        for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
            wchar_t name[256];
            if (f >= 0xC000 && GetClipboardFormatNameW(f, name, 256) > 0)
                formats.emplace_back(name);
        }
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
            if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
                text = p;
                GlobalUnlock(h);
            }
        CloseClipboard();
    }
    pastes.push_back(text);
    events.emplace_back(L"paste");
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    save();
}

// What a holding target leaves on the clipboard: never a slot's text.
const wchar_t* const kHeldText = L"held by another program";

void holdClipboard(HWND hwnd) {
    if (!OpenClipboard(hwnd) || !EmptyClipboard()) {
        std::fprintf(stderr, "win32_target: cannot open the clipboard (%lu)\n", GetLastError());
        return;
    }
    const std::size_t bytes = (wcslen(kHeldText) + 1) * sizeof(wchar_t);
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(h), kHeldText, bytes);
        GlobalUnlock(h);
        SetClipboardData(CF_UNICODETEXT, h);
    }
    // Closed only by a timed hold's timer: else it stays open until the process ends.
    event(L"holding");
}

constexpr UINT_PTR kReleaseTimer = 2;
UINT holdMs = 0; // a timed hold: how long after F8's press it lets the clipboard go

void holdUntilAfterF8(HWND hwnd) {
    RAWINPUTDEVICE keyboard{};
    keyboard.usUsagePage = 0x01;
    keyboard.usUsage = 0x06;
    keyboard.dwFlags = RIDEV_INPUTSINK; // also while another window has the focus
    keyboard.hwndTarget = hwnd;
    if (!RegisterRawInputDevices(&keyboard, 1, sizeof keyboard))
        std::fprintf(stderr, "win32_target: no Raw Input (%lu)\n", GetLastError());
}

void rawKey(HWND hwnd, HRAWINPUT input) {
    RAWINPUT raw{};
    UINT size = sizeof raw;
    if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == UINT(-1) ||
        raw.header.dwType != RIM_TYPEKEYBOARD)
        return;
    if (raw.data.keyboard.VKey == VK_F8 && !(raw.data.keyboard.Flags & RI_KEY_BREAK) && holdMs) {
        SetTimer(hwnd, kReleaseTimer, std::exchange(holdMs, 0), nullptr);
        event(L"F8 seen");
    }
}

void offer(HWND hwnd, const wchar_t* path) {
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    std::string bytes;
    if (f != INVALID_HANDLE_VALUE && GetFileSizeEx(f, &size)) {
        bytes.resize(std::size_t(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(f, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size())
            bytes.clear();
    }
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (std::size_t(n) + 1) * sizeof(wchar_t));
    if (bytes.empty() || !h || !OpenClipboard(hwnd) || !EmptyClipboard()) {
        std::fprintf(stderr, "win32_target: cannot offer the file (%lu)\n", GetLastError());
        return;
    }
    auto* text = static_cast<wchar_t*>(GlobalLock(h));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text, n);
    text[n] = L'\0';
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
    event(L"offered");
}

bool ctrlDown() {
    return GetKeyState(VK_CONTROL) & 0x8000;
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wp >= VK_F8 && wp <= VK_F10) {
            static const wchar_t* names[] = {L"F8", L"F9", L"F10"};
            std::wstring name;
            const auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
            if (down(VK_CONTROL))
                name += L"Ctrl+";
            if (down(VK_MENU))
                name += L"Alt+";
            if (down(VK_SHIFT))
                name += L"Shift+";
            if (down(VK_LWIN) || down(VK_RWIN))
                name += L"Win+";
            event(name + names[wp - VK_F8]);
            return 0; // F10 would enter menu mode
        }
        if (wp == 'V' && ctrlDown()) {
            event(L"Ctrl+V");
            paste();
            return 0;
        }
        if (wp == VK_RETURN && ctrlDown()) {
            event(L"Ctrl+Return");
            return 0;
        }
        break;
    case WM_CHAR:
        if (wp == 0x16 || wp == L'\n') // the characters of Ctrl+V and Ctrl+Return
            return 0;
        break;
    case WM_PASTE:
        paste();
        return 0;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        MoveWindow(edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_SETFOCUS:
        SetFocus(edit);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wp) == EN_CHANGE)
            save();
        return 0;
    case WM_TIMER:
        if (wp == kReleaseTimer) {
            KillTimer(hwnd, kReleaseTimer);
            CloseClipboard();
            event(L"released");
            return 0;
        }
        for (int vk = VK_F8; vk <= VK_F10; ++vk)
            GetAsyncKeyState(vk);
        return 0;
    case WM_INPUT:
        rawKey(hwnd, reinterpret_cast<HRAWINPUT>(lp));
        break;
    case WM_CLIPBOARDUPDATE:
        if (OpenClipboard(hwnd)) {
            if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
                GlobalLock(h);
                GlobalUnlock(h);
            }
            CloseClipboard();
        }
        Sleep(300);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring option = argc >= 4 ? argv[3] : L"";
    const bool pollKeys = argc == 4 && option == L"--poll-keys";
    const bool watchClipboard = argc == 4 && option == L"--watch-clipboard";
    const bool holdsClipboard = (argc == 4 || argc == 5) && option == L"--hold-clipboard";
    const bool offers = argc == 5 && option == L"--offer";
    if (argc != 3 && !pollKeys && !watchClipboard && !holdsClipboard && !offers) {
        std::fprintf(stderr, "usage: win32_target <window title> <record file> [--poll-keys | "
                             "--watch-clipboard | --hold-clipboard [MS] | --offer FILE]\n");
        return 2;
    }
    if (holdsClipboard && argc == 5)
        holdMs = static_cast<UINT>(std::wcstoul(argv[4], nullptr, 10));
    recordPath = argv[2];
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = L"Win32Target";
    RegisterClassW(&wc);
    HWND main = CreateWindowExW(0, wc.lpszClassName, argv[1], WS_OVERLAPPEDWINDOW, 40, 40, 560, 360,
                                nullptr, nullptr, instance, nullptr);
    edit = CreateWindowExW(0, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                               ES_WANTRETURN,
                           0, 0, 0, 0, main, nullptr, instance, nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(edit, editProc, 1, 0);
    if (pollKeys)
        SetTimer(main, 1, 10, nullptr);
    if (watchClipboard)
        AddClipboardFormatListener(main);
    save();
    if (holdsClipboard)
        holdClipboard(main);
    if (holdMs)
        holdUntilAfterF8(main);
    if (offers)
        offer(main, argv[4]);
    ShowWindow(main, SW_SHOW);
    SetFocus(edit);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
