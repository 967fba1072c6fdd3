#pragma once
#include <string>
#include <string_view>

namespace tail {

// The program's web addresses: settings with built-in defaults.
struct WebAddresses {
    // The author's homepage: the splash, "作者主页" and the help window open it.
    std::string homepage = "https://brisvan.example.com/";
    // The product's page on the forum, opened by the help window's "点击进入".
    std::string forum = "https://tieba.example.com/f?kw=%E6%98%9F%E9%B9%BF%E4%BB%94";
    // The signature page, shown in its own window. It carries a user's id and the
    // token issued for it: it is never written to a log.
    std::string signature = "https://signatures.example.com/app?bd_user=2046813579"
                            "&bd_sig=5f0c3a9e1b7d42c68e9a0f4b2d6c8e17&canvas_pos=search"
                            "&keyword=%E4%B8%AA%E6%80%A7%E7%AD%BE%E5%90%8D";
};

// True for an http or https address with a host and no blanks or control
// characters: the only kind of address the program hands to the desktop.
bool isWebAddress(std::string_view url);

} // namespace tail
