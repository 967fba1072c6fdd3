#include "platform/win32/win32_desktop.h"

#include "app_title.h"
#include "platform/os/file_io.h"
#include "platform/win32/message_filter.h"
#include "platform/win32/skin_loader.h"
#include "platform/win32/wide.h"
#include "platform/win32/window_process.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <shellapi.h>
#include <utility>
#include <vector>

namespace tail {

namespace {

constexpr wchar_t kClassName[] = L"XingluTailDesktop";
// Posted by a later start of the same data folder to the copy that has it; wParam
// is the start's own window, where the answer goes.
constexpr UINT kComeForwardMsg = WM_APP + 2;
// The answer: that copy has come forward.
constexpr UINT kCameForwardMsg = WM_APP + 3;
// How long a later start waits for the copy that has the folder to come forward
// or to end: long enough for a person to read the message of a copy that is
// closing, which holds the folder meanwhile; and how often it looks around.
constexpr ULONGLONG kClaimWaitMs = 60'000;
constexpr DWORD kClaimStepMs = 50;
// After this long without an answer the user is told what the start waits for: a
// start that shows nothing for longer looks as if it had not happened.
constexpr ULONGLONG kClaimSilentMs = 5'000;

std::wstring notAnsweringText(std::string_view dataFolder) {
    return win32::widen("另一个正在运行的" + std::string(kAppTitle) +
                        "没有响应，它用的是同一个数据文件夹：\n" + shownPath(dataFolder) +
                        "\n\n它可能正在关闭，正等你回答它的提示；也可能卡住了。本次启动会等它结束后"
                        "自动接着运行（最多等一分钟）。\n\n点“取消”不再等待，本次不启动。");
}

int slotIndex(UINT vk) {
    return vk >= VK_F8 && vk <= VK_F10 ? static_cast<int>(vk - VK_F8) : -1;
}

HGLOBAL globalCopy(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, data, size);
        GlobalUnlock(h);
        return h;
    }
    GlobalFree(h);
    return nullptr;
}

// Asks clipboard history, cloud clipboard and clipboard monitors to leave the
// text alone: these are registered formats that Windows and the usual
// clipboard managers look for.
void markPrivate() {
    static const UINT exclude =
        RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    static const UINT cloud = RegisterClipboardFormatW(L"CanUploadToCloudClipboard");
    const DWORD no = 0;
    for (UINT format : {exclude, history, cloud})
        if (format)
            if (HGLOBAL h = globalCopy(&no, sizeof no); h && !SetClipboardData(format, h))
                GlobalFree(h);
}

// The path the file system gives an existing file or folder, whichever way it was
// reached: short names, junctions and links, subst and mapped drives resolved (a
// mapped drive to its UNC path). "" when it cannot be opened or named.
std::wstring finalPath(const std::wstring& path) {
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::wstring named(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, named.data(), static_cast<DWORD>(named.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        const bool fits = n < named.size();
        named.resize(n);
        if (n == 0 || fits)
            break;
    }
    CloseHandle(h);
    if (named.starts_with(L"\\\\?\\UNC\\"))
        return L"\\" + named.substr(7); // \\?\UNC\server\share -> \\server\share
    if (named.starts_with(L"\\\\?\\"))
        return named.substr(4);
    return named;
}

// The folder as every start names it, however its path is written: the final path
// of the nearest folder that exists, followed by the names below it that do not
// exist yet (so a folder made later keeps its name), lower-cased, since Windows
// paths are case-insensitive. Without any of it on a drive, the full path.
std::wstring canonicalFolder(std::string_view folder) {
    const std::wstring wide = win32::widen(folder);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) {
            full = wide;
            break;
        }
        const bool fits = n < full.size();
        full.resize(n);
        if (fits)
            break;
    }
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();

    std::wstring head = full, path;
    std::vector<std::wstring> below; // nearest to the end first
    for (;;) {
        if (std::wstring named = finalPath(head); !named.empty()) {
            path = std::move(named);
            break;
        }
        const std::size_t cut = head.find_last_of(L"\\/");
        const std::size_t keep = cut == 2 && head[1] == L':' ? 3 : cut; // "C:\" keeps its separator
        if (cut == std::wstring::npos || cut < 2 || keep >= head.size()) {
            path = full; // not even the drive or share is there
            below.clear();
            break;
        }
        below.push_back(head.substr(cut + 1));
        head.resize(keep);
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        if (it->empty())
            continue;
        if (path.empty() || path.back() != L'\\')
            path += L'\\';
        path += *it;
    }

    const int size = static_cast<int>(path.size());
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, path.c_str(), size, nullptr,
                                0, nullptr, nullptr, 0);
    std::wstring lower(static_cast<std::size_t>(n), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, path.c_str(), size, lower.data(), n,
                  nullptr, nullptr, 0);
    return n > 0 ? lower : path;
}

} // namespace

