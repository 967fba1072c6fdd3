#pragma once
// The program's windows and how it starts; each desktop's main() runs it.
#include "app_title.h"
#include "forms/form1.h"
#include "forms/form3.h"

namespace tail {

class Program {
  public:
    Program(Desktop desktop, WindowSystem& windows, WebAddresses addresses = {});

    // Chooses the data folder (see chooseDataFolder) and shows the splash, which hands
    // over to the main window. Ends the program instead when the folder cannot be
    // found (code 1) or another copy of the program already uses it (code 0, once
    // that copy came forward). A copy that was ending lets the folder go to this one.
    void start();
    Form1& form1() { return form1_; }
    const WebAddresses& addresses() const { return addresses_; }

  private:
    Desktop desktop_;
    WindowSystem& windows_;
    WebAddresses addresses_;
    std::string dataFolder_;
    Form1 form1_;
    Form3 form3_;
};

} // namespace tail
