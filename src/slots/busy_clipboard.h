#pragma once
// How long the program waits for a clipboard another program holds open, and what it
// tells the user when the wait was in vain: one rule for the paste and the paste-in.
#include <string_view>

namespace tail {

class Clipboard;
class Shell;

// Another program may hold the clipboard open for a moment (clipboard history, a
// remote desktop's clipboard, an input method, an office program): it is tried
// again after each short pause, on a timer, until it has been busy for this long.
inline constexpr int kBusyClipboardRetryMs = 25;
inline constexpr int kBusyClipboardWaitMs = 1000;

// Notes `what` did not happen, and tells the user, once a run for each holder and
// `outcome`, which program holds the clipboard and what came of it.
void tellClipboardBusy(Clipboard& clipboard, Shell& shell, std::string_view what,
                       std::string_view outcome);

} // namespace tail
