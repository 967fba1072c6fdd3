#include "platform/os/process.h"

#include <windows.h>

namespace tail {

unsigned long processId() {
    return GetCurrentProcessId();
}

} // namespace tail
