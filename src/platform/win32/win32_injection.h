#pragma once
// Keys injected on Windows: SendInput, into the foreground window.
#include "platform/injection.h"

namespace tail {

class Win32Injection : public Injection {
  public:
    // Not sent into a program that runs as administrator while this one does not:
    // Windows would drop the keys unseen.
    bool sendChord(Chord chord) override;
};

} // namespace tail
