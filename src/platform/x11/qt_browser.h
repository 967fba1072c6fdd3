#pragma once
// The browser control of the browser helper: a web view whose page never shows a
// dialog of its own and never opens another window. Only the helper links it.
class QWidget;

namespace tail {

QWidget* makeSilentBrowser(QWidget* parent);

} // namespace tail