std::wstring Win32Desktop::claimName(std::string_view dataFolder) {
    // FNV-1a, 64 bits, over the UTF-16 units, each low byte first.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t unit : canonicalFolder(dataFolder))
        for (const unsigned byte : {unsigned(unit) & 0xffu, (unsigned(unit) >> 8) & 0xffu}) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    wchar_t name[32];
    swprintf(name, std::size(name), L"xinglu-tail-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

Win32Desktop::Win32Desktop(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    // A message-only window: owns the clipboard and receives Raw Input.
    hwnd_ =
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    RAWINPUTDEVICE keyboard{};
    keyboard.usUsagePage = 0x01;        // generic desktop
    keyboard.usUsage = 0x06;            // keyboard
    keyboard.dwFlags = RIDEV_INPUTSINK; // also while other programs have the focus
    keyboard.hwndTarget = hwnd_;
    rawInput_ = hwnd_ && RegisterRawInputDevices(&keyboard, 1, sizeof keyboard);
}

Win32Desktop::~Win32Desktop() {
    if (hwnd_)
        DestroyWindow(hwnd_);
    if (claim_) {
        ReleaseMutex(claim_); // a start that waits for it has it now
        CloseHandle(claim_);
    }
}

LRESULT CALLBACK Win32Desktop::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && self->hwnd_ == hwnd)
        return self->handle(msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Win32Desktop::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INPUT:
        readRawKey(reinterpret_cast<HRAWINPUT>(lp));
        break; // DefWindowProc frees the input
    case WM_HOTKEY:
        if (const int i = slotIndex(HIWORD(lp)); i >= 0)
            hotKeyMessage(static_cast<std::size_t>(i));
        return 0;
    case WM_RENDERFORMAT:
        if (wp == CF_UNICODETEXT)
            render();
        return 0;
    case WM_RENDERALLFORMATS:
        if (OpenClipboard(hwnd_)) {
            if (GetClipboardOwner() == hwnd_)
                render();
            CloseClipboard();
        }
        return 0;
    case WM_DESTROYCLIPBOARD:
        pending_.clear();
        pending_.shrink_to_fit();
        return 0;
    case kComeForwardMsg:
        if (claim_ && anotherStart_) {
            const HWND start = reinterpret_cast<HWND>(wp);
            anotherStart_([start] {
                // Only to a window of this program's: a start that gave up has gone,
                // and its handle may name another window by now.
                wchar_t name[std::size(kClassName) + 1] = L"";
                if (start && GetClassNameW(start, name, static_cast<int>(std::size(name))) &&
                    std::wcscmp(name, kClassName) == 0)
                    PostMessageW(start, kCameForwardMsg, 0, 0);
            });
        }
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Win32Desktop::readRawKey(HRAWINPUT input) {
    RAWINPUT raw{};
    UINT size = sizeof raw;
    if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == UINT(-1))
        return;
    if (raw.header.dwType != RIM_TYPEKEYBOARD)
        return;
    const RAWKEYBOARD& key = raw.data.keyboard;
    const bool press = !(key.Flags & RI_KEY_BREAK);
    switch (key.VKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN: {
        const unsigned code = key.MakeCode | ((key.Flags & RI_KEY_E0) ? 0x100u : 0u);
        std::erase_if(chordKeysDown_, [code](const ChordKey& k) { return k.code == code; });
        if (press)
            chordKeysDown_.push_back({code, key.VKey, static_cast<DWORD>(GetMessageTime())});
        return;
    }
    default:
        break;
    }
    const int i = slotIndex(key.VKey);
    if (i < 0)
        return;
    const auto slot = static_cast<std::size_t>(i);
    if (!press) {
        down_[slot] = false;
        lastKeyAt_[slot] = static_cast<DWORD>(GetMessageTime());
        return;
    }
    keyWentDown(slot, chordKeyHeld(static_cast<DWORD>(GetMessageTime())));
}

void Win32Desktop::hotKeyMessage(std::size_t slot) {
    // Raw Input tells of the same press, as a rule first, and of its release. A window
    // of higher rights in front keeps Raw Input from this program (User Interface
    // Privilege Isolation) while the registered key still comes: its press is told
    // from here then, once. Only the key alone is registered: no modifier is down.
    keyWentDown(slot, false);
}

void Win32Desktop::keyWentDown(std::size_t slot, bool withModifier) {
    // A key held repeats its press, after at most a second and then several times a
    // second: told once. A key not heard of for longer was let go unseen (see
    // chordKeyHeld), and this is a press of its own.
    constexpr DWORD kRepeatGapMs = 1500;
    const auto at = static_cast<DWORD>(GetMessageTime());
    const bool repeat = down_[slot] && at - lastKeyAt_[slot] <= kRepeatGapMs;
    down_[slot] = true;
    lastKeyAt_[slot] = at;
    if (repeat)
        return;
    latched_[slot] = true;
    if (!pressed_)
        return;
    // The message's time is the press's, on the tick count's clock, which counts a
    // sleep of the machine too. The foreground window is read as the message is: an
    // out-of-context foreground hook would name the window of the press's moment, but
    // under Wine other programs' activations wait on a hooking program that is held
    // up, the very moment it matters.
    const DWORD age = GetTickCount() - at;
    pressed_({static_cast<HotKey>(VK_F8 + slot), static_cast<long long>(age),
              reinterpret_cast<WindowId>(GetForegroundWindow()), withModifier});
}

bool Win32Desktop::chordKeyHeld(DWORD at) {
    // A modifier's release that Raw Input never told (the secure desktop of Win+L or
    // Ctrl+Alt+Del took it; under Wine, a window manager's grab) would leave every
    // later press looking modified. Still down now, or pressed a moment before: a
    // chord, even one let go by the time its message is read.
    constexpr DWORD kChordSpanMs = 1000;
    std::erase_if(chordKeysDown_, [at](const ChordKey& k) {
        return !(GetAsyncKeyState(static_cast<int>(k.vk)) & 0x8000) && at - k.downAt > kChordSpanMs;
    });
    return !chordKeysDown_.empty();
}

WindowId Win32Desktop::focusedWindow() {
    return reinterpret_cast<WindowId>(GetForegroundWindow());
}

std::uint16_t Win32Desktop::keyState(HotKey key) {
    const UINT vk = static_cast<UINT>(key);
    auto word = static_cast<std::uint16_t>(GetAsyncKeyState(static_cast<int>(vk)));
    // Another program that polls the keys may have taken the "pressed since"
    // bit first; the latch still knows.
    if (const int i = slotIndex(vk); i >= 0)
        if (std::exchange(latched_[static_cast<std::size_t>(i)], false))
            word |= 0x0001;
    return word;
}

ClipboardSet Win32Desktop::setClipboardText(std::string_view text) {
    // Another program may hold the clipboard for a moment; the caller tries
    // again later rather than this waiting on the UI thread.
    if (!OpenClipboard(hwnd_))
        return ClipboardSet::Busy;
    bool ok = EmptyClipboard() != 0;
    if (ok) {
        pending_ = win32::widen(text);
        // Rendered when a program asks for it: a long text is converted and
        // copied only when read.
        SetClipboardData(CF_UNICODETEXT, nullptr);
        markPrivate();
    }
    CloseClipboard();
    return ok ? ClipboardSet::Done : ClipboardSet::Failed;
}

void Win32Desktop::render() {
    const std::size_t bytes = (pending_.size() + 1) * sizeof(wchar_t);
    HGLOBAL h = globalCopy(pending_.c_str(), bytes);
    if (h && !SetClipboardData(CF_UNICODETEXT, h))
        GlobalFree(h);
}

std::unique_ptr<ClipboardRead> Win32Desktop::readClipboardText(std::uintmax_t mostCharacters,
                                                               ClipboardReader done) {
    // OpenClipboard fails at once on a clipboard another program holds open: the
    // answer is always there at once.
    done(clipboardText(mostCharacters));
    return nullptr;
}

ClipboardText Win32Desktop::clipboardText(std::uintmax_t mostCharacters) {
    ClipboardText result;
    if (!OpenClipboard(hwnd_)) {
        result.status = ClipboardText::Status::Busy; // another program holds it open
        return result;
    }
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            const std::size_t units = wcsnlen(p, GlobalSize(h) / sizeof *p);
            // A character takes a UTF-16 unit at least: more units than the reader takes
            // characters are not even converted.
            if (units > mostCharacters)
                result.status = ClipboardText::Status::TooLarge;
            else
                result.text = win32::narrow(std::wstring_view(p, units));
            GlobalUnlock(h);
        }
    CloseClipboard();
    return result;
}

