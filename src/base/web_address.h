#pragma once
// A web address the program may hand to a browser: http or https with a host, no
// blanks or control characters. parse() is the only way to make one, so whoever
// takes a WebAddress takes one that was checked.
#include <optional>
#include <string>
#include <string_view>

namespace tail {

class WebAddress {
  public:
    // nullopt for anything else than such an address.
    static std::optional<WebAddress> parse(std::string_view text);

    const std::string& text() const { return text_; }
    bool operator==(const WebAddress&) const = default;

  private:
    explicit WebAddress(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace tail
