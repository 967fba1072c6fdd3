#include "platform/os/process.h"

#include <unistd.h>

namespace tail {

unsigned long processId() {
    return static_cast<unsigned long>(::getpid());
}

} // namespace tail
