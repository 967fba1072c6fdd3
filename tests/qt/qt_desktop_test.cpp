// The Linux desktop's operations that need no X server: the clipboard's text,
// the program's folder, the tray icon's mouse events.
#include "platform/x11/qt_tray_icon.h"
#include "platform/x11/x11_desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace tail {
namespace {

// Off screen Qt holds the clipboard itself, so the read is answered at once.
std::optional<std::string> readNow(X11Desktop& desktop) {
    std::optional<ClipboardText> answer;
    // The callback writes into a local of this function, so the answer has to arrive before the
    // call returns. A null result is expected along with it, since no read is left pending.
    EXPECT_EQ(desktop.clipboard.readClipboardText(
                  1'000'000, [&](ClipboardText text) { answer = std::move(text); }),
              nullptr);
    EXPECT_TRUE(answer.has_value()) << "answered at once";
    // Any status other than Text becomes nullopt, which equals no string. A test that expects ""
    // therefore still demands a Text answer, not a failed read.
    if (!answer || answer->status != ClipboardText::Status::Text)
        return std::nullopt;
    return answer->text;
}

// Only a lone LF gains a CR on reading. A CR LF pair is not doubled, so "kept\r\nas is" stays as
// it is, and a lone CR is left alone.
TEST(X11Desktop, ClipboardTextHasCrLfLineEnds) {
    X11Keyboard keyboard;
    X11Desktop desktop(keyboard);
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Case {
        const char* on;
        const char* read;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},           {"\n\n", "\r\n\r\n"},
        {"kept\r\nas is", "kept\r\nas is"}, {"lone\rCR", "lone\rCR"},
        {"尾巴\n签名", "尾巴\r\n签名"},     {"", ""},
    };
    for (const auto& c : cases) {
        clipboard->setText(QString::fromUtf8(c.on));
        EXPECT_EQ(readNow(desktop), c.read) << c.on;
    }
    // The clipboard takes ownership of the object, so it is made with new and not deleted here.
    auto* picture = new QMimeData;
    picture->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    clipboard->setMimeData(picture);
    EXPECT_EQ(readNow(desktop), "") << "no text";
    clipboard->clear();
    EXPECT_EQ(readNow(desktop), "") << "nothing";
}

// The opposite direction turns each CR LF pair into LF and leaves a lone CR or LF untouched. The
// way back is not exact for a lone LF: "lone\nLF" goes on unchanged and would be read as
// "lone\r\nLF". So the round trip at the end uses text with CR LF ends.
TEST(X11Desktop, SlotTextsGoOnTheClipboardWithLfAndComeBackWithCrLf) {
    X11Keyboard keyboard;
    X11Desktop desktop(keyboard);
    struct Case {
        const char* slot;
        const char* on;
    } cases[] = {
        {"一\r\n二\r\n", "一\n二\n"},       {"\r\n\r\n空行之后", "\n\n空行之后"},
        {"lone\rCR\r\n", "lone\rCR\n"},     {"lone\nLF", "lone\nLF"},
        {"emoji 😀\r\nend", "emoji 😀\nend"},
    };
    for (const auto& c : cases) {
        desktop.clipboard.setClipboardText(c.slot);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.on) << c.slot;
    }
    // The program's own text read back is the slot's text again.
    desktop.clipboard.setClipboardText("第一行\r\n第二行");
    EXPECT_EQ(readNow(desktop), "第一行\r\n第二行");
}

TEST(X11Desktop, TheProgramFolderIsTheExecutablesFolderAsBytes) {
    X11Keyboard keyboard;
    X11Desktop desktop(keyboard);
    // The link names the running executable, and parent_path drops its file name. Comparing native
    // strings compares bytes, with no conversion between encodings.
    EXPECT_EQ(desktop.folders.programFolder(),
              std::filesystem::read_symlink("/proc/self/exe").parent_path().native());
}

TEST(TrayIcon, TheRightButtonActsOnItsRelease) {
    // Qt's XEmbed icon widget would take the press as the menu request.
    struct IconWidget : QWidget {
        // Counts the presses that get past the filter to the widget itself.
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } icon, other;
    // Both widgets have the same class, so the object name is the one thing by which the filter
    // can tell the icon from the other.
    icon.setObjectName(QLatin1String(kEmbeddedIconName));
    std::vector<TrayMouse> reported;
    RightButtonOnRelease filter([&](TrayMouse m) { reported.push_back(m); });
    // Installed on the application, the filter sees the events of both widgets. Being a QObject,
    // it drops out of the application's filters when it is destroyed at the end of the test.
    QCoreApplication::instance()->installEventFilter(&filter);
    QTest::mousePress(&other, Qt::RightButton);
    EXPECT_EQ(other.presses, 1) << "another widget keeps its right button";
    EXPECT_TRUE(reported.empty());
    QTest::mousePress(&icon, Qt::RightButton);
    EXPECT_EQ(icon.presses, 0) << "swallowed";
    EXPECT_EQ(reported, std::vector<TrayMouse>{TrayMouse::RightDown});
    // The list still holds RightDown from the press, so this also checks the order and that
    // neither half is reported twice.
    QTest::mouseRelease(&icon, Qt::RightButton);
    EXPECT_EQ(reported, (std::vector<TrayMouse>{TrayMouse::RightDown, TrayMouse::RightUp}));
    reported.clear();
    QTest::mousePress(&icon, Qt::LeftButton);
    EXPECT_EQ(icon.presses, 1) << "the left button is Qt's";
    EXPECT_TRUE(reported.empty());
}

TEST(TrayIcon, QtsActivationsInTheWindowInterfacesTerms) {
    using R = QSystemTrayIcon;
    // Docked through XEmbed, and shown by a status notifier host, where Qt reports
    // every click as a Trigger.
    const struct {
        R::ActivationReason reason;
        TrayMouse embedded, notifier;
    } cases[] = {
        {R::DoubleClick, TrayMouse::LeftDoubleClick, TrayMouse::LeftDoubleClick},
        {R::Trigger, TrayMouse::LeftUp, TrayMouse::Activate},
        {R::Context, TrayMouse::RightUp, TrayMouse::RightUp},
        {R::MiddleClick, TrayMouse::Other, TrayMouse::Other},
        {R::Unknown, TrayMouse::Other, TrayMouse::Other},
    };
    // The flag is true for an icon docked through XEmbed. Only Trigger depends on it: LeftUp when
    // docked, Activate under a notifier host.
    for (const auto& c : cases) {
        EXPECT_EQ(QtTrayIcon::mouseOf(c.reason, true), c.embedded) << c.reason;
        EXPECT_EQ(QtTrayIcon::mouseOf(c.reason, false), c.notifier) << c.reason;
    }
}

} // namespace
} // namespace tail
