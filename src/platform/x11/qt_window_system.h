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

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, std::string_view text) override;
    int value(std::string_view control) const override;
    void setValue(std::string_view control, int value) override;
    void setEnabled(std::string_view control, bool enabled) override;
    void setReadOnly(std::string_view control, bool readOnly) override;
    void setFocus(std::string_view control) override;
    void show() override;
    void hide() override;
    void close() override;
    WindowState state() const override;
    void minimise() override;
    void restore() override;
    TwipsPoint position() const override;
    void move(TwipsPoint to) override;
    void navigate(std::string_view control, std::string_view url) override;
    void showHandCursor() override;
    void popupMenu(std::string_view menu) override;
    bool addTrayIcon(std::string_view tip) override;
    void removeTrayIcon() override;

    const WindowDef& def() const { return def_; }
    QWidget* frame() const;
    QObject* control(std::string_view name) const;
    // Runs a handler; an exception it throws ends the program with a message.
    template <class F> void call(F&& f);

  private:
    friend class QtFrame;
    friend class QtWindowSystem;
    QObject* at(std::string_view name) const; // throws for a name the definition lacks
    void build();
    void startTimers();
    QObject* make(const ControlDef& c);
    void placeOnScreen();
    void unload();
    // A press or move over a control with mouse events, for its handler.
    void mouse(const std::string& name, int buttons, bool down);
    // Changes the window's state with Qt's own notification held back, then
    // tells the handler once the window shows its new state.
    template <class F> void changeState(F&& change);

    QtWindowSystem& system_;
    const WindowDef& def_;
    WindowHandler& handler_;
    QPointer<QtFrame> frame_;
    std::map<std::string, QObject*, std::less<>> controls_;
    std::string_view firstInTabOrder_;
    bool loaded_ = false; // timers run once the load is done
    bool shownOnce_ = false;
    bool unloaded_ = false;
    bool changingState_ = false;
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
    void exit(int code) override;

    // The loaded window of that name, or nullptr.
    QtWindow* find(std::string_view name) const;
    // Closes every loaded window, each with its unload; the program then ends.
    void closeAll();
    // A failure no handler covers: says so once, then the program ends with code 1.
    void fail(const char* what);
    // How the failure is said; a message box unless replaced.
    using FailureReport = std::function<void(const std::string& caption, const std::string& text)>;
    void setFailureReport(FailureReport report) { report_ = std::move(report); }
    // The code of the first exit asked for, while the program ends.
    std::optional<int> exitCode() const { return exitCode_; }

    // Makes a browser control. Set only in the browser helper; without it a
    // window with a browser runs in the helper program through a proxy.
    using BrowserMaker = std::function<QWidget*(QWidget* parent)>;
    void setBrowserMaker(BrowserMaker maker) { browserMaker_ = std::move(maker); }
    // The helper program; by default xinglu-tail-web beside this program.
    void setHelperPath(std::string path) { helperPath_ = std::move(path); }
    std::string helperPath() const;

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
    std::optional<int> exitCode_;
    bool failed_ = false;
    // The context of calls posted for later: they go with this window system.
    QObject later_;
};

} // namespace tail
