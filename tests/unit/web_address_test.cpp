#include "base/web_address.h"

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
    for (const auto& c : cases) {
        const std::optional<WebAddress> parsed = WebAddress::parse(c.url);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.url;
        if (parsed) {
            EXPECT_EQ(parsed->text(), c.url) << "kept as written";
        }
    }
}

} // namespace
} // namespace tail
