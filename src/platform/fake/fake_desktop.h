#pragma once
// A desktop that records every action as a line of text, so a test reads like
// the behaviour it checks: {"clipboard 'abc'", "send ^v", "send ^{ENTER}"}.
#include "platform/desktop.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tail {

class FakeDesktop : public Desktop {
  public:
    FakeDesktop() = default;
    // Gives up the data folders it claimed.
    ~FakeDesktop() override;
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    std::vector<std::string> log;
    int keyQueries = 0;

    // Key state as a test sets it up.
    void tap(HotKey key) { latched_[key] = true; }
    void hold(HotKey key) { down_[key] = true; }
    void release(HotKey key) { down_[key] = false; }

    // The clipboard's text; nullopt when it holds no text (a picture, say).
    std::optional<std::string> clipboard;
    bool clipboardFails = false;
    int clipboardBusyTimes = 0;       // the next this many sets find the clipboard busy
    bool clipboardUnreadable = false; // another program holds it open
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

    // The focused application reads the clipboard after a Ctrl+V.
    void fetchPaste();
    bool fetchArmed() const { return static_cast<bool>(fetched_); }

    std::uint16_t keyState(HotKey key) override;
    ClipboardSet setClipboardText(std::string_view text) override;
    std::unique_ptr<ClipboardRead> readClipboardText(ClipboardReader done) override;
    void sendChord(Chord chord) override;
    void onPasteFetched(std::function<void()> fetched) override;
    void openUrl(std::string_view url) override;
    void messageBox(std::string_view text, std::string_view caption) override;
    std::optional<std::string> programFolder() override { return folder; }
    std::optional<std::string> userDataHome() override { return dataHome; }
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                 std::string& why) override;
    void note(std::string_view text) override { notes.emplace_back(text); }
    // Data folders are claimed across every FakeDesktop of the test process, as
    // copies of the program on one machine claim them.
    bool claimDataFolder(std::string_view dataFolder, std::function<void()> anotherStart) override;

  private:
    std::map<HotKey, bool> latched_, down_;
    std::function<void()> fetched_;
    struct PendingRead {
        unsigned id;
        ClipboardReader done;
        ClipboardText answer;
    };
    std::deque<PendingRead> reads_;
    unsigned lastRead_ = 0;
    std::vector<std::string> claimed_;
};

} // namespace tail
