#pragma once
// Keys injected into the focused window: the paste and the line end after it.
#include <string_view>

namespace tail {

// The key chords the program injects.
enum class Chord { CtrlV, CtrlEnter };

// "^v" and "^{ENTER}", the notation the logs and messages use.
std::string_view chordName(Chord chord);

class Injection {
  public:
    virtual ~Injection() = default;
    // Injects the chord into the window that has the keyboard focus; returns at once.
    // False when it was not sent: that window's program runs with higher rights than
    // this one (on Windows, as administrator), and its desktop would drop the keys
    // without a word.
    virtual bool sendChord(Chord chord) = 0;
};

} // namespace tail
