/*
 * Asks the owner of the CLIPBOARD for its text and hands the text on later, so that a slow owner
 * does not hold up the program. Each read has a window of its own, by which handle() matches
 * arriving events to it. It asks for the list of targets, then for the best text target, and gets
 * the text whole or in pieces (INCR). Every outcome passes through finish(), which queues the
 * callback; dropping the returned handle cancels it. This needs X events passed to handle() and a
 * running Qt event loop.
 */
#include "platform/x11/x11_clipboard_reader.h"

#include "platform/os/utf8.h"

#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tail {

namespace {

// As long as Qt itself waits for an owner; nothing waits meanwhile.
constexpr int kGiveUpMs = 5000;

} // namespace

// One read, from its first question until its callback is due or its handle goes. It lives behind
// a unique_ptr, so a reference to it stays good while other reads come and go.
struct X11ClipboardReader::Read {
    std::uint64_t id = 0;
    xcb_window_t window = XCB_NONE; // none once the read is over
    // The target asked for last. It tells late answers to earlier questions apart, and at the end
    // how the bytes in text are encoded.
    xcb_atom_t target = XCB_NONE;
    bool inPieces = false;
    QByteArray text;
    std::uintmax_t characters = 0;
    std::uintmax_t mostCharacters = 0;
    Done done;
    QTimer giveUp;
};

// Cancels by id and not by pointer, so destroying it after the answer was delivered does nothing.
// The reader must outlive it.
class X11ClipboardReader::Handle : public ClipboardRead {
  public:
    Handle(X11ClipboardReader& reader, std::uint64_t id) : reader_(reader), id_(id) {}
    ~Handle() override { reader_.giveUp(id_); }

  private:
    X11ClipboardReader& reader_;
    std::uint64_t id_;
};

// Waits for the server's reply; XCB_NONE when none comes. The 0 makes the server create an atom
// that does not exist yet.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &free);
    return reply ? reply->atom : XCB_NONE;
}

X11ClipboardReader::X11ClipboardReader(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root), clipboard_(internAtom(connection, "CLIPBOARD")),
      targets_(internAtom(connection, "TARGETS")), utf8_(internAtom(connection, "UTF8_STRING")),
      plainUtf8_(internAtom(connection, "text/plain;charset=utf-8")),
      incr_(internAtom(connection, "INCR")),
      property_(internAtom(connection, "XINGLU_TAIL_CLIPBOARD")) {}

// The reads' windows go with the connection: Qt may have closed that by now.
X11ClipboardReader::~X11ClipboardReader() = default;

std::unique_ptr<ClipboardRead> X11ClipboardReader::read(std::uintmax_t mostCharacters, Done done) {
    auto read = std::make_unique<Read>();
    Read& r = *read;
    r.id = ++lastRead_;
    r.mostCharacters = mostCharacters;
    r.done = std::move(done);
    // An unmapped window of the read's own to receive the answer.
    r.window = xcb_generate_id(connection_);
    // The pieces of a long text are announced only by property changes, so the window must select
    // them.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, 0, r.window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    r.giveUp.setSingleShot(true);
    r.giveUp.setInterval(kGiveUpMs);
    QObject::connect(&r.giveUp, &QTimer::timeout, &r.giveUp,
                     [this, &r] { finish(r, ClipboardText::Status::Unreadable); });
    // Moving the pointer leaves the Read where it is: r and the timer's capture of it stay valid.
    reads_.emplace(r.id, std::move(read));
    ask(r, targets_);
    return std::make_unique<Handle>(*this, r.id);
}

X11ClipboardReader::Read* X11ClipboardReader::readOf(xcb_window_t window) {
    for (auto& [id, read] : reads_)
        if (read->window == window)
            return read.get();
    return nullptr;
}

void X11ClipboardReader::ask(Read& read, xcb_atom_t target) {
    read.target = target;
    // Clears what an earlier answer may have left, so that it is not read as the answer to this
    // question.
    xcb_delete_property(connection_, read.window, property_);
    xcb_convert_selection(connection_, read.window, clipboard_, target, property_,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    read.giveUp.start();
}

bool X11ClipboardReader::handle(const xcb_generic_event_t* event) {
    // The owner's answer comes through SendEvent, which sets the top bit: 159 & 0x7f gives 31,
    // XCB_SELECTION_NOTIFY.
    const auto type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        Read* read = readOf(notify->requestor);
        if (!read)
            return false;
        // An answer for another target, or while the text comes in pieces, is no answer.
        if (read->inPieces || notify->target != read->target ||
            (notify->property != XCB_NONE && notify->property != property_))
            return true;
        if (notify->property == XCB_NONE) {
            refused(*read);
            return true;
        }
        auto value = takeProperty(*read);
        if (read->target == targets_) {
            if (value && value->first == XCB_ATOM_ATOM)
                chooseFrom(*read, value->second);
            else
                refused(*read);
        } else if (value && value->first == incr_) {
            read->inPieces = true; // the property's deletion asked for the first piece
            // The limit is on silence, not on the whole transfer: ten pieces 3 seconds apart take
            // 30 seconds and still arrive.
            read->giveUp.start();
        } else if (!value) {
            finish(*read, ClipboardText::Status::Unreadable);
        } else {
            finish(*read, take(*read, value->second) ? ClipboardText::Status::Text
                                                     : ClipboardText::Status::TooLarge);
        }
        return true;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        Read* read = readOf(change->window);
        if (!read)
            return false;
        // Deletions by ask() and takeProperty() are reported here too, as is the property of a
        // text sent whole; neither is a piece.
        if (!read->inPieces || change->atom != property_ || change->state != XCB_PROPERTY_NEW_VALUE)
            return true;
        auto value = takeProperty(*read);
        if (!value)
            finish(*read, ClipboardText::Status::Unreadable);
        else if (value->second.isEmpty()) // an empty piece ends the text
            finish(*read, ClipboardText::Status::Text);
        else if (!take(*read, value->second))
            finish(*read, ClipboardText::Status::TooLarge);
        else
            read->giveUp.start();
        return true;
    }
    return false;
}

