// Runs code page conversions from a script and prints what they give, so the
// Linux program's code page 936 can be held against Windows' own (under Wine).
// One conversion per line, bytes in hex ("-" for none):
//   to <page> <bytes>     ->  the UTF-8 of code page bytes, or "refused"
//   from <page> <utf-8>   ->  the code page bytes of UTF-8 text, or "refused"
//   acp                   ->  the system's code page number
#include "hex.h"
#include "platform/os/codepage.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using probe::tohex;
using probe::unhex;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: codepage_probe <script>\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "codepage_probe: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::string line;
    std::string out;
    while (std::getline(script, line)) {
        std::istringstream in(line);
        std::string op, bytes;
        unsigned page = 0;
        in >> op;
        if (op == "acp") {
            out += std::to_string(tail::codepage::number()) + '\n';
            continue;
        }
        in >> page >> bytes;
        std::optional<std::string> result;
        if (op == "to")
            result = tail::codepage::toUtf8(unhex(bytes), page);
        else if (op == "from")
            result = tail::codepage::fromUtf8(unhex(bytes), page);
        else if (op.empty())
            continue;
        else {
            std::cerr << "codepage_probe: unknown call " << op << "\n";
            return 2;
        }
        out += result ? tohex(*result) : "refused";
        out += '\n';
    }
    std::cout << out;
    return 0;
}
