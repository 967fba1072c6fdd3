#pragma once
// Reads the CLIPBOARD's text from another X client without waiting for it: the
// requests go out on Qt's connection, the answers come back as events through
// Qt's event loop, and an owner that never answers is given up after a while.
// First the owner's TARGETS, as Qt asks: some owners answer any target with
// whatever they hold, a picture too. Then the text, a large one in pieces (INCR).
#include <QByteArray>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

namespace tail {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

class X11ClipboardReader {
  public:
    // The text as UTF-8, empty when the owner offers none; nullopt when the owner
    // did not answer in time or sent more than a tail file may hold.
    using Done = std::function<void(std::optional<QByteArray>)>;

    X11ClipboardReader(xcb_connection_t* connection, xcb_window_t root);
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // Asks the owner of the CLIPBOARD for its text; `done` replaces a pending
    // read's callback, an empty one cancels it.
    void read(Done done);
    // Takes the events meant for this reader's window: true when `event` was one.
    bool handle(const xcb_generic_event_t* event);

  private:
    void ask(xcb_atom_t target);
    // The owner said no to the target asked for.
    void refused();
    // Asks for the best text target the owner offers, or ends with no text.
    void chooseFrom(const QByteArray& targets);
    // The property's type and bytes, deleted as they are read: for an owner that
    // sends in pieces, the deletion asks for the next one.
    std::optional<std::pair<xcb_atom_t, QByteArray>> takeProperty();
    void finish(std::optional<QByteArray> bytes);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t clipboard_, targets_, utf8_, plainUtf8_, incr_;
    // Reads take turns with two properties: an owner still sending a read's pieces
    // after a new read began writes where the new one never looks.
    std::array<xcb_atom_t, 2> properties_;
    xcb_atom_t property_ = XCB_NONE; // this read's
    xcb_atom_t target_ = XCB_NONE;
    bool inPieces_ = false;
    QByteArray pieces_;
    Done done_;
    QTimer giveUp_;
};

} // namespace tail
