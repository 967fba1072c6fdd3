#include "platform/win32/win32_single_copy.h"

#include "app_title.h"
#include "platform/os/file_io.h"
#include "platform/shell.h"
#include "platform/win32/message_filter.h"
#include "platform/win32/notice_box.h"
#include "platform/win32/wide.h"
#include "platform/win32/window_process.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

namespace tail {

namespace {

// Copies of earlier versions knock on, and answer only, a window of this class: a
// release's name for it, kept so that an old copy and a new one of the same data
// folder find each other rather than both run.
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

std::wstring Win32SingleCopy::claimName(std::string_view dataFolder) {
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

Win32SingleCopy::Win32SingleCopy(HINSTANCE instance, Shell& shell)
    : shell_(shell), window_(instance, kClassName, [this](UINT msg, WPARAM wp, LPARAM lp) {
          return handle(msg, wp, lp);
      }) {}

Win32SingleCopy::~Win32SingleCopy() {
    if (claim_) {
        ReleaseMutex(claim_); // a start that waits for it has it now
        CloseHandle(claim_);
    }
}

std::optional<LRESULT> Win32SingleCopy::handle(UINT msg, WPARAM wp, LPARAM) {
    if (msg != kComeForwardMsg)
        return std::nullopt;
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

bool Win32SingleCopy::claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) {
    const std::wstring name = claimName(dataFolder);
    // Named before the claim is taken: a later start that finds the claim taken
    // always finds the window to knock on. Only the copy that has the claim acts
    // on a knock; one that comes while this start waits stays queued until then.
    SetWindowTextW(window_.hwnd(), name.c_str());
    win32::acceptFromAnyProcess(window_.hwnd(), kComeForwardMsg); // also from a copy less elevated
    win32::acceptFromAnyProcess(window_.hwnd(), kCameForwardMsg);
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
        SetWindowTextW(window_.hwnd(), L"");
        return true; // the claim cannot be made at all: better run than not at all
    }
    // Another copy has it. This start knocks on it and waits, with no window shown,
    // for its answer or for the claim, whichever comes first: a copy that is ending
    // never answers. Every window of that name is knocked on once, also one that
    // appears meanwhile (a start that takes the claim before this one).
    std::vector<HWND> knocked{window_.hwnd()};
    const ULONGLONG started = GetTickCount64();
    const ULONGLONG deadline = started + kClaimWaitMs;
    std::unique_ptr<win32::NoticeBox> waiting; // what the start waits for, once it is long
    for (;;) {
        if (!waiting && GetTickCount64() - started >= kClaimSilentMs)
            waiting = std::make_unique<win32::NoticeBox>(notAnsweringText(dataFolder),
                                                         win32::widen(kAppTitle),
                                                         MB_OKCANCEL | MB_ICONINFORMATION);
        if (waiting && waiting->answer() == IDCANCEL) {
            SetWindowTextW(window_.hwnd(), L"");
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
            PostMessageW(other, kComeForwardMsg, reinterpret_cast<WPARAM>(window_.hwnd()), 0);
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
            PeekMessageW(&answer, window_.hwnd(), kCameForwardMsg, kCameForwardMsg, PM_REMOVE);
        if (answered || GetTickCount64() >= deadline) {
            waiting.reset();
            if (!answered) {
                shell_.note("another copy uses " + std::string(dataFolder) +
                            " but does not answer");
                shell_.messageBox(
                    "另一个正在运行的" + std::string(kAppTitle) +
                        "一分钟内没有响应，本次没有启动。\n\n请在任务管理器中结束它，再启动"
                        "本程序。",
                    kAppTitle);
            }
            SetWindowTextW(window_.hwnd(), L"");
            if (claim)
                CloseHandle(claim);
            return false;
        }
    }
}

} // namespace tail
