// session-manager: a minimal X session manager (XSMP, through libSM) for the end-to-end
// tests: one client, driven by commands on standard input, one a line:
//   save     a save request as at a log-out: SaveYourself(both, shutdown, any interaction)
//   cancel   the log-out is cancelled: ShutdownCancelled
//   die      the session ends: Die
// It prints, one a line: "SESSION_MANAGER=<address>" once it listens, then "registered",
// "save-done <1|0>", "interact-request" (always granted), "closed" as they happen.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Plays the manager's side of one XSMP session from a single-threaded poll loop in main. Bytes
// from a connected program go through IceProcessMessages, from which libSM calls the callbacks
// that newClient installed; lines from standard input go to command(), which sends messages the
// other way. The two globals describe the same connection at two stages: clientIce is set once ICE
// accepts it, client only later, when XSMP is set up over it and newClient runs. Both are cleared
// together when the connection ends.
SmsConn client = nullptr;
IceConn clientIce = nullptr;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A returning client's earlier ID is freed and not reused, so each registration gets a newly
// generated one. libSM hands over ownership of previousId, and the generated ID is freed here once
// the reply is sent.
Status registerClient(SmsConn conn, SmPointer, char* previousId) {
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    const Status ok = SmsRegisterClientReply(conn, id);
    std::free(id);
    say("registered");
    return ok;
}

void interactRequest(SmsConn conn, SmPointer, int) {
    say("interact-request");
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) {}
void saveRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
// Phase 2 is for clients that must wait until the others have saved; with one client there is
// nobody to wait for, so it is granted at once.
void phase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

void saveDone(SmsConn, SmPointer, Bool success) {
    say(success ? "save-done 1" : "save-done 0");
}

// The ICE connection must be fetched before SmsCleanUp, which frees conn. With shutdown
// negotiation off, IceCloseConnection does not first ask the peer whether it agrees. Clearing both
// globals keeps the closed descriptor out of main's next poll set and makes command() answer
// "no-client".
void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client = nullptr;
    clientIce = nullptr;
    say("closed");
}

// The callback owns the array and each property in it. Nothing is kept, which is why getProperties
// has none to return.
void setProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

// The client waits for a reply to this request, so an empty list is sent rather than nothing.
void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
    client = conn;
    *mask = 0;
    std::memset(cb, 0, sizeof *cb);
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = interactDone;
    cb->save_yourself_request.callback = saveRequest;
    cb->save_yourself_phase2_request.callback = phase2Request;
    cb->save_yourself_done.callback = saveDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = deleteProperties;
    cb->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    // Nonzero accepts the client; zero would refuse it and need a failure reason.
    return 1;
}

// Any client on this machine may connect: the tests' session is private.
Bool anyHost(char*) {
    return True;
}

void command(const std::string& line) {
    // A program that has connected but not yet set up XSMP also counts as no client here.
    if (!client) {
        say("no-client");
    } else if (line == "save") {
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else if (line == "cancel") {
        SmsShutdownCancelled(client);
    } else if (line == "die") {
        SmsDie(client);
    } else {
        say("unknown-command");
        return;
    }
    IceFlush(SmsGetIceConnection(client));
}

} // namespace

int main() {
    char error[256] = "";
    if (!SmsInitialize("xinglu-tail-tests", "1.0", newClient, nullptr, anyHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "session-manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session-manager: %s\n", error);
        return 1;
    }
    // ICE authenticates the connection separately from XSMP, so anyHost is needed here as well as
    // in SmsInitialize.
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* address = IceComposeNetworkIdList(count, listeners);
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    std::string pending;
    for (;;) {
        // Rebuilt on each pass because the client comes and goes. The order matters below:
        // standard input, the listeners, then the client if there is one. With two listeners these
        // are indexes 0, 1 and 2, and 3.
        std::vector<pollfd> fds{{0, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        if (clientIce)
            fds.push_back({IceConnectionNumber(clientIce), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            return 1;
        if (fds[0].revents) {
            char buf[256];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0)
                return 0; // the test is done
            pending.append(buf, std::size_t(n));
            // A read may end inside a line: "sa" stays in pending until "ve" and a newline
            // complete the command.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                command(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!fds[std::size_t(i) + 1].revents)
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i], &status);
            if (!ice)
                continue;
            // The connection is set up through the same message loop.
            while (IceConnectionStatus(ice) == IceConnectPending)
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            if (IceConnectionStatus(ice) == IceConnectAccepted)
                clientIce = ice;
            else
                IceCloseConnection(ice);
        }
        // The loop above may have just set clientIce, after fds was filled. The last entry is then
        // a listener, its descriptor differs, and the new client waits for the next pass.
        if (clientIce && fds.back().fd == IceConnectionNumber(clientIce) && fds.back().revents) {
            if (IceProcessMessages(clientIce, nullptr, nullptr) == IceProcessMessagesIOError) {
                IceSetShutdownNegotiation(clientIce, False);
                IceCloseConnection(clientIce);
                clientIce = nullptr;
                client = nullptr;
                say("closed");
            }
        }
    }
}
