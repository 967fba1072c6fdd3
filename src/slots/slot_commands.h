#pragma once
// The slot editing commands of the main window: the lock toggle, the paste-in
// command and the check-value display.
#include "slots/tail_slot.h"

#include <string_view>

namespace tail {

class Desktop;
class Window;

// The lock button's caption names what the next press does.
inline constexpr std::string_view kUnlockCaption = "开锁"; // the slot is locked
inline constexpr std::string_view kLockCaption = "锁住";   // the slot is editable

// The slots whose lock button or paste-in button is `control`; nullptr for others.
const TailSlot* slotOfLockButton(std::string_view control);
const TailSlot* slotOfPasteButton(std::string_view control);

// "开锁" unlocks the slot's text box; any other caption locks it (read-only and
// disabled). The caption then names the opposite action.
void toggleLock(Window& form, const TailSlot& slot);

// Replaces the slot's text with the clipboard's text; no text on the clipboard
// empties the slot. A clipboard that cannot be read leaves the slot as it was.
// The clipboard itself is left unchanged. The text may come in after this returns
// (another program owns the clipboard): before `form` goes, cancel the read with
// an empty Desktop::readClipboardText.
void pasteIn(Window& form, Desktop& desktop, const TailSlot& slot);

// Shows Check1 to Check3's values in three message boxes in turn, each after the
// previous one was closed.
void showCheckValues(const Window& form, Desktop& desktop);

} // namespace tail
