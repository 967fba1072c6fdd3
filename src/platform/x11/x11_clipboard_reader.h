#pragma once
// Reads the CLIPBOARD's text from another X client without waiting for it: the
// requests go out on Qt's connection, the answers come back as events through
// Qt's event loop, and an owner that never answers is given up after a while.
// First the owner's TARGETS, as Qt asks: some owners answer any target with
// whatever they hold, a picture too. Then the text, a large one in pieces (INCR).
// Each read has a window of its own, destroyed when the read ends or is given up:
// an owner still sending pieces of a read that is over has nowhere left to put
// them (and can tell that the read is over), and reads go on side by side.
#include "platform/clipboard.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

namespace tail {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

class X11ClipboardReader {
  public:
    // The text as UTF-8, line ends as the owner sent them; empty when the owner
    // offers none.
    using Done = std::function<void(ClipboardText)>;

    X11ClipboardReader(xcb_connection_t* connection, xcb_window_t root);
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // Asks the owner of the CLIPBOARD for its text; `done` runs from the event loop
    // once the answer is in, unless the read returned was dropped before. A text of
    // more than `mostCharacters` is TooLarge.
    std::unique_ptr<ClipboardRead> read(std::uintmax_t mostCharacters, Done done);
    // Takes the events meant for the reads' windows: true when `event` was one.
    bool handle(const xcb_generic_event_t* event);

  private:
    struct Read;
    class Handle;

    Read* readOf(xcb_window_t window);
    void ask(Read& read, xcb_atom_t target);
    // The owner said no to the target asked for.
    void refused(Read& read);
    // Asks for the best text target the owner offers, or ends with no text.
    void chooseFrom(Read& read, const QByteArray& targets);
    // Adds text that came in; false when the text has grown too large.
    bool take(Read& read, const QByteArray& bytes);
    // The property's type and bytes, deleted as they are read: for an owner that
    // sends in pieces, the deletion asks for the next one.
    std::optional<std::pair<xcb_atom_t, QByteArray>> takeProperty(const Read& read);
    // The read's window goes at once; `done` runs from the event loop.
    void finish(Read& read, ClipboardText::Status status);
    void giveUp(std::uint64_t id);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t clipboard_, targets_, utf8_, plainUtf8_, incr_, property_;
    std::map<std::uint64_t, std::unique_ptr<Read>> reads_;
    std::uint64_t lastRead_ = 0;
    QObject context_; // of the calls that hand the answers on
};

} // namespace tail
