#include "platform/x11/single_copy.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tail {

namespace {

// How often a waiting start looks at the name again.
constexpr auto kStep = std::chrono::milliseconds(20);

// A copy listens as soon as it has bound the name: a socket that has held it for
// longer without listening is no copy's.
constexpr auto kRefusedBound = std::chrono::seconds(1);

// The names tried in turn while other users' sockets hold the ones before them.
constexpr int kNames = 8;

// A knock asks the copy that has the folder to come forward; the same byte back
// says that it has.
constexpr char kKnock = 1;
constexpr char kCameForward = 1;

void say(const std::string& what) {
    std::fprintf(stderr, "xinglu-tail: %s\n", what.c_str());
}

// A name in the abstract namespace: a NUL, then the name's bytes, no NUL after.
struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
    explicit Address(const std::string& name) {
        address.sun_family = AF_UNIX;
        const std::size_t n = std::min(name.size(), sizeof address.sun_path - 1);
        std::memcpy(address.sun_path + 1, name.data(), n);
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

std::optional<ucred> peerOf(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer;
}

enum class Answer { NotYet, CameForward, None };

// Waits up to one step for the answer on a knock's connection. None: the
// connection ended without one (the copy is ending, or is of a version that
// never answers).
Answer awaitAnswer(int connection) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(kStep.count())) <= 0)
        return Answer::NotYet;
    char answer = 0;
    const ssize_t n = ::recv(connection, &answer, 1, MSG_DONTWAIT);
    if (n == 1 && answer == kCameForward)
        return Answer::CameForward;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Answer::NotYet;
    return Answer::None;
}

} // namespace

std::string canonicalFolder(std::string_view dataFolder) {
    std::string head(dataFolder);
    if (head.empty() || head[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        head = std::string(cwd ? cwd : "") + "/" + head;
        std::free(cwd);
    }
    // Walks up to the nearest folder that exists; the names below it are kept.
    std::vector<std::string> below; // nearest to the end first
    std::string base;
    for (;;) {
        while (head.size() > 1 && head.back() == '/')
            head.pop_back();
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            base = real;
            std::free(real);
            break;
        }
        const std::size_t cut = head.find_last_of('/');
        if (head == "/" || cut == std::string::npos) {
            base = "/";
            break;
        }
        below.push_back(head.substr(cut + 1));
        head.resize(cut == 0 ? 1 : cut);
    }
    // Names that do not exist yet are taken as written, as making them would: "."
    // and empty names drop out, ".." takes back the name before it.
    std::vector<std::string> names;
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        if (it->empty() || *it == ".")
            continue;
        if (*it == ".." && !names.empty() && names.back() != "..")
            names.pop_back();
        else
            names.push_back(*it);
    }
    for (const std::string& name : names) {
        if (base.back() != '/')
            base += '/';
        base += name;
    }
    return base;
}

std::string claimName(std::string_view dataFolder) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : canonicalFolder(dataFolder)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("xinglu-tail-") + hex;
}

SingleCopy::SingleCopy(std::chrono::milliseconds waitBound) : waitBound_(waitBound) {}

SingleCopy::~SingleCopy() {
    for (auto& [fd, notifier] : waiting_) {
        notifier.reset();
        ::close(fd);
    }
    accepting_.reset();
    if (listener_ >= 0)
        ::close(listener_); // frees the name
}

