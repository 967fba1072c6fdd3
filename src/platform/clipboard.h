#pragma once
// The desktop's clipboard: the slots' texts put on it, another program's text
// read from it, and whether the paste read what was put.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tail {

// How putting text on the clipboard went. Busy: another program holds the
// clipboard open for the moment, worth another try shortly (clipboardHolder()
// names it).
enum class ClipboardSet { Done, Busy, Failed };

// What a read of the clipboard found.
struct ClipboardText {
    enum class Status {
        Text,       // `text` is the clipboard's text, "" when it holds none
        Busy,       // another program holds it open for the moment: worth another try
        Unreadable, // its owner never answered
        TooLarge,   // more characters than the reader asked for at the most
    };
    Status status = Status::Text;
    std::string text; // UTF-8, CR LF line ends
    bool operator==(const ClipboardText&) const = default;
};

// A read of the clipboard still to be answered. Dropping it gives the read up: its
// callback never runs, and the clipboard's owner, if it is still sending, is told.
class ClipboardRead {
  public:
    virtual ~ClipboardRead() = default;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with plain text (UTF-8). Unless Done, the
    // clipboard still holds what it held before, or nothing. Never waits.
    virtual ClipboardSet setClipboardText(std::string_view text) = 0;
    // Reads the clipboard's plain text and hands what it found to `done`, once; a
    // text of more than `mostCharacters` is TooLarge, and not read further. Never
    // waits: either `done` runs before this returns, and the result is nullptr, or it
    // runs later from the event loop, and not at all once the result has been dropped.
    // Each call is a read of its own: several may be under way side by side. A read
    // is dropped before the desktop goes.
    using ClipboardReader = std::function<void(ClipboardText)>;
    [[nodiscard]] virtual std::unique_ptr<ClipboardRead>
    readClipboardText(std::uintmax_t mostCharacters, ClipboardReader done) = 0;
    // The program that holds the clipboard open now, by its file name ("app.exe");
    // "" when none does or it cannot be named. Told to the user when the clipboard
    // stays busy.
    virtual std::string clipboardHolder() = 0;
    // Calls `fetched` once, when the focused window's application has read the
    // text last put on the clipboard, counting only reads after the last injected
    // Ctrl+V. A later call replaces the callback; an empty one cancels it. A desktop
    // that cannot tell the paste's read from others never calls it and returns
    // false: the caller bounds its wait.
    virtual bool onPasteFetched(std::function<void()> fetched) = 0;
};

} // namespace tail
