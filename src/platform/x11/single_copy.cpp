#include "platform/x11/single_copy.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tail {

namespace {

// How often a waiting start looks at the lock and the socket again.
constexpr auto kStep = std::chrono::milliseconds(20);

// A knock asks the copy that has the folder to come forward; the same byte back
// says that it has.
constexpr char kKnock = 1;
constexpr char kCameForward = 1;

// The longest socket path sockaddr_un takes, with its terminating NUL.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// The part the folder adds to a name: "/" + claimName() + ".sock".
constexpr std::size_t kNameLength = 1 + 12 + 16 + 5;

void say(const std::string& what) {
    std::fprintf(stderr, "xinglu-tail: %s\n", what.c_str());
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Connects to the running copy's socket and knocks; the connection, where its
// answer will come, or -1.
int knock(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = addressOf(socketPath);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, &kKnock, 1, MSG_NOSIGNAL) != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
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

// Which socket file a knock went to: a copy that takes the folder later binds a
// new one.
struct SocketId {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const SocketId& o) const {
        return device == o.device && inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<SocketId> socketAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return std::nullopt;
    return SocketId{st.st_dev, st.st_ino, st.st_ctim};
}

// A folder of this user's that no one else may enter. A runtime folder left by
// `su` (root's) would refuse the lock and turn the check off; one that others can
// write lets them take the names.
bool isPrivate(const char* folder) {
    struct stat st {};
    return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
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

std::optional<std::string> privateFolderIn(std::string_view tmp, std::string& why) {
    const std::string folder =
        std::string(tmp) + "/xinglu-tail-" + std::to_string(static_cast<unsigned long>(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // lstat: a symbolic link planted by another user is refused, not followed.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        why = folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 07777) != 0700) {
        why = folder + " is not a folder of this user with mode 0700";
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> runtimeFolderFor(const char* xdgRuntimeDir, std::string_view tmp,
                                            std::string& why) {
    if (xdgRuntimeDir && *xdgRuntimeDir &&
        std::strlen(xdgRuntimeDir) + kNameLength <= kMaxSocketPath && isPrivate(xdgRuntimeDir))
        return std::string(xdgRuntimeDir);
    std::optional<std::string> folder = privateFolderIn(tmp, why);
    if (folder && folder->size() + kNameLength > kMaxSocketPath) {
        why = *folder + " is too long a path for a socket";
        return std::nullopt;
    }
    return folder;
}

SingleCopy::SingleCopy(std::optional<std::string> runtimeFolder,
                       std::chrono::milliseconds waitBound)
    : folder_(std::move(runtimeFolder)), waitBound_(waitBound) {}

SingleCopy::~SingleCopy() {
    for (auto& [fd, notifier] : waiting_) {
        notifier.reset();
        ::close(fd);
    }
    accepting_.reset();
    if (listener_ >= 0)
        ::close(listener_);
    // The socket file stays: removing it after the lock is gone could remove the
    // socket of the next copy; a first copy removes a stale one before it binds.
    if (lock_ >= 0)
        ::close(lock_);
}

bool SingleCopy::claim(std::string_view dataFolder, Desktop::AnotherStart anotherStart) {
    if (!folder_) {
        say("no private runtime folder: a second copy of the program is not prevented");
        return true;
    }
    const std::string base = *folder_ + "/" + claimName(dataFolder);
    const std::string lockPath = base + ".lock";
    const std::string socketPath = base + ".sock";
    // O_CLOEXEC on every descriptor: a browser started from the program must not
    // inherit the lock and keep holding it after the program ends.
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
        say(lockPath + ": " + std::strerror(errno) + "; a second copy is not prevented");
        return true;
    }
    // The copy that has the lock answers a knock once it has come forward; one
    // that is ending never does, and its lock goes with it. So this start knocks
    // and then waits, for a bounded time and with no window, for the answer or
    // the lock, whichever comes first. It knocks once on each socket: the running
    // copy takes the lock before it listens, and a start that finds the lock
    // taken and no one listening yet looks again.
    const auto deadline = std::chrono::steady_clock::now() + waitBound_;
    int connection = -1;
    std::optional<SocketId> knocked;
    const auto hangUp = [&] {
        if (connection >= 0)
            ::close(connection);
        connection = -1;
    };
    for (;;) {
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            hangUp();
            anotherStart_ = std::move(anotherStart);
            if (!listen(socketPath))
                say(socketPath + ": " + std::strerror(errno) +
                    "; a later start cannot bring this copy forward");
            return true;
        }
        if (errno != EWOULDBLOCK) {
            hangUp();
            say(lockPath + ": " + std::strerror(errno) + "; a second copy is not prevented");
            return true;
        }
        if (connection < 0) {
            if (const auto listening = socketAt(socketPath); listening && listening != knocked) {
                connection = knock(socketPath);
                if (connection >= 0)
                    knocked = listening;
            }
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

bool SingleCopy::listen(const std::string& socketPath) {
    ::unlink(socketPath.c_str()); // left by a copy that ended without removing it
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return false;
    const sockaddr_un address = addressOf(socketPath);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        const int error = errno;
        ::close(listener_);
        listener_ = -1;
        errno = error;
        return false;
    }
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
