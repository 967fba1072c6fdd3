#pragma once
// A file that could not be read or written, and why: what the store reports and
// what the desktops' session end hands on to the user.
#include <string>

namespace tail {

struct FileProblem {
    std::string path; // UTF-8
    std::string reason;
};

} // namespace tail
