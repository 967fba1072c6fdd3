#include "platform/win32/window_process.h"

#include <iterator>
#include <optional>

namespace tail::win32 {

namespace {

class Handle {
  public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_)
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE* out() { return &h_; }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HANDLE h_;
};

HANDLE openProcess(DWORD pid) {
    return pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
}

struct Rights {
    DWORD integrity; // the mandatory label's RID: 0x2000 medium, 0x3000 high, ...
    bool elevated;
};

std::optional<Rights> rightsOf(HANDLE process) {
    Handle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.out()))
        return std::nullopt;
    alignas(TOKEN_MANDATORY_LABEL)
        BYTE label[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, label, sizeof label, &size))
        return std::nullopt;
    const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label)->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count == 0)
        return std::nullopt;
    TOKEN_ELEVATION elevation{};
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        elevation.TokenIsElevated = 0;
    return Rights{*GetSidSubAuthority(sid, count - 1u), elevation.TokenIsElevated != 0};
}

} // namespace

DWORD processIdOf(HWND window) {
    DWORD pid = 0;
    if (window)
        GetWindowThreadProcessId(window, &pid);
    return pid;
}

std::wstring programFileOf(HWND window) {
    Handle process(openProcess(processIdOf(window)));
    if (!process)
        return {};
    wchar_t path[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (!QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return {};
    const std::wstring full(path, size);
    const std::size_t cut = full.find_last_of(L"\\/");
    return cut == std::wstring::npos ? full : full.substr(cut + 1);
}

bool runsAbove(HWND window) {
    const DWORD pid = processIdOf(window);
    if (pid == 0 || pid == GetCurrentProcessId())
        return false;
    Handle process(openProcess(pid));
    if (!process)
        return false;
    // The program's own rights do not change while it runs.
    static const std::optional<Rights> own = rightsOf(GetCurrentProcess());
    const std::optional<Rights> its = rightsOf(process.get());
    if (!its || !own)
        return false;
    // Elevation counts where the levels are alike: Wine gives every process the same
    // level and tells elevated and limited tokens apart only by their elevation.
    return its->integrity > own->integrity ||
           (its->integrity == own->integrity && its->elevated && !own->elevated);
}

} // namespace tail::win32
