/*
 * Probes an id with signal 0, which delivers nothing; zero and negative ids are refused because
 * kill would address process groups.
 */
#include "platform/os/process.h"

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace tail {

unsigned long processId() {
    return static_cast<unsigned long>(::getpid());
}

bool processRunning(unsigned long id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<unsigned long>(pid) != id)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace tail
