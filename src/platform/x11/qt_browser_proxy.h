#pragma once
// A window with a browser, run by the browser helper program (xinglu-tail-web)
// and driven from here over the helper's standard input and output, so that this
// program never loads the browser's libraries. Its handler runs in this program.
//
// The lines, one command or report each:
//   to the helper:   navigate <control> <url> | show | hide | minimise | restore |
//                    move <left> <top> | close
//   from the helper: click <control> | state normal|minimised|hidden <left> <top> |
//                    closed
// The helper builds the window from the definition of the name it is given, and
// ends when its window closes or its standard input does.
#include "platform/window_system.h"

#include <QByteArray>
#include <QMessageBox>
#include <QPointer>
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

    // Only browsers and the window itself are reachable here: the helper owns the
    // other controls, so their properties are errors (std::logic_error).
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
    // As the helper last reported it.
    WindowState state() const override { return state_; }
    void minimise() override;
    void restore() override;
    TwipsPoint position() const override { return position_; }
    void move(TwipsPoint to) override;
    void navigate(std::string_view control, std::string_view url) override;
    void showHandCursor() override {} // the helper reports no mouse events
    void popupMenu(std::string_view menu) override;
    bool addTrayIcon(std::string_view tip) override;
    void removeTrayIcon() override {}

  private:
    void send(const QByteArray& line);
    void received();
    void report(const QByteArray& line);
    // The helper has ended; `why` (for the error output) and `toldWhy` (for the user)
    // when it was not asked to.
    void helperEnded(const char* why, const std::string& toldWhy);
    void unload(bool tellHelper);
    // The control's definition; std::out_of_range for a name the window lacks.
    const ControlDef& at(std::string_view control) const;
    [[noreturn]] void inHelper(std::string_view control, const char* what) const;
    template <class F> void call(F&& f);

    QtWindowSystem& system_;
    const WindowDef& def_;
    WindowHandler& handler_;
    QProcess* helper_ = nullptr;
    QByteArray partial_;            // a report not yet ended by its line feed
    QPointer<QMessageBox> message_; // telling the user that the helper ended
    WindowState state_ = WindowState::Hidden;
    TwipsPoint position_{};
    bool unloaded_ = false;
};

} // namespace tail
