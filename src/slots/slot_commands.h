#pragma once
// The slot editing commands of the main window: the lock toggle, the paste-in
// command and the check-value display.
#include "base/tail_slot.h"
#include "platform/desktop.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tail {

class Window;
class WindowSystem;

// The lock button's caption names what the next press does.
inline constexpr std::string_view kUnlockCaption = "开锁"; // the slot is locked
inline constexpr std::string_view kLockCaption = "锁住";   // the slot is editable

// The slots whose lock button or paste-in button is `control`; nullptr for others.
const TailSlot* slotOfLockButton(std::string_view control);
const TailSlot* slotOfPasteButton(std::string_view control);

// "开锁" unlocks the slot's text box; any other caption locks it (read-only and
// disabled). The caption then names the opposite action.
void toggleLock(Window& form, const TailSlot& slot);

// The paste-in command: replaces a slot's text with the clipboard's text; no text
// on the clipboard empties the slot. The clipboard itself is left unchanged. The
// text may come in after the click (another program owns the clipboard), and each
// slot's read is its own: a click on another slot leaves it going, a second click
// on the same slot starts it again. A clipboard another program holds open is asked
// again for a moment. The slot keeps its text when the clipboard cannot be read (the
// user is told when it stayed busy), when its text would make a tail file the next
// start refuses (the user is told), and when the user has changed the slot since the
// click.
class PasteIn {
  public:
    PasteIn(Clipboard& clipboard, Shell& shell, WindowSystem& windows);
    ~PasteIn();
    PasteIn(const PasteIn&) = delete;
    PasteIn& operator=(const PasteIn&) = delete;

    void start(Window& form, const TailSlot& slot);
    // Gives up the reads still under way: their texts never come in. Before the
    // form they were started on goes.
    void giveUp();

  private:
    // One try at the read: `before` is the slot's text at the click, `since` when
    // the clipboard was first found busy (-1: not yet).
    void read(Window& form, const TailSlot& slot, unsigned generation, std::string before,
              long long since);

    Clipboard& clipboard_;
    Shell& shell_;
    WindowSystem& windows_;
    std::array<std::unique_ptr<ClipboardRead>, kTailSlots.size()> reads_;
    // By slot: a try that waited for a busy clipboard is stale once this moves on.
    std::array<unsigned, kTailSlots.size()> generations_{};
    // Timer callbacks may outlive the command; they hold this weakly.
    std::shared_ptr<PasteIn*> self_ = std::make_shared<PasteIn*>(this);
};

// Shows Check1 to Check3's values in three message boxes in turn, each after the
// previous one was closed.
void showCheckValues(const Window& form, Shell& shell);

} // namespace tail
