// Runs profile function calls from a script and prints what they give, so the
// program's own INI implementations can be held against Windows' (under Wine).
// One call per line, names and values in hex ("-" for empty), paths in UTF-8:
//   get <path> <buffer size> <section> <key>  ->  <count> <buffer bytes 0 to count>
//   set <path> <section> <key> <value>        ->  ok | failed
// aget and aset make the same calls through Windows' own A functions (Windows
// build only; their paths must be in the code page).
#include "hex.h"
#include "ini_reference.h"
#include "platform/os/profile.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using probe::tohex;
using probe::unhex;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ini_probe <script>\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "ini_probe: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream in(line);
        std::string op, path;
        in >> op >> path;
        const bool windows = op.starts_with("a");
        if (windows && !tail::reference::available()) {
            std::cerr << "ini_probe: Windows' own functions are not here\n";
            return 2;
        }
        if (op == "get" || op == "aget") {
            std::size_t size = 0;
            std::string section, key;
            in >> size >> section >> key;
            // A filled buffer shows which bytes the call wrote.
            std::vector<char> buffer(size + 1, '\x7F');
            const std::size_t n = windows ? tail::reference::getString(unhex(section), unhex(key),
                                                                       buffer.data(), size, path)
                                          : tail::profile::getString(unhex(section), unhex(key), "",
                                                                     buffer.data(), size, path);
            const std::size_t shown = std::min(n + 1, size);
            std::cout << n << ' ' << tohex(std::string_view(buffer.data(), shown)) << '\n';
        } else if (op == "set" || op == "aset") {
            std::string section, key, value;
            in >> section >> key >> value;
            const bool ok =
                windows
                    ? tail::reference::writeString(unhex(section), unhex(key), unhex(value), path)
                    : tail::profile::writeString(unhex(section), unhex(key), unhex(value), path);
            std::cout << (ok ? "ok" : "failed") << '\n';
        } else if (!op.empty()) {
            std::cerr << "ini_probe: unknown call " << op << "\n";
            return 2;
        }
    }
    return 0;
}
