#include "slots/slot_commands.h"

#include "platform/desktop.h"
#include "platform/window_system.h"
#include "windows/app_title.h"

#include <string>

namespace tail {

const TailSlot* slotOfLockButton(std::string_view control) {
    for (const TailSlot& slot : kTailSlots)
        if (slot.lockButton == control)
            return &slot;
    return nullptr;
}

const TailSlot* slotOfPasteButton(std::string_view control) {
    for (const TailSlot& slot : kTailSlots)
        if (slot.pasteButton == control)
            return &slot;
    return nullptr;
}

void toggleLock(Window& form, const TailSlot& slot) {
    const bool unlock = form.text(slot.lockButton) == kUnlockCaption;
    form.setText(slot.lockButton, unlock ? kLockCaption : kUnlockCaption);
    form.setReadOnly(slot.text, !unlock);
    form.setEnabled(slot.text, unlock);
}

void pasteIn(Window& form, Desktop& desktop, const TailSlot& slot) {
    // The slot changes only once the text is in: a clipboard another program holds
    // open, or whose owner never answers, must not cost the slot its text.
    desktop.readClipboardText([&form, &slot](std::optional<std::string> text) {
        if (text)
            form.setText(slot.text, *text);
    });
}

void showCheckValues(const Window& form, Desktop& desktop) {
    for (const TailSlot& slot : kTailSlots)
        desktop.messageBox(std::to_string(form.value(slot.check)), kAppTitle);
}

} // namespace tail
