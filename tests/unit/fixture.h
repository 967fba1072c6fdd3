#pragma once
#include "forms/form1.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "store/data_folder.h"
#include "temp_folder.h"

namespace tail {

// The main window loaded and shown on the recording fakes, the program in a
// temporary folder of its own.
struct MainWindowFixture {
    TempFolder programFolder;
    FakeDesktop desktop;
    FakeWindowSystem windows;
    WebAddresses addresses;
    Form1 form{desktop, windows, addresses};
    FakeWindow* win = nullptr;

    // `tellsPresses` false: a desktop that cannot tell of each press, read at each tick.
    explicit MainWindowFixture(bool tellsPresses = true) {
        desktop.tellsPresses = tellsPresses;
        desktop.folder = programFolder.utf8();
        form.show(dataFolderOf(programFolder.utf8()));
        win = windows.find("Form1");
        // The load's skin calls and window records; the tests look at what follows.
        desktop.log.clear();
        windows.log.clear();
    }
    // The form's timer ticks; a press is served from the event loop at once.
    void tick() { win->tick("Timer2"); }
    void serve() { windows.advance(HotkeyPoller::kChordMs); }
};

using Log = std::vector<std::string>;

// Takes the main window's skin calls out of a desktop's log; the skin has tests of
// its own.
inline void dropSkinCalls(Log& log) {
    std::erase_if(log, [](const std::string& line) {
        return line.starts_with("skin load ") || line.starts_with("SkinH_");
    });
}

} // namespace tail
