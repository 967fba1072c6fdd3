#pragma once
// The end of the user's session, or a request to stop (SIGTERM, SIGHUP, SIGINT),
// turned into an ordinary close of every window, so that their unload saves the
// slots as a close by the user would.
#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace tail {

class SessionEnd : public QObject {
  public:
    // `closeAll` runs on the UI thread, once, when the session ends or a stop is asked.
    explicit SessionEnd(std::function<void()> closeAll);
    ~SessionEnd() override;

  private:
    void end();

    std::function<void()> closeAll_;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};

} // namespace tail
