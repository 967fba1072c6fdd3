#include "platform/x11/x11_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace tail {

namespace {

// How long a reader's requests must have been quiet before its paste counts as done.
constexpr int kSettleMs = 60;

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Asking for these is asking for the text; TARGETS, TIMESTAMP, MULTIPLE or
// SAVE_TARGETS only ask about the clipboard. Some programs ask for TARGETS as
// soon as the owner changes, before they handle the Ctrl+V: such a question is
// no paste, and counting it would let the next slot replace the text too early.
constexpr std::array<const char*, 5> kTextTargetNames{"UTF8_STRING", "TEXT", "COMPOUND_TEXT",
                                                      "text/plain", "text/plain;charset=utf-8"};

// X programs end lines with LF alone; the program's texts end them with CR LF.
std::string withCrLf(const QString& text) {
    QString crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            crlf += u'\r';
        crlf += text[i];
    }
    return crlf.toStdString();
}

// The slots' CR LF line ends as X programs expect them: a browser would paste each
// CR as a blank at the end of its line, an editor would keep it in the file. A lone
// CR is no line end in a slot's text and stays as it is.
QString withLf(std::string_view text) {
    std::string lf;
    lf.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t cr; (cr = text.find("\r\n", from)) != std::string_view::npos; from = cr + 1)
        lf.append(text.substr(from, cr - from));
    lf.append(text.substr(from));
    return QString::fromStdString(lf);
}

} // namespace

X11Clipboard::X11Clipboard() {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        pasteSent_ = false;
        if (auto fetched = std::exchange(fetched_, nullptr))
            fetched();
    });
    if (xcb_connection_t* c = qtConnection()) {
        idMask_ = xcb_get_setup(c)->resource_id_mask;
        clipboardAtom_ = internAtom(c, "CLIPBOARD");
        static_assert(std::tuple_size_v<decltype(textTargets_)> == kTextTargetNames.size() + 1);
        textTargets_[0] = XCB_ATOM_STRING;
        for (std::size_t i = 0; i < kTextTargetNames.size(); ++i)
            textTargets_[i + 1] = internAtom(c, kTextTargetNames[i]);
        reader_ = std::make_unique<X11ClipboardReader>(
            c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Clipboard::~X11Clipboard() {
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

ClipboardSet X11Clipboard::setClipboardText(std::string_view text) {
    ++clipboardTakes_;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(withLf(text), QClipboard::Clipboard);
    // X has no lock on the clipboard: taking it either works or not.
    return clipboard->ownsClipboard() ? ClipboardSet::Done : ClipboardSet::Failed;
}

std::unique_ptr<ClipboardRead> X11Clipboard::readClipboardText(std::uintmax_t mostCharacters,
                                                               ClipboardReader done) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The program's own text, or no X server (off screen): Qt has it at hand.
    if (!reader_ || clipboard->ownsClipboard()) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        done({ClipboardText::Status::Text,
              data && data->hasText() ? withCrLf(data->text()) : std::string()});
        return nullptr;
    }
    if (!clipboardHasOwner()) {
        done({});
        return nullptr;
    }
    // Another program's: it answers when it will, or never. Once the program has
    // taken the clipboard itself meanwhile, the owner asked may be the program: the
    // slot keeps its text rather than take another slot's.
    return reader_->read(mostCharacters, [this, takes = clipboardTakes_,
                                          done = std::move(done)](ClipboardText answer) {
        if (answer.status == ClipboardText::Status::Text) {
            if (clipboardTakes_ == takes)
                answer.text = withCrLf(QString::fromStdString(answer.text));
            else
                answer = {ClipboardText::Status::Unreadable, {}};
        }
        done(std::move(answer));
    });
}

bool X11Clipboard::clipboardHasOwner() const {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboardAtom_), nullptr),
        &free);
    return reply && reply->owner != XCB_NONE;
}

void X11Clipboard::pasteSentTo(std::uint32_t focusWindow) {
    readerClient_ = focusWindow & ~idMask_;
    pasteSent_ = true;
    settle_.stop();
}

bool X11Clipboard::onPasteFetched(std::function<void()> fetched) {
    fetched_ = std::move(fetched);
    if (!fetched_)
        settle_.stop();
    return true;
}

bool X11Clipboard::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if (reader_ && reader_->handle(event))
        return true;
    if (!fetched_ || !pasteSent_)
        return false;
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    // Clipboard managers read too: only the focused window's client counts.
    const bool fromReader = readerClient_ == 0 || (request->requestor & ~idMask_) == readerClient_;
    const bool forText =
        std::find(textTargets_.begin(), textTargets_.end(), request->target) != textTargets_.end();
    if (request->selection == clipboardAtom_ && fromReader && forText)
        settle_.start(); // Qt answers the request after this filter returns
    return false;
}

} // namespace tail
