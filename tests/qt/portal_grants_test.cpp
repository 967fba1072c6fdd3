// What the desktop's portals granted, kept between runs: the file a later start reads
// to know whether the desktop will ask the user again.
#include "platform/portal/portal_grants.h"
#include "unit/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tail {
namespace {

TEST(PortalGrants, ReadsWhatItWroteAndPassesOverWhatItDoesNotKnow) {
    struct Case {
        const char* what;
        std::string text;
        std::string token;
        std::vector<HotKey> keys;
        bool told;
    } cases[] = {
        {"nothing", "", "", {}, false},
        {"all",
         "remote_desktop_token=3a3f-46c9\nshortcuts=F8 F9 F10\ntold_x11_only=1\n",
         "3a3f-46c9",
         {HotKey::F8, HotKey::F9, HotKey::F10},
         true},
        {"edited on Windows",
         "shortcuts=F10 F8\r\nremote_desktop_token=t\r\n",
         "t",
         {HotKey::F10, HotKey::F8},
         false},
        {"a newer program's lines and names",
         "# comment\nshortcuts=F8 F11 F8  F9\nfuture_key=1\ntold_x11_only=yes\n",
         "",
         {HotKey::F8, HotKey::F9},
         false},
        {"no line end at the end", "remote_desktop_token=abc", "abc", {}, false},
    };
    for (const Case& c : cases) {
        const PortalGrants grants = PortalGrants::parse(c.text);
        EXPECT_EQ(grants.restoreToken, c.token) << c.what;
        EXPECT_EQ(grants.approvedKeys, c.keys) << c.what;
        EXPECT_EQ(grants.toldX11Only, c.told) << c.what;
        const PortalGrants again = PortalGrants::parse(grants.text());
        EXPECT_EQ(again.restoreToken, grants.restoreToken) << c.what;
        EXPECT_EQ(again.approvedKeys, grants.approvedKeys) << c.what;
        EXPECT_EQ(again.toldX11Only, grants.toldX11Only) << c.what;
    }
}

// In the user's state folder, which only the user may read (the token lets a
// program type into every window), and never in the data folder a user copies.
TEST(PortalGrants, KeptInTheUsersStateFolderForTheUserAlone) {
    TempFolder home;
    const std::string state = home.utf8() + "/state";
    ASSERT_EQ(setenv("XDG_STATE_HOME", state.c_str(), 1), 0);
    EXPECT_EQ(portalGrantsPath(), state + "/xinglu-tail/portal-grants");
    EXPECT_TRUE(loadPortalGrants().restoreToken.empty()) << "nothing granted yet";

    PortalGrants grants;
    grants.restoreToken = "2f95b31e";
    grants.approvedKeys = {HotKey::F9};
    ASSERT_EQ(savePortalGrants(grants), std::nullopt);
    EXPECT_EQ(loadPortalGrants().restoreToken, "2f95b31e");
    EXPECT_EQ(loadPortalGrants().approvedKeys, std::vector<HotKey>{HotKey::F9});
    const auto folder = std::filesystem::path(state) / "xinglu-tail";
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "no temporary file left beside it";

    // A relative state home is not one; the home's own is used instead.
    ASSERT_EQ(setenv("XDG_STATE_HOME", "state", 1), 0);
    const std::string userHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ASSERT_EQ(setenv("HOME", home.utf8().c_str(), 1), 0);
    EXPECT_EQ(portalGrantsPath(), home.utf8() + "/.local/state/xinglu-tail/portal-grants");
    setenv("HOME", userHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace tail
