#pragma once
// A failed property in a fuzz target: says which and aborts, which libFuzzer keeps
// as a crash with the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tail::fuzz {

inline void check(bool holds, const char* property) {
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

inline std::string_view bytes(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace tail::fuzz