std::string Win32Desktop::clipboardHolder() {
    return win32::narrow(win32::programFileOf(GetOpenClipboardWindow()));
}

bool Win32Desktop::sendChord(Chord chord) {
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

bool Win32Desktop::takeKey(HotKey key, bool take) {
    const UINT vk = static_cast<UINT>(key);
    const int i = slotIndex(vk);
    if (i < 0 || !hwnd_)
        return false;
    bool& taken = taken_[static_cast<std::size_t>(i)];
    if (taken == take)
        return true;
    // The key code is the hot key's id: ids below 0xC000 are the program's own.
    // No MOD_NOREPEAT: a held key keeps repeating, as it does for the others.
    if (take) {
        taken = RegisterHotKey(hwnd_, static_cast<int>(vk), 0, vk) != 0;
        return taken;
    }
    UnregisterHotKey(hwnd_, static_cast<int>(vk));
    taken = false;
    return true;
}

bool Win32Desktop::onPasteFetched(std::function<void()>) {
    // Never called: the paste cannot be seen here, so the caller's bound ends the
    // wait. A render looked like the paste, but Windows posts WM_CLIPBOARDUPDATE to
    // the clipboard's listeners when the text is put, and a thread takes posted
    // messages before input: a foreground program that reads the clipboard on every
    // update reads it, and makes this program render, before it handles the
    // injected Ctrl+V, whose own read then finds the text rendered and goes unseen.
    // Counting that render let the next slot of the tick replace the text before
    // the paste. Offering the text again after the Ctrl+V does not help: that is
    // another update, which such a program reads first again. From here the two
    // reads look alike, so only the bound is sound.
    return false;
}

void Win32Desktop::openUrl(const WebAddress& url) {
    ShellExecuteW(GetActiveWindow(), L"open", win32::widen(url.text()).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void Win32Desktop::messageBox(std::string_view text, std::string_view caption) {
    MessageBoxW(GetActiveWindow(), win32::widen(text).c_str(), win32::widen(caption).c_str(),
                MB_OK);
}

std::optional<std::string> Win32Desktop::programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::nullopt;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return std::nullopt;
    // A drive's root keeps its separator: "C:\".
    if (cut == 2 && path[1] == L':')
        ++cut;
    // A name with a lone surrogate has no UTF-8 form: the folder cannot be named.
    return win32::narrowExact(std::wstring_view(path).substr(0, cut));
}

bool Win32Desktop::claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) {
    const std::wstring name = claimName(dataFolder);
    // Named before the claim is taken: a later start that finds the claim taken
    // always finds the window to knock on. Only the copy that has the claim acts
    // on a knock; one that comes while this start waits stays queued until then.
    SetWindowTextW(hwnd_, name.c_str());
    win32::acceptFromAnyProcess(hwnd_, kComeForwardMsg); // also from a copy less elevated
    win32::acceptFromAnyProcess(hwnd_, kCameForwardMsg);
    SetLastError(ERROR_SUCCESS);
    // Owned by the copy that has it: a start that waits for it gets it when that
    // copy lets it go at its end, or abandons it by dying.
    HANDLE claim = CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str());
    const DWORD error = GetLastError();
    const auto take = [&] {
        claim_ = claim; // held until this copy ends
        anotherStart_ = std::move(anotherStart);
        return true;
    };
    if (claim && error != ERROR_ALREADY_EXISTS)
        return take();
    if (!claim && error != ERROR_ACCESS_DENIED) { // denied: made by an elevated copy
        SetWindowTextW(hwnd_, L"");
        return true; // the claim cannot be made at all: better run than not at all
    }
    // Another copy has it. This start knocks on it and waits, with no window shown,
    // for its answer or for the claim, whichever comes first: a copy that is ending
    // never answers. Every window of that name is knocked on once, also one that
    // appears meanwhile (a start that takes the claim before this one).
    std::vector<HWND> knocked{hwnd_};
    const ULONGLONG started = GetTickCount64();
    const ULONGLONG deadline = started + kClaimWaitMs;
    std::unique_ptr<win32::NoticeBox> waiting; // what the start waits for, once it is long
    for (;;) {
        if (!waiting && GetTickCount64() - started >= kClaimSilentMs)
            waiting = std::make_unique<win32::NoticeBox>(notAnsweringText(dataFolder),
                                                         win32::widen(kAppTitle),
                                                         MB_OKCANCEL | MB_ICONINFORMATION);
        if (waiting && waiting->answer() == IDCANCEL) {
            SetWindowTextW(hwnd_, L"");
            if (claim)
                CloseHandle(claim);
            return false;
        }
        for (HWND other = nullptr;
             (other = FindWindowExW(HWND_MESSAGE, other, kClassName, name.c_str()));) {
            if (std::find(knocked.begin(), knocked.end(), other) != knocked.end())
                continue;
            knocked.push_back(other);
            AllowSetForegroundWindow(win32::processIdOf(other));
            PostMessageW(other, kComeForwardMsg, reinterpret_cast<WPARAM>(hwnd_), 0);
        }
        // A claim made by an elevated copy gives no handle to wait on: it is asked for
        // again, and the answer counts meanwhile.
        if (!claim) {
            SetLastError(ERROR_SUCCESS);
            claim = CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str());
            if (claim && GetLastError() != ERROR_ALREADY_EXISTS)
                return take();
        }
        const DWORD waited =
            MsgWaitForMultipleObjects(claim ? 1 : 0, &claim, FALSE, kClaimStepMs, QS_POSTMESSAGE);
        if (claim && (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0))
            return take();
        MSG answer;
        const bool answered =
            PeekMessageW(&answer, hwnd_, kCameForwardMsg, kCameForwardMsg, PM_REMOVE);
        if (answered || GetTickCount64() >= deadline) {
            waiting.reset();
            if (!answered) {
                note("another copy uses " + std::string(dataFolder) + " but does not answer");
                messageBox("另一个正在运行的" + std::string(kAppTitle) +
                               "一分钟内没有响应，本次没有启动。\n\n请在任务管理器中结束它，再启动"
                               "本程序。",
                           kAppTitle);
            }
            SetWindowTextW(hwnd_, L"");
            if (claim)
                CloseHandle(claim);
            return false;
        }
    }
}

std::unique_ptr<SkinLibrary> Win32Desktop::loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                           std::string& why) {
    return loadSkinDll(pathWithoutSuffix, why);
}

void Win32Desktop::showNotice(std::string_view text, std::string_view caption) {
    notices_.push_back(std::make_unique<win32::NoticeBox>(win32::widen(text), win32::widen(caption),
                                                          MB_OK | MB_ICONINFORMATION));
}

void Win32Desktop::note(std::string_view text) {
    OutputDebugStringW(
        win32::widen(std::string("xinglu-tail: ") + std::string(text) + "\n").c_str());
}

} // namespace tail