// Counts before it appends. With a limit of 10, pieces of 6 and 4 characters fit; 6 and 5 make 11,
// and the second is not kept.
bool X11ClipboardReader::take(Read& read, const QByteArray& bytes) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Latin-1 has a byte a character.
    read.characters += read.target == XCB_ATOM_STRING ? view.size() : utf8::characters(view);
    if (read.characters > read.mostCharacters)
        return false;
    read.text += bytes;
    return true;
}

// At most three questions: TARGETS, UTF8_STRING, STRING. When the last is refused too, the read
// ends as an empty text, not as a failure.
void X11ClipboardReader::refused(Read& read) {
    // An owner without TARGETS may still have text; older ones offer Latin-1 STRING
    // alone.
    if (read.target == targets_)
        ask(read, utf8_);
    else if (read.target == utf8_)
        ask(read, XCB_ATOM_STRING);
    else
        finish(read, ClipboardText::Status::Text);
}

void X11ClipboardReader::chooseFrom(Read& read, const QByteArray& targets) {
    // Bytes short of a whole atom are ignored: 10 bytes give 2 atoms.
    const auto count = static_cast<std::size_t>(targets.size()) / sizeof(xcb_atom_t);
    std::vector<xcb_atom_t> offered(count);
    std::memcpy(offered.data(), targets.constData(), count * sizeof(xcb_atom_t));
    for (const xcb_atom_t wanted : {utf8_, plainUtf8_, xcb_atom_t(XCB_ATOM_STRING)})
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
            ask(read, wanted);
            return;
        }
    finish(read, ClipboardText::Status::Text); // a picture, say: no text
}

std::optional<std::pair<xcb_atom_t, QByteArray>>
X11ClipboardReader::takeProperty(const Read& read) {
    // The 1 deletes the property once read, which tells an INCR owner to send the next piece. The
    // length counts 4-byte units, hence the division.
    auto cookie = xcb_get_property(connection_, 1, read.window, property_,
                                   XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection_, cookie, nullptr), &free);
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return std::pair(
        reply->type,
        QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length));
}

void X11ClipboardReader::finish(Read& read, ClipboardText::Status status) {
    read.giveUp.stop();
    xcb_destroy_window(connection_, read.window);
    xcb_flush(connection_);
    // From here readOf() no longer finds this read for its window's late events, and giveUp() does
    // not destroy the window twice.
    read.window = XCB_NONE;
    ClipboardText answer{status, {}};
    if (status == ClipboardText::Status::Text)
        answer.text = read.target == XCB_ATOM_STRING ? QString::fromLatin1(read.text).toStdString()
                                                     : read.text.toStdString();
    read.text.clear();
    // Handed on from the event loop: whoever takes the answer may open a dialog,
    // which must not run inside Qt's handling of an X event.
    QMetaObject::invokeMethod(
        &context_,
        [this, id = read.id, answer = std::move(answer)]() mutable {
            // Looked up by id, as the handle may have gone while this call was queued and taken
            // the Read with it.
            const auto it = reads_.find(id);
            if (it == reads_.end())
                return; // given up meanwhile
            Done done = std::move(it->second->done);
            // Erased before the callback runs, so that a callback which drops the handle finds
            // nothing left to cancel.
            reads_.erase(it);
            done(std::move(answer));
        },
        Qt::QueuedConnection);
}

// Called as the handle goes. Erasing the read also ends its timer, and a callback not yet run
// never will.
void X11ClipboardReader::giveUp(std::uint64_t id) {
    const auto it = reads_.find(id);
    if (it == reads_.end())
        return;
    if (it->second->window != XCB_NONE) {
        xcb_destroy_window(connection_, it->second->window);
        xcb_flush(connection_);
    }
    reads_.erase(it);
}

} // namespace tail
