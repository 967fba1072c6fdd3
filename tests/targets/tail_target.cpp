// tail-target: a text window for the end-to-end tests that records what it receives.
//
//   tail-target <window title> <record file> [--watch-clipboard]
//
// After every change the record file is replaced as a whole (written beside it, then
// renamed), so a reader never sees half of it. It is one JSON object:
//   "text"   the editor's text, UTF-8, paragraph breaks as "\n". A pasted CR LF, a lone
//            CR and a lone LF each become one paragraph break here.
//   "pastes" every text a paste brought, exactly as it came from the clipboard (CR LF kept)
//   "events" in order of arrival: the key presses "F8", "F9", "F10", "Ctrl+V",
//            "Ctrl+Return", "Ctrl+Enter" (modifiers as "Ctrl+", "Alt+", "Shift+", "Win+"
//            prefixes, in that order),
//            and "paste" where a paste was inserted
//   "painted" the text as of the last time the editor was drawn, for screenshots
// Ctrl+Return and Ctrl+Enter are recorded and swallowed, so that "text" holds exactly
// what was pasted or typed.
// --watch-clipboard: whenever another program takes the clipboard, asks it which
// targets it offers (a TARGETS request), then is busy for a moment before it handles
// the next key, as programs that look at every new clipboard may be.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextDocument>
#include <QThread>
#include <cstdio>

namespace {

QString keyName(const QKeyEvent* e) {
    QString key;
    switch (e->key()) {
    case Qt::Key_F8:
        key = "F8";
        break;
    case Qt::Key_F9:
        key = "F9";
        break;
    case Qt::Key_F10:
        key = "F10";
        break;
    case Qt::Key_V:
        key = "V";
        break;
    case Qt::Key_Return:
        key = "Return";
        break;
    case Qt::Key_Enter:
        key = "Enter";
        break;
    default:
        return {};
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool isFKey = key.startsWith('F');
    if (!isFKey && !(mods & Qt::ControlModifier))
        return {}; // plain typing is visible in "text" already
    QString prefix;
    if (mods & Qt::ControlModifier)
        prefix += "Ctrl+";
    if (mods & Qt::AltModifier)
        prefix += "Alt+";
    if (mods & Qt::ShiftModifier)
        prefix += "Shift+";
    if (mods & Qt::MetaModifier)
        prefix += "Win+";
    return prefix + key;
}

class RecordingEdit : public QPlainTextEdit {
  public:
    explicit RecordingEdit(QString recordPath) : recordPath_(std::move(recordPath)) {
        connect(this, &QPlainTextEdit::textChanged, this, [this] { save(); });
    }

    QString text() const {
        QString text = document()->toRawText();
        return text.replace(QChar::ParagraphSeparator, '\n');
    }

    void save() {
        QJsonObject record{
            {"text", text()}, {"pastes", pastes_}, {"events", events_}, {"painted", painted_}};
        QSaveFile file(recordPath_);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(record).toJson()) < 0 ||
            !file.commit())
            std::fprintf(stderr, "tail-target: cannot write %s: %s\n", qPrintable(recordPath_),
                         qPrintable(file.errorString()));
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString name = keyName(e);
        if (!name.isEmpty()) {
            events_.append(name);
            save();
        }
        if (name == "Ctrl+Return" || name == "Ctrl+Enter") {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    void insertFromMimeData(const QMimeData* source) override {
        pastes_.append(source->hasText() ? source->text() : QString());
        events_.append("paste");
        QPlainTextEdit::insertFromMimeData(source);
        save(); // also when the paste changed nothing
    }

    void paintEvent(QPaintEvent* e) override {
        QPlainTextEdit::paintEvent(e);
        if (const QString shown = text(); shown != painted_) {
            painted_ = shown;
            save();
        }
    }

  private:
    QString recordPath_;
    QString painted_;
    QJsonArray pastes_;
    QJsonArray events_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool watchClipboard = args.size() == 4 && args[3] == "--watch-clipboard";
    if (args.size() != 3 && !watchClipboard) {
        std::fprintf(stderr,
                     "usage: tail-target <window title> <record file> [--watch-clipboard]\n");
        return 2;
    }
    if (watchClipboard) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QObject::connect(clipboard, &QClipboard::changed, clipboard, [clipboard](auto mode) {
            if (mode != QClipboard::Clipboard || clipboard->ownsClipboard())
                return;
            if (const QMimeData* data = clipboard->mimeData())
                data->formats(); // asks the owner for TARGETS
            QThread::msleep(300);
        });
    }
    RecordingEdit edit(QFileInfo(args[2]).absoluteFilePath());
    edit.setWindowTitle(args[1]);
    edit.resize(560, 360);
    edit.save();
    edit.show();
    return app.exec();
}
