// app_tables: writes the program's own tables as JSON, for the end-to-end tests, so
// that they click a control by its name and never hold a copy of a rectangle, title
// or file name.
//
//   app_tables <output file>
//
// {"title", "tick_ms", "data_folder", "data_home_folder", "tail_files", "options_file",
//  "tail_file_limit", "skin_library", "skin_file",
//  "slots": [{"number", "key", "label", "text", "check", "lock", "paste", "takes_key"}],
//  "forms": {name: {"title", "client": [w, h], "centred", "corner": [left, top],
//                   "controls": {name: {"kind", "rect": [l, t, w, h], "parent",
//                                       "interval"}}}}}
// Sizes and places in twips, as the definitions give them; a control's rectangle is in
// its parent's client area (a panel's, "" for the window's). The data home folder is
// the data folder's path in the user's data home, for a program without one beside it;
// the skin library's name has no suffix (the desktop adds its own). The slots name
// each slot's key and its controls by role, so that a test clicks "slot 1's paste-in
// button" rather than a control name it would have to keep in step with the program.
#include "app_title.h"
#include "base/tail_slot.h"
#include "forms/form1_def.h"
#include "forms/form_list.h"
#include "platform/desktop.h"
#include "platform/os/file_io.h"
#include "store/data_folder.h"
#include "store/tail_files.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace tail;

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c; // UTF-8 passes through
        }
    }
    return out + "\"";
}

std::string_view kindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label:
        return "Label";
    case ControlKind::TextBox:
        return "TextBox";
    case ControlKind::Button:
        return "Button";
    case ControlKind::CheckBox:
        return "CheckBox";
    case ControlKind::PictureBox:
        return "PictureBox";
    case ControlKind::Image:
        return "Image";
    case ControlKind::Line:
        return "Line";
    case ControlKind::Timer:
        return "Timer";
    case ControlKind::Menu:
        return "Menu";
    case ControlKind::Browser:
        return "Browser";
    }
    return "?";
}

std::string pair(int a, int b) {
    return "[" + std::to_string(a) + ", " + std::to_string(b) + "]";
}

std::string formJson(const WindowDef& def) {
    std::string out = "{\"title\": " + jsonString(def.caption) +
                      ", \"client\": " + pair(def.clientWidth, def.clientHeight) +
                      ", \"centred\": " + (def.centred ? "true" : "false") +
                      ", \"corner\": " + pair(def.left, def.top) + ", \"controls\": {";
    const char* separator = "\n";
    for (const ControlDef& c : def.controls) {
        const Twips& r = c.rect;
        out += separator;
        out += "      " + jsonString(c.name) + ": {\"kind\": " + jsonString(kindName(c.kind)) +
               ", \"rect\": [" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
               std::to_string(r.width) + ", " + std::to_string(r.height) +
               "], \"parent\": " + jsonString(c.parent) +
               ", \"interval\": " + std::to_string(c.interval) + "}";
        separator = ",\n";
    }
    return out + "}}";
}

std::string slotsJson() {
    std::string out = "[";
    const char* separator = "\n";
    for (const TailSlot& slot : kTailSlots) {
        out += separator;
        out += "  {\"number\": " + std::to_string(slot.number) +
               ", \"key\": " + jsonString(hotKeyName(slot.hotkey)) +
               ", \"label\": " + jsonString(slot.label) + ", \"text\": " + jsonString(slot.text) +
               ", \"check\": " + jsonString(slot.check) +
               ", \"lock\": " + jsonString(slot.lockButton) +
               ", \"paste\": " + jsonString(slot.pasteButton) +
               ", \"takes_key\": " + (slot.takesKey ? "true" : "false") + "}";
        separator = ",\n";
    }
    return out + "]";
}

// The last part of a path the data folder functions build.
std::string_view fileName(std::string_view path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_tables <output file>\n");
        return 2;
    }
    const std::string folder = dataFolderOf("");
    // A program folder that has no data folder beside it, in a data home named "~".
    const std::string inDataHome = chooseDataFolder("/no such program folder", "~");
    std::string json = "{\"title\": " + jsonString(kAppTitle) +
                       ",\n \"tick_ms\": " + std::to_string(kForm1.find(kPollerTimer)->interval) +
                       ",\n \"data_folder\": " + jsonString(fileName(folder)) +
                       ",\n \"data_home_folder\": " + jsonString(inDataHome.substr(2)) +
                       ",\n \"tail_files\": [";
    for (int slot = 1; slot <= 3; ++slot)
        json += (slot > 1 ? ", " : "") + jsonString(fileName(tailFilePath(folder, slot)));
    json += "],\n \"options_file\": " + jsonString(fileName(optionsFilePath(folder))) +
            ",\n \"tail_file_limit\": " + std::to_string(kMaxTailFileBytes) +
            ",\n \"skin_library\": " + jsonString(fileName(skinLibraryPath(folder))) +
            ",\n \"skin_file\": " + jsonString(fileName(skinFilePath(folder))) +
            ",\n \"slots\": " + slotsJson() + ",\n \"forms\": {";
    const char* separator = "\n";
    for (const WindowDef* def : allWindowDefs()) {
        json += separator;
        json += "  " + jsonString(def->name) + ": " + formJson(*def);
        separator = ",\n";
    }
    json += "}}\n";
    if (const auto error = replaceFile(argv[1], json)) {
        std::fprintf(stderr, "app_tables: %s: %s\n", argv[1], error->c_str());
        return 1;
    }
    return 0;
}
