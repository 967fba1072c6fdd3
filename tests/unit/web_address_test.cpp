/*
 * Runs isWebAddress over a table of accepted and refused addresses.
 */
#include "store/web_address.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com/", true},    {"http://example.com/a?b=c#d", true},
        {"HTTPS://Example.com", true},     {"https://", false},
        {"https:///path", false},          {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},    {"ftp://example.com/", false},
        {"-a https://example.com", false}, {"https://example.com/a b", false},
        {"https://example.com/\n", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(c.url), c.ok) << c.url;
}

} // namespace
} // namespace tail
