#include "platform/fake/fake_desktop.h"

#include "platform/os/utf8.h"

#include <utility>

namespace tail {

namespace {

std::map<std::string, DataFolderClaim::AnotherStart, std::less<>>& claims() {
    static std::map<std::string, DataFolderClaim::AnotherStart, std::less<>> all;
    return all;
}

} // namespace

FakeDesktop::~FakeDesktop() {
    for (const auto& folder : claimed_)
        claims().erase(folder);
}

bool FakeDesktop::claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) {
    if (auto it = claims().find(dataFolder); it != claims().end()) {
        log.push_back("another copy has " + std::string(dataFolder));
        auto answered = std::make_shared<bool>(false);
        it->second([answered, log = std::weak_ptr(logHandle_)] {
            *answered = true;
            if (auto alive = log.lock())
                (*alive)->push_back("it came forward");
        });
        if (whileWaiting)
            whileWaiting();
        if (*answered)
            return false;
        if (claims().contains(dataFolder)) {
            log.push_back("no answer");
            return false;
        }
    }
    claims().emplace(std::string(dataFolder), std::move(anotherStart));
    claimed_.emplace_back(dataFolder);
    return true;
}

void FakeDesktop::tap(HotKey key, FakePress facts) {
    latched_[key] = true;
    if (pressed_ && tellsPresses)
        pressed_({key, facts.lateMs, focus, facts.modifier});
}

void FakeDesktop::hold(HotKey key, FakePress facts) {
    const bool wasDown = std::exchange(down_[key], true);
    latched_[key] = true;
    if (!wasDown && pressed_ && tellsPresses)
        pressed_({key, facts.lateMs, focus, facts.modifier});
}

std::uint16_t FakeDesktop::keyState(HotKey key) {
    ++keyQueries;
    std::uint16_t word = 0;
    if (down_[key])
        word |= 0x8000;
    if (latched_[key])
        word |= 0x0001;
    latched_[key] = false;
    return word;
}

ClipboardSet FakeDesktop::setClipboardText(std::string_view text) {
    if (clipboardBusyTimes > 0) {
        --clipboardBusyTimes;
        log.push_back("clipboard busy");
        return ClipboardSet::Busy;
    }
    if (clipboardFails) {
        log.push_back("clipboard failed");
        return ClipboardSet::Failed;
    }
    clipboard = std::string(text);
    log.push_back("clipboard '" + *clipboard + "'");
    return ClipboardSet::Done;
}

namespace {

class FakeClipboardRead : public ClipboardRead {
  public:
    explicit FakeClipboardRead(std::function<void()> giveUp) : giveUp_(std::move(giveUp)) {}
    ~FakeClipboardRead() override { giveUp_(); }

  private:
    std::function<void()> giveUp_;
};

} // namespace

std::unique_ptr<ClipboardRead> FakeDesktop::readClipboardText(std::uintmax_t mostCharacters,
                                                              ClipboardReader done) {
    using Status = ClipboardText::Status;
    // Held open, it is refused at once, as Windows refuses an open.
    if (clipboardBusyTimes > 0) {
        --clipboardBusyTimes;
        log.push_back("clipboard busy");
        done({Status::Busy, {}});
        return nullptr;
    }
    // The owner of the moment answers with what it holds now, whoever takes the
    // clipboard meanwhile.
    ClipboardText answer;
    const std::string text = clipboard.value_or("");
    if (clipboardUnreadable)
        answer.status = Status::Unreadable;
    else if (utf8::characters(text) > mostCharacters)
        answer.status = Status::TooLarge;
    else
        answer.text = text;
    if (!clipboardAnswersLater) {
        if (answer.status == Status::Unreadable)
            log.push_back("clipboard unreadable");
        done(std::move(answer));
        return nullptr;
    }
    const unsigned id = ++lastRead_;
    reads_.push_back({id, std::move(done), std::move(answer)});
    return std::make_unique<FakeClipboardRead>([this, id] {
        std::erase_if(reads_, [id](const PendingRead& read) { return read.id == id; });
    });
}

void FakeDesktop::answerClipboardRead() {
    if (reads_.empty())
        return;
    PendingRead read = std::move(reads_.front());
    reads_.pop_front();
    if (read.answer.status == ClipboardText::Status::Unreadable)
        log.push_back("clipboard unreadable");
    read.done(std::move(read.answer));
}

bool FakeDesktop::sendChord(Chord chord) {
    log.push_back("send " + std::string(chordName(chord)) + (focusRunsAbove ? " refused" : ""));
    return !focusRunsAbove;
}

void FakeDesktop::keysInUse(const std::vector<HotKey>& keys) {
    std::string told;
    for (HotKey key : keys)
        told += (told.empty() ? "" : " ") + std::string(hotKeyName(key));
    keysInUseTold.push_back(told);
}

bool FakeDesktop::takeKey(HotKey key, bool take) {
    const std::string name(hotKeyName(key));
    if (take && keysHeldElsewhere) {
        takes.push_back("take " + name + " refused");
        return false;
    }
    takes.push_back((take ? "take " : "give back ") + name);
    return true;
}

bool FakeDesktop::onPasteFetched(std::function<void()> fetched) {
    fetched_ = std::move(fetched);
    return seesFetches;
}

void FakeDesktop::fetchPaste() {
    log.push_back("fetched");
    if (auto fetched = std::exchange(fetched_, nullptr))
        fetched();
}

namespace {

class FakeSkinLibrary : public SkinLibrary {
  public:
    explicit FakeSkinLibrary(std::vector<std::string>& log) : log_(log) {}
    void attach() override { log_.push_back("SkinH_Attach"); }
    void attachEx(std::string_view skinFile, std::string_view name) override {
        log_.push_back("SkinH_AttachEx '" + std::string(skinFile) + "' '" + std::string(name) +
                       "'");
    }

  private:
    std::vector<std::string>& log_;
};

} // namespace

std::unique_ptr<SkinLibrary> FakeDesktop::loadSkinLibrary(std::string_view path, std::string& why) {
    log.push_back("skin load " + std::string(path));
    switch (skin) {
    case Skin::Missing:
        why = std::string(path) + ".so: no such file";
        return nullptr;
    case Skin::LacksAttachEx:
        why = std::string(path) + ".so: no function SkinH_AttachEx";
        return nullptr;
    case Skin::Present:
        break;
    }
    return std::make_unique<FakeSkinLibrary>(log);
}

void FakeDesktop::openUrl(const WebAddress& url) {
    log.push_back("open " + url.text());
}

void FakeDesktop::messageBox(std::string_view text, std::string_view caption) {
    log.push_back("message [" + std::string(caption) + "] " + std::string(text));
    if (whileMessageShows)
        whileMessageShows();
}

} // namespace tail
