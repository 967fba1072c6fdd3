#include "forms/form2.h"

#include "forms/link_cursor.h"
#include "forms/secondary_defs.h"
#include "platform/desktop.h"
#include "platform/os/file_io.h"
#include "store/data_folder.h"

namespace tail {

Form2::Form2(Shell& shell, WindowSystem& windows, const WebAddresses& addresses,
             const std::string& dataFolder)
    : SecondaryWindow(windows, kForm2), shell_(shell), addresses_(addresses),
      dataFolder_(dataFolder) {}

void Form2::loaded(Window& window) {
    // The address label shows the address it opens.
    window.setText("Label8", addresses_.homepage.text());
    // Where the texts are kept: beside the program or in the user's data home.
    window.setText("Text2", shownPath(dataFolder_));
    window.setReadOnly("Text2", true);
}

const WebAddress* Form2::linkOf(std::string_view control) const {
    if (control == "Label8")
        return &addresses_.homepage;
    if (control == "Label4")
        return &addresses_.forum;
    return nullptr;
}

void Form2::onClick(std::string_view control) {
    if (control == "Command1") {
        window()->close();
    } else if (const WebAddress* address = linkOf(control)) {
        // The window stays open; each click opens the page again.
        shell_.openUrl(*address);
    }
}

void Form2::onMouseDown(std::string_view control, int buttons) {
    if (linkOf(control))
        handCursorOnPress(*window(), buttons);
}

void Form2::onMouseMove(std::string_view control, int buttons) {
    if (linkOf(control))
        handCursorOnMove(*window(), buttons);
}

} // namespace tail
