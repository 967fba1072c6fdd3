#include "slots/slot_commands.h"

#include "app_title.h"
#include "platform/desktop.h"
#include "platform/window_system.h"
#include "store/data_folder.h"
#include "store/tail_files.h"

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

PasteIn::PasteIn(Desktop& desktop) : desktop_(desktop) {}

PasteIn::~PasteIn() = default;

void PasteIn::start(Window& form, const TailSlot& slot) {
    auto& read = reads_[static_cast<std::size_t>(slot.number - 1)];
    read.reset(); // a second click: the clipboard of now counts
    // The slot changes only once the text is in: a clipboard another program holds
    // open, or whose owner never answers, must not cost the slot its text.
    auto pending = desktop_.readClipboardText(
        [this, &form, &slot, before = form.text(slot.text)](ClipboardText answer) {
            using Status = ClipboardText::Status;
            // What the user typed meanwhile is newer than the click.
            if (answer.status == Status::Unreadable || form.text(slot.text) != before)
                return;
            if (answer.status == Status::TooLarge || !fitsInTailFile(answer.text)) {
                desktop_.messageBox(pasteInTooLargeMessage(slot.number), kAppTitle);
                return;
            }
            form.setText(slot.text, answer.text);
        });
    // Answered at once, the read is over; a click meanwhile (behind a message box)
    // may have started another.
    if (pending)
        read = std::move(pending);
}

void PasteIn::giveUp() {
    for (auto& read : reads_)
        read.reset();
}

void showCheckValues(const Window& form, Desktop& desktop) {
    for (const TailSlot& slot : kTailSlots)
        desktop.messageBox(std::to_string(form.value(slot.check)), kAppTitle);
}

} // namespace tail