bool SingleCopy::claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) {
    const std::string name = claimName(dataFolder) + "-" + std::to_string(::getuid());
    // The copy that has the name answers a knock once it has come forward; one that
    // is ending never does, and the name goes with it. So this start knocks and then
    // waits, for a bounded time and with no window, for the answer or the name,
    // whichever comes first. It knocks once on each copy.
    const auto deadline = std::chrono::steady_clock::now() + waitBound_;
    int connection = -1;
    pid_t knocked = 0;
    std::optional<std::chrono::steady_clock::time_point> refusedSince[kNames];
    const auto hangUp = [&] {
        if (connection >= 0)
            ::close(connection);
        connection = -1;
    };
    for (;;) {
        // The first name that no other user's socket holds is this user's: another
        // user cannot take it to turn the check off.
        int n = 0;
        for (; connection < 0 && n < kNames; ++n) {
            const std::string nth = n == 0 ? name : name + "-" + std::to_string(n);
            if (listen(nth)) {
                anotherStart_ = std::move(anotherStart);
                return true;
            }
            if (errno != EADDRINUSE) {
                say(std::string("the claim's socket: ") + std::strerror(errno) +
                    "; a second copy is not prevented");
                return true;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const Address address(nth);
            if (fd >= 0 && ::connect(fd, address.get(), address.length) == 0) {
                refusedSince[n].reset();
                const std::optional<ucred> peer = peerOf(fd);
                if (peer && peer->uid != ::getuid()) {
                    ::close(fd);
                    continue;
                }
                if (peer && peer->pid != knocked && ::send(fd, &kKnock, 1, MSG_NOSIGNAL) == 1) {
                    connection = fd;
                    knocked = peer->pid;
                } else {
                    ::close(fd);
                }
                break;
            }
            if (fd >= 0)
                ::close(fd);
            // Bound and not listening: a copy between the two, or a socket that
            // never listens.
            const auto now = std::chrono::steady_clock::now();
            if (!refusedSince[n])
                refusedSince[n] = now;
            if (now - *refusedSince[n] < kRefusedBound)
                break;
        }
        if (n == kNames) {
            say("other users' sockets hold the names of the claim on " + std::string(dataFolder) +
                "; a second copy is not prevented");
            return true;
        }
        if (connection < 0) {
            std::this_thread::sleep_for(kStep);
        } else {
            switch (awaitAnswer(connection)) {
            case Answer::CameForward:
                hangUp();
                return false;
            case Answer::None:
                hangUp();
                break;
            case Answer::NotYet:
                break;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            hangUp();
            say("another copy uses " + std::string(dataFolder) + " but does not answer");
            return false;
        }
    }
}

bool SingleCopy::listen(const std::string& name) {
    // SOCK_CLOEXEC: a browser started from the program must not inherit the socket
    // and keep holding the name after the program ends.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const Address address(name);
    if (::bind(fd, address.get(), address.length) != 0 || ::listen(fd, 8) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    listener_ = fd;
    accepting_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(accepting_.get(), &QSocketNotifier::activated, accepting_.get(),
                     [this] { accept(); });
    return true;
}

void SingleCopy::accept() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0)
            return;
        // Only this user's starts knock: the name is open to every user's.
        const std::optional<ucred> peer = peerOf(connection);
        if (!peer || peer->uid != ::getuid()) {
            ::close(connection);
            continue;
        }
        read(connection);
    }
}

void SingleCopy::read(int connection) {
    char knock = 0;
    const ssize_t n = ::recv(connection, &knock, 1, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Connected, byte still on its way: wait for it without blocking.
        auto [it, added] = waiting_.try_emplace(connection);
        if (added) {
            it->second = std::make_unique<QSocketNotifier>(connection, QSocketNotifier::Read);
            QObject::connect(it->second.get(), &QSocketNotifier::activated, it->second.get(),
                             [this, connection] { read(connection); });
        }
        return;
    }
    if (auto it = waiting_.find(connection); it != waiting_.end()) {
        it->second.release()->deleteLater(); // this may be its own signal
        waiting_.erase(it);
    }
    if (n != 1 || knock != kKnock || !anotherStart_) {
        ::close(connection);
        return;
    }
    // The connection stays open for the answer; it closes when the answer has gone,
    // or when the answer never will (the program ends first).
    auto open = std::shared_ptr<int>(new int(connection), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    anotherStart_(
        [open] { [[maybe_unused]] auto sent = ::send(*open, &kCameForward, 1, MSG_NOSIGNAL); });
}

} // namespace tail
