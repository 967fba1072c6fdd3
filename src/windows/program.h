#pragma once
#include "windows/form1.h"

namespace tail {

// The program's windows and how it starts; each desktop's main() runs it.
class Program {
  public:
    Program(Desktop& desktop, WindowSystem& windows, WebAddresses addresses = {});
    void start();
    Form1& form1() { return form1_; }

  private:
    Form1 form1_;
};

} // namespace tail
