#pragma once
// A window with a browser, run by the browser helper program (xinglu-tail-web)
// and driven from here over the helper's standard input and output, so that this
// program never loads the browser's libraries. Its handler runs in this program.
//
// The lines, one command or report each:
//   to the helper:   navigate <control> <url> | show | hide | minimise | restore |
//                    focus | move <left> <top> | close
//   from the helper: click <control> | state normal|minimised|hidden <left> <top> |
//                    closed
// The helper builds the window from the definition of the name it is given, and
// ends when its window closes or its standard input does.
#include "platform/window_system.h"

#include <QByteArray>
#include <memory>
#include <string>

class QProcess;

namespace tail {

class QtWindowSystem;

class BrowserProxyWindow : public Window {
  public:
    // Starts the helper; std::runtime_error when it is missing.
    BrowserProxyWindow(QtWindowSystem& system, const WindowDef& def, WindowHandler& handler,
                       const std::string& helper);
    ~BrowserProxyWindow() override;

  protected:
    // A window with a browser offers no property of its controls but the page,
    // no timer, tray icon, menu or hand cursor (Window sees to it): these are
    // never called, and throw std::logic_error if they were.
    std::string controlText(const ControlDef&) const override { unreachable(); }
    void setControlText(const ControlDef&, std::string_view) override { unreachable(); }
    int checkValue(const ControlDef&) const override { unreachable(); }
    void setCheckValue(const ControlDef&, int) override { unreachable(); }
    void enableControl(const ControlDef&, bool) override { unreachable(); }
    void startTimer(const ControlDef&) override { unreachable(); }
    void stopTimer(const ControlDef&) override { unreachable(); }
    void setTextReadOnly(const ControlDef&, bool) override { unreachable(); }
    void popUp(const ControlDef&) override { unreachable(); }
    bool showTrayIcon(std::string_view) override { unreachable(); }
    void hideTrayIcon() override { unreachable(); }
    void setHandCursor(const ControlDef&) override { unreachable(); }
    void usualCursor(const ControlDef&) override { unreachable(); }
    // The helper's window focuses its first control at its own first show.
    void focusControl(const ControlDef&) override {}

    void focusWindow() override;
    void showWindow(bool first) override;
    void hideWindow() override;
    void destroyWindow() override;
    // As the helper last reported it.
    WindowState windowState() const override { return state_; }
    void minimiseWindow() override;
    void restoreWindow() override;
    TwipsPoint windowPosition() const override { return position_; }
    void moveWindow(TwipsPoint to) override;
    void navigateBrowser(const ControlDef& browser, std::string_view url) override;

  private:
    [[noreturn]] static void unreachable();
    void send(const QByteArray& line);
    void received();
    void report(const QByteArray& line);
    // The helper has ended; `why` (for the error output) and `toldWhy` (for the
    // handler) when it was not asked to.
    void helperEnded(const char* why, const std::string& toldWhy);

    QtWindowSystem& system_;
    QProcess* helper_ = nullptr;
    QByteArray partial_; // a report not yet ended by its line feed
    // Gone with the window: the handler told of the helper's end may outlast it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    WindowState state_ = WindowState::Hidden;
    TwipsPoint position_{};
    bool helperClosed_ = false; // the helper's window closed: it needs no "close"
};

} // namespace tail
