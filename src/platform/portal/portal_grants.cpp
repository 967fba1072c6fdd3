/*
 * Turns the user's grants into a short text of key=value lines and back, and keeps that text in
 * one file. Loading goes from the path through the read to the parser, and a failure on the way
 * ends in default grants, so a caller cannot tell a missing file from one that grants nothing.
 * Saving makes the folder, closes it to others, then replaces the file. Writer and parser share
 * the same key constants, so both sides change together.
 */
#include "platform/portal/portal_grants.h"

#include "base/tail_slot.h"
#include "platform/os/file_io.h"
#include "platform/x11/linux_folders.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace tail {

namespace {

constexpr std::string_view kTokenKey = "remote_desktop_token=";
constexpr std::string_view kKeysKey = "shortcuts=";
constexpr std::string_view kToldKey = "told_x11_only=";
constexpr std::uintmax_t kMostBytes = 64 * 1024;

} // namespace

bool PortalGrants::approved(HotKey key) const {
    return std::find(approvedKeys.begin(), approvedKeys.end(), key) != approvedKeys.end();
}

bool PortalGrants::approvedAll() const {
    return std::all_of(kTailSlots.begin(), kTailSlots.end(),
                       [this](const TailSlot& slot) { return approved(slot.hotkey); });
}

PortalGrants PortalGrants::parse(const std::string& text) {
    PortalGrants grants;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // getline leaves the carriage return of a CRLF line, which would become part of the token
        // or make "1\r" differ from "1".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with(kTokenKey)) {
            // Of several token lines the last one counts, while several shortcuts lines add up.
            grants.restoreToken = line.substr(kTokenKey.size());
        } else if (line.starts_with(kToldKey)) {
            grants.toldX11Only = line.substr(kToldKey.size()) == "1";
        } else if (line.starts_with(kKeysKey)) {
            // Names are split at white space and a repeated one is taken once: "F8 F9 F8" gives
            // two keys, in the order F8, F9.
            std::istringstream names(line.substr(kKeysKey.size()));
            for (std::string name; names >> name;)
                for (const TailSlot& slot : kTailSlots)
                    if (name == hotKeyName(slot.hotkey) && !grants.approved(slot.hotkey))
                        grants.approvedKeys.push_back(slot.hotkey);
        }
    }
    return grants;
}

std::string PortalGrants::text() const {
    std::string text =
        "# What this desktop let xinglu-tail do; remove the file to be asked again.\n";
    text += std::string(kTokenKey) + restoreToken + "\n" + std::string(kKeysKey);
    // The space goes before every name but the first; without keys the line stays "shortcuts=",
    // which parses back to an empty list.
    for (std::size_t i = 0; i < approvedKeys.size(); ++i)
        text += (i ? " " : "") + std::string(hotKeyName(approvedKeys[i]));
    return text + "\n" + std::string(kToldKey) + (toldX11Only ? "1" : "0") + "\n";
}

std::optional<std::string> portalGrantsPath() {
    const std::optional<std::string> state = xdgBaseFolder("XDG_STATE_HOME", ".local/state");
    if (!state)
        return std::nullopt;
    return *state + "/xinglu-tail/portal-grants";
}

PortalGrants loadPortalGrants() {
    const std::optional<std::string> path = portalGrantsPath();
    if (!path)
        return {};
    const FileRead read = readFile(*path, kMostBytes);
    return read.status == FileRead::Status::Ok ? PortalGrants::parse(read.bytes) : PortalGrants{};
}

std::optional<std::string> savePortalGrants(const PortalGrants& grants) {
    const std::optional<std::string> path = portalGrantsPath();
    if (!path)
        return "no home folder to keep it in";
    const std::filesystem::path folder = pathFromUtf8(*path).parent_path();
    std::error_code error;
    // A folder that already exists is no error here, so each save can run this.
    std::filesystem::create_directories(folder, error);
    if (error)
        return describeError(error);
    // The token lets a program type into every window: the user's alone.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    return replaceFile(*path, grants.text());
}

} // namespace tail
