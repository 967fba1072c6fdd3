/*
 * Checks a window's definition in one pass over its controls and returns the faults as
 * "window.control: what" lines. Checking goes on after a fault, so one control can add several.
 */
#include "platform/window_def.h"

#include <set>

namespace tail {

std::vector<std::string> checkWindowDef(const WindowDef& def) {
    std::vector<std::string> faults;
    auto fault = [&](const ControlDef& c, std::string what) {
        faults.push_back(std::string(def.name) + "." + std::string(c.name) + ": " + what);
    };
    std::set<std::string_view> names;
    std::set<int> tabs;
    for (const ControlDef& c : def.controls) {
        if (c.name.empty() || !names.insert(c.name).second)
            fault(c, "name empty or used twice");
        // -1 marks a control that takes no focus, so several controls may share it.
        if (c.tabIndex >= 0 && !tabs.insert(c.tabIndex).second)
            fault(c, "tab index " + std::to_string(c.tabIndex) + " used twice");
        if (c.kind == ControlKind::Line && c.rect.width != 0 && c.rect.height != 0)
            fault(c, "a line must be horizontal or vertical");
        if (c.parent.empty())
            continue;
        // The parent comes first, so the backends can build the controls in order.
        const ControlDef* parent = nullptr;
        // The search stops at the control itself, so a parent defined later, or a control naming
        // itself, is not found.
        for (const ControlDef& p : def.controls) {
            if (&p == &c)
                break;
            if (p.name == c.parent)
                parent = &p;
        }
        const ControlKind wanted =
            c.kind == ControlKind::Menu ? ControlKind::Menu : ControlKind::PictureBox;
        // Nesting is one level deep: a menu entry can't hold entries, nor a panel another panel.
        if (!parent || parent->kind != wanted || !parent->parent.empty())
            fault(c, "parent " + std::string(c.parent) + " is not a top-level " +
                         (wanted == ControlKind::Menu ? "menu" : "picture box") + " before it");
        if (c.kind == ControlKind::Timer)
            fault(c, "a timer belongs to the window");
    }
    return faults;
}

} // namespace tail
