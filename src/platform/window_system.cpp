#include "platform/window_system.h"

namespace tail {

std::string handlerFailureMessage(std::string_view what) {
    return "程序遇到内部错误，即将退出。\n\n" + std::string(what);
}

} // namespace tail
