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
    // A window with a browser offers no property of its controls but the page
    // (Window sees to it): these are never called.
    std::string controlText(const ControlDef&) const override { return {}; }
    void setControlText(const ControlDef&, std::string_view) override {}
    int checkValue(const ControlDef&) const override { return 0; }
    void setCheckValue(const ControlDef&, int) override {}
    void enableControl(const ControlDef&, bool) override {}
    void setTextReadOnly(const ControlDef&, bool) override {}
    void popUp(const ControlDef&) override {}
    bool showTrayIcon(std::string_view) override { return false; }
    void hideTrayIcon() override {}
    void setHandCursor() override {} // the helper reports no mouse events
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
