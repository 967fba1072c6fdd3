/*
 * Builds the ControlDef rows of the window tables, usable in constant expressions. The builders
 * for the separate kinds go through control(), which fills the shared fields, and some then set
 * what their kind adds, such as a picture or an interval. Names and captions arrive as views,
 * fonts and colours as pointers, so the originals must live as long as the table that refers to
 * them.
 */
#pragma once
// Short constructors for the rows of a window's control table, so a table reads
// like the window it describes.
#include "platform/window_def.h"

namespace tail::build {

using K = ControlKind;

constexpr ControlDef control(K kind, std::string_view name, std::string_view caption = "",
                             Twips rect = {}, int tab = -1, std::string_view parent = "") {
    // Starts from ControlDef's own defaults, so a builder sets only the fields its kind changes.
    ControlDef c{};
    c.kind = kind;
    c.name = name;
    c.caption = caption;
    c.rect = rect;
    c.tabIndex = tab;
    c.parent = parent;
    return c;
}

constexpr ControlDef button(std::string_view name, std::string_view caption, Twips rect, int tab,
                            std::string_view parent = "") {
    return control(K::Button, name, caption, rect, tab, parent);
}

constexpr ControlDef label(std::string_view name, std::string_view caption, Twips rect,
                           std::string_view parent = "", const FontDef* font = nullptr,
                           const Rgb* color = nullptr) {
    ControlDef c = control(K::Label, name, caption, rect, -1, parent);
    c.font = font;
    c.foreColor = color;
    return c;
}

constexpr ControlDef picture(std::string_view name, std::string_view asset, Twips rect, int tab,
                             std::string_view parent = "") {
    ControlDef c = control(K::PictureBox, name, "", rect, tab, parent);
    c.picture = asset;
    return c;
}

constexpr ControlDef image(std::string_view name, std::string_view asset, Twips rect,
                           std::string_view parent = "") {
    ControlDef c = control(K::Image, name, "", rect, -1, parent);
    c.picture = asset;
    return c;
}

// The interval is in milliseconds: the splash passes 3000 for its three seconds.
constexpr ControlDef timer(std::string_view name, int interval) {
    ControlDef c = control(K::Timer, name);
    c.interval = interval;
    return c;
}

constexpr ControlDef menu(std::string_view name, std::string_view caption,
                          std::string_view parent = "") {
    return control(K::Menu, name, caption, {}, -1, parent);
}

} // namespace tail::build
