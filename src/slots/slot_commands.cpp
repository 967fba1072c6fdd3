#include "slots/slot_commands.h"

#include "app_title.h"
#include "platform/desktop.h"
#include "platform/window_system.h"
#include "slots/busy_clipboard.h"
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

PasteIn::PasteIn(Clipboard& clipboard, Shell& shell, WindowSystem& windows)
    : clipboard_(clipboard), shell_(shell), windows_(windows) {}

PasteIn::~PasteIn() = default;

void PasteIn::start(Window& form, const TailSlot& slot) {
    const auto n = static_cast<std::size_t>(slot.number - 1);
    reads_[n].reset(); // a second click: the clipboard of now counts
    read(form, slot, ++generations_[n], form.text(slot.text), -1);
}

void PasteIn::read(Window& form, const TailSlot& slot, unsigned generation, std::string before,
                   long long since) {
    const auto n = static_cast<std::size_t>(slot.number - 1);
    // The slot changes only once the text is in: a clipboard another program holds
    // open, or whose owner never answers, must not cost the slot its text.
    // Every character takes a byte of a tail file at least: a text of more characters
    // than a tail file holds bytes is not even read to the end.
    auto pending = clipboard_.readClipboardText(
        kMaxTailFileBytes, [this, &form, &slot, generation, before, since](ClipboardText answer) {
            using Status = ClipboardText::Status;
            // What the user typed meanwhile is newer than the click.
            if (answer.status == Status::Unreadable || form.text(slot.text) != before)
                return;
            if (answer.status == Status::Busy) {
                const long long now = windows_.monotonicMs();
                const long long first = since < 0 ? now : since;
                if (now - first >= kBusyClipboardWaitMs) {
                    tellClipboardBusy(clipboard_, shell_,
                                      "paste-in of slot " + std::to_string(slot.number),
                                      "“粘贴入内”没有读到剪贴板，小尾巴没有改变，请稍后再点一次。");
                    return;
                }
                windows_.singleShot(kBusyClipboardRetryMs, [self = std::weak_ptr(self_), &form,
                                                            &slot, generation, before, first] {
                    const auto alive = self.lock();
                    const auto n = static_cast<std::size_t>(slot.number - 1);
                    if (alive && (*alive)->generations_[n] == generation)
                        (*alive)->read(form, slot, generation, before, first);
                });
                return;
            }
            if (answer.status == Status::TooLarge || !fitsInTailFile(answer.text)) {
                shell_.messageBox(pasteInTooLargeMessage(slot.number), kAppTitle);
                return;
            }
            form.setText(slot.text, answer.text);
        });
    // Answered at once, the read is over; a click meanwhile (behind a message box)
    // may have started another.
    if (pending)
        reads_[n] = std::move(pending);
}

void PasteIn::giveUp() {
    for (auto& read : reads_)
        read.reset();
    for (unsigned& generation : generations_)
        ++generation; // a try waiting for a busy clipboard comes to nothing
}

void showCheckValues(const Window& form, Shell& shell) {
    for (const TailSlot& slot : kTailSlots)
        shell.messageBox(std::to_string(form.value(slot.check)), kAppTitle);
}

} // namespace tail
