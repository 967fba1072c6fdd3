// SkinH.so: the skin library of the Linux program. Qt's application palette and
// font reach every widget, those made later included, so attaching needs no hook.
#include "skin/skin_file.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStringList>

namespace {

using tail::skin::Colour;
using tail::skin::Skin;

QColor qcolor(const Colour& c) {
    return QColor(c.r, c.g, c.b);
}

// Backgrounds in every state; text colours only where the widget is enabled, so a
// disabled control still looks disabled.
void set(QPalette& palette, QPalette::ColorRole role, const std::optional<Colour>& colour,
         bool text) {
    if (!colour)
        return;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (!text || group != QPalette::Disabled)
            palette.setColor(group, role, qcolor(*colour));
}

void applySkin(const Skin& skin) {
    // A widget whose own palette sets a role (the labels the program colours) keeps
    // it: an application palette only fills the roles a widget leaves unset.
    QPalette palette = QApplication::palette();
    set(palette, QPalette::Window, skin.windowBackground, false);
    // Labels draw in WindowText: the label colour wins over the window's text.
    set(palette, QPalette::WindowText, skin.labelText ? skin.labelText : skin.windowText, true);
    set(palette, QPalette::Button, skin.buttonFace, false);
    set(palette, QPalette::ButtonText, skin.buttonText, true);
    set(palette, QPalette::Base, skin.textBoxBackground, false);
    set(palette, QPalette::Text, skin.textBoxText, true);
    QApplication::setPalette(palette);

    if (skin.fontFamilies.empty() && !skin.fontPoints)
        return;
    QFont font = QApplication::font();
    if (!skin.fontFamilies.empty()) {
        QStringList families;
        for (const auto& f : skin.fontFamilies)
            families << QString::fromStdString(f);
        font.setFamilies(families);
    }
    if (skin.fontPoints)
        font.setPointSizeF(*skin.fontPoints);
    QApplication::setFont(font);
}

} // namespace

extern "C" {

// Qt needs no hook: the palette set by SkinH_AttachEx reaches later windows too.
__attribute__((visibility("default"))) int SkinH_Attach(void) {
    return 1;
}

// 1 when the skin was applied; 0 when there is no application or the file gave
// nothing to apply (the windows keep their look).
__attribute__((visibility("default"))) int SkinH_AttachEx(const char* skinFile, const char* name) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    const Skin skin = tail::skin::loadSkin(skinFile, name ? name : "");
    if (skin.empty())
        return 0;
    applySkin(skin);
    return 1;
}

} // extern "C"
