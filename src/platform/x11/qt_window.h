#pragma once
// A window built from its definition with Qt Widgets: the window-system primitives
// that the portable Window checks and calls.
#include "platform/window_system.h"
#include "platform/x11/qt_tray_icon.h"

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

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
    // The control's Qt object, for tests that act on it as a user would; nullptr
    // for a name the definition lacks.
    QObject* control(std::string_view name) const;

  protected:
    std::string controlText(const ControlDef& c) const override;
    void setControlText(const ControlDef& c, std::string_view text) override;
    int checkValue(const ControlDef& c) const override;
    void setCheckValue(const ControlDef& c, int value) override;
    void enableControl(const ControlDef& c, bool enabled) override;
    void startTimer(const ControlDef& timer) override;
    void stopTimer(const ControlDef& timer) override;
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
    void setHandCursor(const ControlDef& over) override;
    void usualCursor(const ControlDef& over) override;
    void popUp(const ControlDef& menu) override;
    bool showTrayIcon(std::string_view tip) override;
    void hideTrayIcon() override;

  private:
    friend class QtFrame;
    friend class QtWindowSystem;
    // The control's object, by its index in the definition.
    QObject* object(const ControlDef& c) const { return controls_[indexOf(c)]; }
    QWidget* widget(const ControlDef& c) const;
    // Building (qt_window_build.cpp): the window, then each control by its kind.
    void build();
    QObject* make(const ControlDef& c);
    QWidget* makeLabel(const ControlDef& c, QWidget* parent);
    QWidget* makeTextBox(const ControlDef& c, QWidget* parent);
    QWidget* makeButton(const ControlDef& c, QWidget* parent);
    QWidget* makeCheckBox(const ControlDef& c, QWidget* parent);
    QWidget* makePicture(const ControlDef& c, QWidget* parent);
    QWidget* makeBrowser(QWidget* parent);
    QObject* makeTimer(const ControlDef& c);
    QObject* makeMenu(const ControlDef& c);
    // A widget's place, font, colour and focus policy from its row.
    void dress(QWidget& widget, const ControlDef& c);
    void placeOnScreen();

    QtWindowSystem& system_;
    QPointer<QtFrame> frame_;
    std::vector<QObject*> controls_; // by the control's index in the definition
    QtTrayIcon tray_;
};

} // namespace tail
