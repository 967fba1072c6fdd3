// save_loop: saves the main window's slots and options again and again, through the
// program's own Form1 on the recording fakes, as the close does. The fault tests kill
// it at random moments and look at what the files hold.
//
//   save_loop <program folder> <first round> <last round>
//
// Round n sets slot s's text to roundText(s, n) and every option to n % 2,
// then saves; it prints "saved n" once the save has returned.
#include "forms/form1.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "store/data_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Texts of different lengths, so that a file cut short shows; the test builds the
// same ones. Pure ASCII and Chinese: the GBK file differs from the UTF-8 text.
std::string roundText(int slot, int round) {
    std::string text;
    for (int i = 0; i <= round % 40; ++i)
        text += "尾巴" + std::to_string(slot) + " round " + std::to_string(round) + "；";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_loop <program folder> <first round> <last round>\n");
        return 2;
    }
    tail::FakeDesktop desktop;
    tail::FakeWindowSystem windows;
    tail::WebAddresses addresses;
    tail::Form1 form{desktop, windows, addresses};
    desktop.folder = argv[1];
    if (!form.show(tail::dataFolderOf(argv[1]))) {
        std::fprintf(stderr, "save_loop: the load failed\n");
        return 1;
    }
    tail::Window& window = *form.window();
    const int last = std::atoi(argv[3]);
    for (int round = std::atoi(argv[2]); round <= last; ++round) {
        for (int slot = 1; slot <= 3; ++slot) {
            window.setText("Text" + std::to_string(slot), roundText(slot, round));
            window.setValue("Check" + std::to_string(slot), round % 2);
        }
        if (!form.saveFiles().empty()) {
            std::fprintf(stderr, "save_loop: round %d could not save\n", round);
            return 1;
        }
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
    return 0;
}
