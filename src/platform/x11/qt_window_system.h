#pragma once
// The window system on Qt Widgets: windows built from their definitions, timers,
// menus and the tray icon.
#include "platform/window_system.h"
#include "platform/x11/qt_tray_icon.h"
#include "windows/window_def.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace tail {

class QtWindowSystem;
class QtFrame;
class BrowserProxyWindow;

// A window built from its definition with Qt Widgets.
class QtWindow : public Window {
  public:
    QtWindow(QtWindowSystem& system, const WindowDef& def, WindowHandler& handler);
    ~QtWindow() override;

    QWidget* frame() const;
    QObject* control(std::string_view name) const;
    // Runs a handler; an exception it throws ends the program with a message.
    template <class F> void call(F&& f) { runHandler(std::forward<F>(f)); }

  protected:
    std::string controlText(const ControlDef& c) const override;
    void setControlText(const ControlDef& c, std::string_view text) override;
    int checkValue(const ControlDef& c) const override;
    void setCheckValue(const ControlDef& c, int value) override;
    void enableControl(const ControlDef& c, bool enabled) override;
    void setTextReadOnly(const ControlDef& c, bool readOnly) override;
    void focusControl(const ControlDef& c) override;
    void focusWindow() override;
    void showWindow(bool first) override;
    void hideWindow() override;
    void destroyWindow() override;
    WindowState windowState() const override;
    void minimiseWindow() override;
    void restoreWindow() override;
    TwipsPoint windowPosition() const override;
    void moveWindow(TwipsPoint to) override;
    void navigateBrowser(const ControlDef& browser, std::string_view url) override;
    void setHandCursor() override;
    void popUp(const ControlDef& menu) override;
    bool showTrayIcon(std::string_view tip) override;
    void hideTrayIcon() override;

  private:
    friend class QtFrame;
    friend class QtWindowSystem;
    void build();
    void startTimers();
    QObject* make(const ControlDef& c);
    void placeOnScreen();
    // A press or move over a control with mouse events, for its handler.
    void mouse(const std::string& name, int buttons, bool down);
    // Changes the window's state with Qt's own notification held back, then
    // tells the handler once the window shows its new state.
    template <class F> void changeState(F&& change);

    QtWindowSystem& system_;
    QPointer<QtFrame> frame_;
    std::map<std::string, QObject*, std::less<>> controls_;
    bool loaded_ = false; // timers run once the load is done
    bool shownOnce_ = false;
    bool changingState_ = false;
    bool settingText_ = false; // a text box's change then is setText's, told by it
    QtTrayIcon tray_;
    QPointer<QWidget> pointerOver_; // the control of the last mouse event
    QPointer<QWidget> handOn_;      // the control showing the hand cursor
};

class QtWindowSystem : public WindowSystem {
  public:
    // `appTitle` is the caption of the message that a failed handler shows.
    explicit QtWindowSystem(std::string_view appTitle);
    ~QtWindowSystem() override;
    Window& load(const WindowDef& def, WindowHandler& handler) override;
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
    void quit(int code) override;
    void showFailure(std::string_view what, const std::string& message) override;

  private:
    friend class QtWindow;
    friend class BrowserProxyWindow;
    void unloaded(QtWindow* window);
    void unloaded(BrowserProxyWindow* window);
    void endIfNoWindowLater();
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
