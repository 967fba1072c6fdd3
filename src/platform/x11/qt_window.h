#pragma once
// A window built from its definition with Qt Widgets: the window-system primitives
// that the portable Window checks and calls.
#include "platform/window_system.h"
#include "platform/x11/qt_tray_icon.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <string>

class QWidget;

namespace tail {

class QtWindowSystem;
class QtFrame;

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

} // namespace tail
