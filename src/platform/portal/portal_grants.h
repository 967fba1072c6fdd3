#pragma once
// What the user granted the program through the desktop portals, kept between
// runs in the user's state folder ($XDG_STATE_HOME/xinglu-tail/portal-grants):
// the remote desktop's restore token and the keys the user let it bind. Never in
// the data folder, which a user copies to another machine with the texts: a grant
// is this desktop's, and the token lets a program type without asking.
#include "base/hot_key.h"

#include <optional>
#include <string>
#include <vector>

namespace tail {

struct PortalGrants {
    std::string restoreToken;         // "" when none was granted
    std::vector<HotKey> approvedKeys; // keys the user let the program bind
    // The user was told that the desktop offers no portals, and so the keys work in
    // X windows only: told once, not at every start.
    bool toldX11Only = false;

    bool approved(HotKey key) const;
    // Every slot's key: binding them asks the user nothing.
    bool approvedAll() const;
    // "remote_desktop_token=…", "shortcuts=F8 F9 F10" and "told_x11_only=1" lines; unknown lines
    // and names are passed over, so that an older program reads a newer file.
    static PortalGrants parse(const std::string& text);
    std::string text() const;
};

// The file's path; none without a home folder.
std::optional<std::string> portalGrantsPath();
// Nothing granted when the file is missing or unreadable.
PortalGrants loadPortalGrants();
// Replaces the file as a whole (its folder made, readable by the user only); the
// reason when it could not.
std::optional<std::string> savePortalGrants(const PortalGrants& grants);

} // namespace tail
