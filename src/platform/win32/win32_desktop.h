#pragma once
// The desktop operations on Windows: key state with a Raw Input latch, the
// clipboard with delayed rendering, SendInput, ShellExecute, message boxes, and
// the claim on the data folder (a named mutex and a message-only window that
// later starts knock on).
#include "platform/desktop.h"
#include "platform/win32/notice_box.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace tail {

class Win32Desktop : public Desktop {
  public:
    explicit Win32Desktop(HINSTANCE instance);
    // Destroying the owner window renders the pending text, so it stays on the
    // clipboard after the program ends.
    ~Win32Desktop() override;
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;

    std::uint16_t keyState(HotKey key) override;
    // Raw Input tells of presses; without it only keyState sees them.
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) override {
        pressed_ = std::move(pressed);
        return rawInput_;
    }
    // The foreground window: the one the keyboard's input goes to.
    WindowId focusedWindow() override;
    ClipboardSet setClipboardText(std::string_view text) override;
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t mostCharacters,
                                                     ClipboardReader done) override;
    // The program of the window that has the clipboard open.
    std::string clipboardHolder() override;
    // Not sent into a program that runs as administrator while this one does not:
    // Windows would drop the keys unseen.
    bool sendChord(Chord chord) override;
    // A registered hot key: the focused program no longer gets the key, and
    // WM_HOTKEY latches its presses for keyState beside Raw Input.
    bool takeKey(HotKey key, bool take) override;
    bool onPasteFetched(std::function<void()> fetched) override;
    void openUrl(const WebAddress& url) override;
    void messageBox(std::string_view text, std::string_view caption) override;
    std::optional<std::string> programFolder() override;
    // The Windows program is portable only: its data stay beside it.
    std::optional<std::string> userDataHome() override { return std::nullopt; }
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                 std::string& why) override;
    void note(std::string_view text) override;
    bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) override;

    // True when Raw Input was registered; without it only GetAsyncKeyState counts.
    bool rawInput() const { return rawInput_; }
    // What readClipboardText hands on, read at once.
    ClipboardText clipboardText(std::uintmax_t mostCharacters);
    // The name a data folder is claimed under, "xinglu-tail-" and 16 hex digits:
    // the same for every way of writing the folder's path.
    static std::wstring claimName(std::string_view dataFolder);

  protected:
    // A message box on a thread of its own; taken down when the program ends.
    void showNotice(std::string_view text, std::string_view caption) override;

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void readRawKey(HRAWINPUT input);
    void hotKeyMessage(std::size_t slot);
    // Tells of a press of the slot's key, unless it is a held key's repeat.
    void keyWentDown(std::size_t slot, bool withModifier);
    void render();

    HWND hwnd_ = nullptr;
    bool rawInput_ = false;
    std::array<bool, 3> latched_{};
    std::array<bool, 3> down_{};       // as Raw Input (or a taken key's message) last told
    std::array<DWORD, 3> lastKeyAt_{}; // its last press or release
    // Shift, Ctrl, Alt and the logo keys down as Raw Input last told, by scan code
    // (0x100 added for an E0 one): left and right apart, so that letting one go leaves
    // the other down. With the time of their press: a release may never be told.
    struct ChordKey {
        unsigned code;
        UINT vk;
        DWORD downAt;
    };
    std::vector<ChordKey> chordKeysDown_;
    bool chordKeyHeld(DWORD at);
    std::function<void(const HotKeyPress&)> pressed_;
    std::array<bool, 3> taken_{}; // registered as hot keys
    std::wstring pending_;        // the text put on the clipboard, rendered on request
    HANDLE claim_ = nullptr;      // the data folder's mutex, while this copy has it
    AnotherStart anotherStart_;
    std::vector<std::unique_ptr<win32::NoticeBox>> notices_;
};

} // namespace tail
