// The yardstick for the program's memory: a Qt Widgets window with one label and
// nothing else, on the same Qt and the same display. `--tray` adds a tray icon.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("bare Qt window"));
    window.setWindowTitle(QStringLiteral("bare-qt-window"));
    window.resize(320, 200);
    window.show();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(pixmap)};
    if (argc > 1 && std::strcmp(argv[1], "--tray") == 0)
        tray.show();
    return app.exec();
}
