#pragma once
// The program's web addresses: built-in defaults, which the options file may
// replace in its section [web], keys homepage=, forum= and signature=. A value
// replaces the default only when it is a web address; the program never writes
// the section.
#include "base/web_address.h"

#include <string_view>

namespace tail {

struct WebAddresses {
    // The author's homepage: the splash, "作者主页" and the help window open it.
    WebAddress homepage = WebAddress::parse("https://brisvan.example.com/").value();
    // The product's page on the forum, opened by the help window's "点击进入".
    WebAddress forum =
        WebAddress::parse("https://tieba.example.com/f?kw=%E6%98%9F%E9%B9%BF%E4%BB%94").value();
    // The signature page, shown in its own window. It carries a user's id and the
    // token issued for it: it is never written to a log.
    WebAddress signature =
        WebAddress::parse("https://signatures.example.com/app?bd_user=2046813579"
                          "&bd_sig=5f0c3a9e1b7d42c68e9a0f4b2d6c8e17&canvas_pos=search"
                          "&keyword=%E4%B8%AA%E6%80%A7%E7%AD%BE%E5%90%8D")
            .value();
};

void loadWebAddresses(std::string_view iniPath, WebAddresses& addresses);

} // namespace tail
