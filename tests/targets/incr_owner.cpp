// incr-owner: an X client that owns the CLIPBOARD with a file's text and serves it
// as one target in pieces (INCR) of a given size at a given pace, to any number of
// requestors at once, as a program holding a large text does.
//
//   incr-owner FILE TARGET PIECE_BYTES PACE_MS
//
// Lines on its standard input change it while it runs:
//   text FILE   serves FILE's bytes from now on and takes the clipboard again, as a
//               program does at a new copy; transfers under way go on with the
//               text they began with
//   pace MS     waits MS before each piece from now on
// It answers TARGETS with TARGETS and TARGET, TARGET with the text (in pieces when
// larger than PIECE_BYTES), and refuses other targets. Several transfers to one
// requestor's window and property are served oldest first, one piece per deletion.
// It prints "holding" once it owns the clipboard (again after each "text"),
// "request <target>" for each request, "incr" when a transfer in pieces begins,
// "piece <bytes>" for each piece sent, "served <target>" once an answer is
// complete, "abandoned" when a requestor's window goes before its transfer
// ended, and "lost" when another client takes the clipboard. Runs until killed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    std::shared_ptr<const std::string> text; // as it was when the request came
    std::size_t sent = 0;
    bool due = false; // the requestor took the last piece; the next goes at `at`
    Clock::time_point at;
};

xcb_connection_t* c = nullptr;

xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return a;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string atomName(xcb_atom_t a) {
    auto* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    std::string name =
        reply ? std::string(xcb_get_atom_name_name(reply),
                            static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)))
              : "?";
    std::free(reply);
    return name;
}

std::shared_ptr<const std::string> load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "incr-owner: cannot read %s\n", path);
        std::exit(2);
    }
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>());
}

void put(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
         const void* data, std::size_t items) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        static_cast<std::uint32_t>(items), data);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: incr-owner FILE TARGET PIECE_BYTES PACE_MS\n");
        return 2;
    }
    auto text = load(argv[1]);
    const std::size_t piece = std::max<std::size_t>(1, std::strtoul(argv[3], nullptr, 10));
    auto pace = std::chrono::milliseconds(std::strtol(argv[4], nullptr, 10));
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "incr-owner: cannot open the display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), incr = atom("INCR"),
                     served = atom(argv[2]);
    auto own = [&] {
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        auto* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const bool owns = reply && reply->owner == window;
        std::free(reply);
        if (!owns) {
            std::fprintf(stderr, "incr-owner: cannot take the clipboard\n");
            std::exit(1);
        }
        say("holding");
    };
    own();

    std::list<Transfer> transfers;
    auto forget = [&](xcb_window_t requestor) {
        const auto before = transfers.size();
        transfers.remove_if([&](const Transfer& t) { return t.requestor == requestor; });
        if (transfers.size() != before)
            say("abandoned");
    };
    std::string input;
    bool reading = true; // standard input is still open
    for (;;) {
        // Pieces whose time has come.
        const auto now = Clock::now();
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (!it->due || it->at > now) {
                ++it;
                continue;
            }
            const std::size_t n = std::min(piece, it->text->size() - it->sent);
            put(it->requestor, it->property, served, 8, it->text->data() + it->sent, n);
            it->sent += n;
            it->due = false;
            xcb_flush(c); // sent before it is said to be
            if (n == 0) {
                say("served " + atomName(served));
                it = transfers.erase(it);
            } else {
                say("piece " + std::to_string(n));
                ++it;
            }
        }
        xcb_flush(c);

        int timeout = -1;
        for (const auto& t : transfers)
            if (t.due) {
                const auto wait =
                    std::chrono::ceil<std::chrono::milliseconds>(t.at - Clock::now()).count();
                timeout = timeout < 0 ? int(std::max<long>(0, wait))
                                      : std::min(timeout, int(std::max<long>(0, wait)));
            }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (xcb_connection_has_error(c))
            return 1;
        // Events xcb has already read are not on the socket any more.
        xcb_generic_event_t* event = xcb_poll_for_queued_event(c);
        if (!event) {
            poll(fds, reading ? 2 : 1, timeout);
            if (reading && (fds[1].revents & (POLLIN | POLLHUP))) {
                char buffer[512];
                const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
                if (n > 0)
                    input.append(buffer, static_cast<std::size_t>(n));
                else
                    reading = false;
            }
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (line.rfind("text ", 0) == 0) {
                    text = load(line.c_str() + 5);
                    own();
                } else if (line.rfind("pace ", 0) == 0) {
                    pace = std::chrono::milliseconds(std::strtol(line.c_str() + 5, nullptr, 10));
                }
            }
            event = xcb_poll_for_event(c);
        }
        for (; event; event = xcb_poll_for_event(c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            switch (event->response_type & 0x7f) {
            case 0: { // an error: a requestor's window that has gone
                auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
                if (error->error_code == XCB_WINDOW)
                    forget(error->resource_id);
                break;
            }
            case XCB_DESTROY_NOTIFY:
                forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            case XCB_SELECTION_CLEAR:
                say("lost");
                break;
            case XCB_PROPERTY_NOTIFY: {
                auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (change->state != XCB_PROPERTY_DELETE)
                    break;
                // One piece per deletion, for the oldest transfer waiting on it.
                for (auto& t : transfers)
                    if (t.requestor == change->window && t.property == change->atom && !t.due) {
                        t.due = true;
                        t.at = Clock::now() + pace;
                        break;
                    }
                break;
            }
            case XCB_SELECTION_REQUEST: {
                auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                say("request " + atomName(request->target));
                xcb_selection_notify_event_t reply{};
                reply.response_type = XCB_SELECTION_NOTIFY;
                reply.time = request->time;
                reply.requestor = request->requestor;
                reply.selection = request->selection;
                reply.target = request->target;
                reply.property = request->property;
                bool complete = true;
                if (request->target == targets) {
                    const xcb_atom_t offered[] = {targets, served};
                    put(request->requestor, request->property, XCB_ATOM_ATOM, 32, offered, 2);
                } else if (request->target == served && text->size() > piece) {
                    const std::uint32_t events =
                        XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = static_cast<std::uint32_t>(text->size());
                    put(request->requestor, request->property, incr, 32, &size, 1);
                    transfers.push_back(
                        {request->requestor, request->property, text, 0, false, {}});
                    say("incr");
                    complete = false;
                } else if (request->target == served) {
                    put(request->requestor, request->property, served, 8, text->data(),
                        text->size());
                } else {
                    reply.property = XCB_NONE;
                }
                xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&reply));
                xcb_flush(c);
                if (complete && reply.property != XCB_NONE)
                    say("served " + atomName(request->target));
                break;
            }
            }
        }
    }
}
