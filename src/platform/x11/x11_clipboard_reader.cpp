#include "platform/x11/x11_clipboard_reader.h"

#include "store/tail_files.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tail {

namespace {

// As long as Qt itself waits for an owner; nothing waits meanwhile.
constexpr int kGiveUpMs = 5000;

} // namespace

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &free);
    return reply ? reply->atom : XCB_NONE;
}

X11ClipboardReader::X11ClipboardReader(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), window_(xcb_generate_id(connection)),
      clipboard_(internAtom(connection, "CLIPBOARD")), targets_(internAtom(connection, "TARGETS")),
      utf8_(internAtom(connection, "UTF8_STRING")),
      plainUtf8_(internAtom(connection, "text/plain;charset=utf-8")),
      incr_(internAtom(connection, "INCR")), properties_{
                                                 internAtom(connection, "XINGLU_TAIL_CLIPBOARD"),
                                                 internAtom(connection, "XINGLU_TAIL_CLIPBOARD2")} {
    // An unmapped window of its own to receive the answer. It goes with the
    // connection: Qt may have closed that by the time this object goes.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, 0, window_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection_);
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(kGiveUpMs);
    QObject::connect(&giveUp_, &QTimer::timeout, &giveUp_, [this] { finish(std::nullopt); });
}

void X11ClipboardReader::read(Done done) {
    done_ = std::move(done);
    inPieces_ = false;
    pieces_.clear();
    if (done_) {
        property_ = property_ == properties_[0] ? properties_[1] : properties_[0];
        ask(targets_);
    } else {
        giveUp_.stop();
    }
}

void X11ClipboardReader::ask(xcb_atom_t target) {
    target_ = target;
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    giveUp_.start();
}

bool X11ClipboardReader::handle(const xcb_generic_event_t* event) {
    const auto type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify->requestor != window_)
            return false;
        // An answer to a read given up or to an earlier one, or for another target,
        // is no answer.
        if (!done_ || inPieces_ || notify->target != target_ ||
            (notify->property != XCB_NONE && notify->property != property_))
            return true;
        if (notify->property == XCB_NONE) {
            refused();
            return true;
        }
        auto value = takeProperty();
        if (target_ == targets_) {
            if (value && value->first == XCB_ATOM_ATOM)
                chooseFrom(value->second);
            else
                refused();
        } else if (value && value->first == incr_) {
            inPieces_ = true; // the property's deletion asked for the first piece
            giveUp_.start();
        } else {
            finish(value ? std::optional(value->second) : std::nullopt);
        }
        return true;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window != window_)
            return false;
        if (!done_ || !inPieces_ || change->atom != property_ ||
            change->state != XCB_PROPERTY_NEW_VALUE)
            return true;
        auto value = takeProperty();
        if (!value || value->second.isEmpty()) { // an empty piece ends the text
            finish(value ? std::optional(pieces_) : std::nullopt);
            return true;
        }
        pieces_ += value->second;
        if (static_cast<std::uintmax_t>(pieces_.size()) > kMaxTailFileBytes)
            finish(std::nullopt);
        else
            giveUp_.start();
        return true;
    }
    return false;
}

void X11ClipboardReader::refused() {
    // An owner without TARGETS may still have text; older ones offer Latin-1 STRING
    // alone.
    if (target_ == targets_)
        ask(utf8_);
    else if (target_ == utf8_)
        ask(XCB_ATOM_STRING);
    else
        finish(QByteArray());
}

void X11ClipboardReader::chooseFrom(const QByteArray& targets) {
    const auto count = static_cast<std::size_t>(targets.size()) / sizeof(xcb_atom_t);
    std::vector<xcb_atom_t> offered(count);
    std::memcpy(offered.data(), targets.constData(), count * sizeof(xcb_atom_t));
    for (const xcb_atom_t wanted : {utf8_, plainUtf8_, xcb_atom_t(XCB_ATOM_STRING)})
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
            ask(wanted);
            return;
        }
    finish(QByteArray()); // a picture, say: no text
}

std::optional<std::pair<xcb_atom_t, QByteArray>> X11ClipboardReader::takeProperty() {
    auto cookie = xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                   UINT32_MAX / 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection_, cookie, nullptr), &free);
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return std::pair(
        reply->type,
        QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length));
}

void X11ClipboardReader::finish(std::optional<QByteArray> bytes) {
    giveUp_.stop();
    inPieces_ = false;
    pieces_.clear();
    if (bytes && target_ == XCB_ATOM_STRING)
        bytes = QString::fromLatin1(*bytes).toUtf8();
    if (auto done = std::exchange(done_, nullptr))
        done(std::move(bytes));
}

} // namespace tail
