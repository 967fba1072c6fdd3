#pragma once
// A desktop that records every action as a line of text, so a test reads like
// the behaviour it checks: {"clipboard 'abc'", "send ^v", "send ^{ENTER}"}.
#include "platform/desktop.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tail {

// How a press reached the program: `lateMs` after it was made (the program was held
// up), or with a modifier key down.
struct FakePress {
    long long lateMs = 0;
    bool modifier = false;
};

// Every part of the desktop in one object, so that one log tells their calls in order.
class FakeDesktop : public Keys,
                    public Clipboard,
                    public Injection,
                    public Shell,
                    public Folders,
                    public SkinLoader,
                    public DataFolderClaim {
  public:
    FakeDesktop() = default;
    // Gives up the data folders it claimed.
    ~FakeDesktop() override;
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    std::vector<std::string> log;
    int keyQueries = 0;

    // What the user does with a hotkey: a short press between two queries, a key held
    // down, let go. A press tells the program at once, as the desktops do, with the
    // focused window.
    void tap(HotKey key, FakePress facts = {});
    void hold(HotKey key, FakePress facts = {});
    void release(HotKey key) { down_[key] = false; }
    bool tellsPresses = true; // as the desktops do; false: keyState alone sees them
    // The window that has the keyboard focus.
    WindowId focus = 1;
    // Its program runs with higher rights: injected keys are refused ("send ^v
    // refused" in the log).
    bool focusRunsAbove = false;

    // The clipboard's text; nullopt when it holds no text (a picture, say).
    std::optional<std::string> clipboard;
    bool clipboardFails = false;
    // The next this many sets and reads find the clipboard held open by another
    // program, `clipboardHeldBy` (its file name; "" when it cannot be named).
    int clipboardBusyTimes = 0;
    std::string clipboardHeldBy;
    bool clipboardUnreadable = false; // its owner never answers
    // Reads are answered by answerClipboardRead(), as another program's owner does:
    // the oldest read still under way first, with what the clipboard held when it
    // was asked.
    bool clipboardAnswersLater = false;
    void answerClipboardRead();
    std::size_t clipboardReadsPending() const { return reads_.size(); }
    std::optional<std::string> folder = "/opt/tail";
    // The user's data home; none unless a test gives one, as on Windows.
    std::optional<std::string> dataHome;
    // The skin library: found, missing, or found without one of its functions.
    enum class Skin { Present, Missing, LacksAttachEx } skin = Skin::Present;
    std::vector<std::string> notes;

    // Every take and give back of a key, in order: "take F10", "give back F10",
    // "take F10 refused".
    std::vector<std::string> takes;
    bool keysHeldElsewhere = false; // another program has every key: takes are refused
    // What the program said of the keys in use, each time: "F8 F10", "" for none.
    std::vector<std::string> keysInUseTold;

    // The focused application reads the clipboard after a Ctrl+V.
    void fetchPaste();
    bool seesFetches = true; // false: as on Windows, the bound alone ends a wait
    bool fetchArmed() const { return static_cast<bool>(fetched_); }

    std::uint16_t keyState(HotKey key) override;
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) override {
        pressed_ = std::move(pressed);
        return tellsPresses;
    }
    WindowId focusedWindow() override { return focus; }
    ClipboardSet setClipboardText(std::string_view text) override;
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t mostCharacters,
                                                     ClipboardReader done) override;
    std::string clipboardHolder() override { return clipboardHeldBy; }
    bool sendChord(Chord chord) override;
    bool takeKey(HotKey key, bool take) override;
    void keysInUse(const std::vector<HotKey>& keys) override;
    bool onPasteFetched(std::function<void()> fetched) override;
    void openUrl(const WebAddress& url) override;
    void messageBox(std::string_view text, std::string_view caption) override;
    std::optional<std::string> programFolder() override { return folder; }
    std::optional<std::string> userDataHome() override { return dataHome; }
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                 std::string& why) override;
    void note(std::string_view text) override { notes.emplace_back(text); }
    // Data folders are claimed across every FakeDesktop of the test process, as
    // copies of the program on one machine claim them. A claim of a folder that
    // another desktop has knocks on that copy, runs `whileWaiting` (what the other
    // copy does meanwhile), and then gives way if it came forward ("it came
    // forward" in the log, also when it answers later), takes the folder if the
    // other desktop has gone, and otherwise gives up ("no answer").
    bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) override;
    std::function<void()> whileWaiting;
    // Runs while a message box is up, as the event loop of a modal box does.
    std::function<void()> whileMessageShows;

  protected:
    // "notice [caption] text" in the log; nothing waits for it.
    void showNotice(std::string_view text, std::string_view caption) override {
        log.push_back("notice [" + std::string(caption) + "] " + std::string(text));
    }

  private:
    std::map<HotKey, bool> latched_, down_;
    std::function<void(const HotKeyPress&)> pressed_;
    std::function<void()> fetched_;
    struct PendingRead {
        unsigned id;
        ClipboardReader done;
        ClipboardText answer;
    };
    std::deque<PendingRead> reads_;
    unsigned lastRead_ = 0;
    std::vector<std::string> claimed_;
    // Gone with the desktop: an answer that comes later finds no log to write to.
    std::shared_ptr<std::vector<std::string>*> logHandle_ =
        std::make_shared<std::vector<std::string>*>(&log);
};

} // namespace tail
