// rights_probe WINDOW: asks whether the program of WINDOW (a handle, in decimal) runs
// with higher rights than this process. Exits 1 when it does, 0 when not, 2 on bad
// use. The backend tests start it with another token than their own.
#include "platform/win32/window_process.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rights_probe <window handle>\n");
        return 2;
    }
    const auto window = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 10));
    return tail::win32::runsAbove(window) ? 1 : 0;
}
