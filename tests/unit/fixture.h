#pragma once
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "store/data_folder.h"
#include "temp_folder.h"
#include "windows/form1.h"

namespace tail {

// The main window loaded and shown on the recording fakes, the program in a
// temporary folder of its own.
struct MainWindowFixture {
    TempFolder programFolder;
    FakeDesktop desktop;
    FakeWindowSystem windows;
    Form1 form{desktop, windows, WebAddresses{}};
    FakeWindow* win = nullptr;

    MainWindowFixture() {
        desktop.folder = programFolder.utf8();
        form.show(dataFolderOf(programFolder.utf8()));
        win = windows.find("Form1");
    }
    void tick() { win->tick("Timer2"); }
};

using Log = std::vector<std::string>;

} // namespace tail
