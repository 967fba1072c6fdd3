// What one long line costs the Linux program's text box, beside the ways Qt's own text
// box could show it, on Qt's offscreen platform in the main window's 449 x 113 pixels:
// setting the text, showing it, and a key typed at its end and near its start.
//   text_box_bench [characters, 1048576 by default]
// Qt's word wrap on a line with no place to break it takes minutes from 1 MB on: it is
// measured on a quarter of the characters.
#include "platform/x11/qt_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString repeated(const QString& unit, qsizetype n) {
    QString s;
    s.reserve(n + unit.size());
    while (s.size() < n)
        s += unit;
    s.truncate(n);
    return s;
}

struct Figures {
    qint64 set, show, typeAtEnd, typeNearStart;
};

Figures measure(QPlainTextEdit& box, const std::function<void()>& set) {
    QWidget& window = *box.parentWidget();
    QElapsedTimer t;
    t.start();
    set();
    const qint64 setMs = t.restart();
    window.show();
    QApplication::processEvents();
    const qint64 showMs = t.restart();
    box.moveCursor(QTextCursor::End);
    QTest::keyClick(&box, Qt::Key_X);
    QApplication::processEvents();
    const qint64 endMs = t.restart();
    QTextCursor c = box.textCursor();
    c.setPosition(10);
    box.setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_X);
    QApplication::processEvents();
    return {setMs, showMs, endMs, t.elapsed()};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype n = argc > 1 ? std::atoll(argv[1]) : 1 << 20;
    const struct {
        const char* name;
        QString unit;
        bool breaks; // has places to break a line
    } kinds[] = {
        {"no break (letters and digits)", "QmFzZTY0IGJsb2Ig0123456789abcdefghijklmnopqrstuvwxyz",
         false},
        {"words", "tail and sig ", true},
        {"Chinese", QString::fromUtf8("楼主好人，顶一个！星鹿仔的小尾巴在此。"), true},
    };
    enum Way { TextBox, WordWrap, WrapAnywhere, NoWrap };
    const char* ways[] = {"the text box (pieces)", "Qt, word wrap (as before)", "Qt, wrap anywhere",
                          "Qt, no wrap"};
    std::printf("one line of %lld characters; milliseconds to set, show, type at the end, "
                "type near the start\n",
                static_cast<long long>(n));
    for (const auto& kind : kinds) {
        for (Way way : {TextBox, WordWrap, WrapAnywhere, NoWrap}) {
            const bool quadratic = way == WordWrap && !kind.breaks;
            const qsizetype chars = quadratic ? n / 4 : n;
            const QString text = repeated(kind.unit, chars);
            QWidget window;
            window.resize(480, 150);
            Figures f{};
            if (way == TextBox) {
                auto* box = new tail::TailTextBox(&window);
                box->setGeometry(16, 16, 449, 113);
                const std::string utf8 = text.toStdString();
                f = measure(*box, [&] { box->setTailText(utf8); });
            } else {
                auto* box = new QPlainTextEdit(&window);
                box->setGeometry(16, 16, 449, 113);
                box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                box->setLineWrapMode(way == NoWrap ? QPlainTextEdit::NoWrap
                                                   : QPlainTextEdit::WidgetWidth);
                if (way == WrapAnywhere)
                    box->setWordWrapMode(QTextOption::WrapAnywhere);
                f = measure(*box, [&] { box->setPlainText(text); });
            }
            std::printf("%-30s %-26s %5lld %6lld %6lld %6lld%s\n", kind.name, ways[way],
                        static_cast<long long>(f.set), static_cast<long long>(f.show),
                        static_cast<long long>(f.typeAtEnd),
                        static_cast<long long>(f.typeNearStart),
                        quadratic ? "  (a quarter of the characters)" : "");
            std::fflush(stdout);
        }
    }
    return 0;
}
