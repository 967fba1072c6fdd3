#pragma once
// The window system on Qt Widgets: loads windows from their definitions (those
// with a browser through the helper program), runs timers, ends the loop.
#include "platform/window_system.h"
#include "platform/x11/qt_window.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tail {

class BrowserProxyWindow;

class QtWindowSystem : public WindowSystem {
  public:
    // `appTitle` is the caption of the message that a failed handler shows.
    explicit QtWindowSystem(std::string_view appTitle);
    // Sets up the application object of a program built on this window system: its
    // name and icon, and no quit at the last window closed (see exit()).
    static void prepareApplication();
    ~QtWindowSystem() override;
    void singleShot(int ms, std::function<void()> fn) override;
    long long monotonicMs() const override;

    // The loaded window of that name, or nullptr.
    QtWindow* find(std::string_view name) const;
    // Closes every loaded window, each with its unload; the program then ends.
    void closeAll();
    // How the failure is said; a message box unless replaced.
    using FailureReport = std::function<void(const std::string& caption, const std::string& text)>;
    void setFailureReport(FailureReport report) { report_ = std::move(report); }

    // Makes a browser control. Set only in the browser helper; without it a
    // window with a browser runs in the helper program through a proxy.
    using BrowserMaker = std::function<QWidget*(QWidget* parent)>;
    void setBrowserMaker(BrowserMaker maker) { browserMaker_ = std::move(maker); }
    // The helper program; by default xinglu-tail-web beside this program.
    void setHelperPath(std::string path) { helperPath_ = std::move(path); }
    std::string helperPath() const;

  protected:
    Window& build(const WindowDef& def, WindowHandler& handler) override;
    void quit(int code) override;
    void showFailure(std::string_view what, const std::string& message) override;

  private:
    friend class QtWindow;
    friend class BrowserProxyWindow;
    void unloaded(QtWindow* window);
    void unloaded(BrowserProxyWindow* window);
    std::string appTitle_;
    std::vector<std::unique_ptr<QtWindow>> windows_;
    std::vector<std::unique_ptr<BrowserProxyWindow>> proxies_;
    BrowserMaker browserMaker_;
    std::string helperPath_;
    FailureReport report_;
    // The context of calls posted for later: they go with this window system.
    QObject later_;
};

} // namespace tail
