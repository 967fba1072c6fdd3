// xinglu-tail-web: runs one of the program's windows that holds a browser, so
// that the program itself never loads the browser's libraries (they would more
// than double its memory). The program starts it with the window's name, sends
// commands on its standard input and reads what happens on its standard output;
// qt_browser_proxy.h has the lines. Ends when its window closes or its input ends.
#include "app_title.h"
#include "forms/form_list.h"
#include "platform/x11/qt_browser.h"
#include "platform/x11/qt_window_system.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Tells the program what the user does; the program's own handler decides.
class Relay : public tail::WindowHandler {
  public:
    void onLoad(tail::Window& window) override { window_ = &window; }
    void onUnload() override {
        window_ = nullptr;
        say("closed");
    }
    void onClick(std::string_view control) override { say("click " + std::string(control)); }
    void onResize() override { sayState(); }
    void sayState() {
        if (!window_)
            return;
        const char* names[] = {"normal", "minimised", "hidden"};
        const tail::TwipsPoint at = window_->position();
        say(std::string("state ") + names[static_cast<int>(window_->state())] + " " +
            std::to_string(at.left) + " " + std::to_string(at.top));
    }
    tail::Window* window() { return window_; }

  private:
    tail::Window* window_ = nullptr;
};

void obey(Relay& relay, const std::string& line) {
    tail::Window* window = relay.window();
    if (!window)
        return;
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "navigate") {
        const std::size_t gap = rest.find(' ');
        // The program sends only web addresses; the line is read as any other text.
        if (gap == std::string::npos)
            return;
        if (auto url = tail::WebAddress::parse(rest.substr(gap + 1)))
            window->navigate(rest.substr(0, gap), *url);
    } else if (command == "show") {
        window->show();
    } else if (command == "hide") {
        window->hide();
        relay.sayState();
    } else if (command == "minimise") {
        window->minimise();
    } else if (command == "restore") {
        window->restore();
    } else if (command == "focus") {
        window->setFocus(window->def().name);
    } else if (command == "move") {
        const std::size_t gap = rest.find(' ');
        if (gap != std::string::npos) {
            window->move({std::atoi(rest.c_str()), std::atoi(rest.c_str() + gap + 1)});
            relay.sayState();
        }
    } else if (command == "close") {
        window->close();
    }
}

} // namespace

int main(int argc, char** argv) {
    const tail::WindowDef* def = argc == 2 ? tail::findWindowDef(argv[1]) : nullptr;
    if (!def) {
        std::fprintf(stderr, "usage: xinglu-tail-web <window name>; started by xinglu-tail\n");
        return 2;
    }
    // Chromium refuses to run as root inside its sandbox; everyone else keeps it.
    if (getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --disable-gpu --log-level=3");

    QApplication app(argc, argv);
    tail::QtWindowSystem::prepareApplication();

    tail::QtWindowSystem windows(tail::kAppTitle);
    windows.setBrowserMaker(tail::makeSilentBrowser);
    Relay relay;
    windows.load(*def, relay);

    // The program's commands; the end of the input is the program's end.
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QApplication::exit(0);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            try {
                obey(relay, line);
            } catch (const std::exception& e) {
                windows.fail(e.what());
            }
        }
    });
    return app.exec();
}
