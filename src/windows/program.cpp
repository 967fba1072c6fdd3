#include "windows/program.h"

namespace tail {

Program::Program(Desktop& desktop, WindowSystem& windows, WebAddresses addresses)
    : form1_(desktop, windows, std::move(addresses)) {}

void Program::start() {
    form1_.show();
}

} // namespace tail
