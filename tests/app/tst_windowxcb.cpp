// The main window on a real X display (a private Xvfb per run, the xcb
// platform), with the real assembler and objcopy: what the user sees is read
// back from the server as pixels.
// Set VENDREL_SCREENSHOT_DIR to keep the grabs for a look.

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/MessageBox.h"
#include "listing/CodeListing.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// The window as the server holds it.
QImage GrabFromServer(QWidget& widget)
{
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels clearly darker than the button face: text and drawn lines.
int InkIn(const QImage& image, const QRect& area)
{
    int ink = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

// What "mov r0, #1" and "bx lr" assemble to.
const QByteArray kImage("\x01\x00\xa0\xe3\x1e\xff\x2f\xe1", 8);

// The listing as Output shows it, lines separated by "\n".
QString ListingOf(const QByteArray& image, TCodeStyle style)
{
    const std::string text = BuildCodeListing(
        std::span(reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size())),
        style);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void KeepForALook(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VENDREL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace

class TestWindowOnX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionsWholeOnScreen_data();
    void captionsWholeOnScreen();
    void failedCompileLeavesNoListing();
    void styleChangeRelistsAtOnce();
    void placedCodeOnScreen();

private:
    template <typename T>
    T* Child(const char* name) const
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    void ClickThroughWindow(const char* name);
    bool CompileAndWait();
    QImage OutputOnServer();

    std::unique_ptr<TForm1> m_form;
    std::vector<TMessageBoxRequest> m_boxes;
};

void TestWindowOnX11::initTestCase()
{
    if (qEnvironmentVariableIsSet("VENDREL_NO_XVFB"))
        QSKIP("xvfb-run was not found when the project was configured (Debian: xvfb; scripts/setup.sh installs it)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestWindowOnX11::init()
{
    m_boxes.clear();
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) { m_boxes.push_back(request); });
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestWindowOnX11::cleanup()
{
    m_form.reset();
    SetMessageBoxHandler({});
}

void TestWindowOnX11::ClickThroughWindow(const char* name)
{
    // Delivered to the window the way the window system delivers a click.
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, Child<QWidget>(name)->geometry().center());
}

bool TestWindowOnX11::CompileAndWait()
{
    auto* convert = Child<QPushButton>("Convert");
    ClickThroughWindow("Convert");
    return QTest::qWaitFor([convert] { return convert->isEnabled(); }, 30000);
}

// The inside of Output as the server holds it.
QImage TestWindowOnX11::OutputOnServer()
{
    const QWidget* viewport = Child<QPlainTextEdit>("Output")->viewport();
    return GrabFromServer(*m_form).copy(QRect(viewport->mapTo(m_form.get(), QPoint(0, 0)), viewport->size()));
}

void TestWindowOnX11::captionsWholeOnScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ARDS Standard") << "RadioButton1";
    QTest::newRow("Animal Crossing") << "mCode";
    QTest::newRow("Trainer Toolkit") << "ttCode";
    QTest::newRow("Nitro Hax") << "nCode";
}

void TestWindowOnX11::captionsWholeOnScreen()
{
    QFETCH(QString, name);
    auto* radio = m_form->findChild<QRadioButton*>(name);
    QVERIFY(radio);

    const int room = m_form->width() - radio->x();
    const int needed = radio->sizeHint().width();
    qInfo("%s: needs %d px, %d px left (font stretch %d)", qPrintable(radio->text()), needed, room, radio->font().stretch());
    QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 needs %2 px, %3 px left").arg(radio->text()).arg(needed).arg(room)));

    // The same button alone in a window of its own with room to spare: its
    // caption whole. The window's button must show every pixel of it.
    QWidget spacious;
    spacious.setFont(m_form->font());
    spacious.resize(2 * radio->width(), radio->height());
    QRadioButton alone(radio->text(), &spacious);
    alone.setStyle(radio->style());
    alone.setFont(radio->font());
    alone.setChecked(radio->isChecked());
    alone.setGeometry(0, 0, radio->width(), radio->height());
    spacious.move(m_form->frameGeometry().right() + 20, m_form->y());
    spacious.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spacious));

    QImage window;
    QImage whole;
    int shown = -1;
    int expected = 0;
    // The server may not have the last paint yet; the counts settle.
    for (int attempt = 0; attempt < 50 && (expected == 0 || shown != expected); ++attempt) {
        QTest::qWait(attempt == 0 ? 0 : 100);
        window = GrabFromServer(*m_form);
        whole = GrabFromServer(spacious);
        shown = InkIn(window, radio->geometry());
        expected = InkIn(whole, QRect(QPoint(0, 0), radio->size()));
    }
    QVERIFY(expected > 0);
    QCOMPARE(shown, expected);
    // Nothing of it touches the window's right edge.
    QCOMPARE(InkIn(window, QRect(m_form->width() - 1, radio->y(), 1, radio->height())), 0);
    KeepForALook(window, QStringLiteral("window"));
    KeepForALook(whole.copy(QRect(QPoint(0, 0), radio->size())), QStringLiteral("caption-") + name);
}

void TestWindowOnX11::failedCompileLeavesNoListing()
{
    auto* input = Child<QPlainTextEdit>("Input");
    auto* output = Child<QPlainTextEdit>("Output");
    input->setPlainText(QStringLiteral("mov r0, #1\nbx lr"));
    QVERIFY(CompileAndWait());
    QCOMPARE(output->toPlainText(), ListingOf(kImage, csArdsStandard));
    QImage shown;
    QTRY_VERIFY((shown = OutputOnServer(), InkIn(shown, shown.rect()) > 0));

    input->setPlainText(QStringLiteral("mov r0, #1\nfoo r0"));
    QVERIFY(CompileAndWait());
    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].text, QStringLiteral("An error has occured"));
    QCOMPARE(output->toPlainText(), QString());
    // Nothing of the earlier listing is left on screen, or to copy.
    QTRY_VERIFY((shown = OutputOnServer(), InkIn(shown, shown.rect()) == 0));
    KeepForALook(GrabFromServer(*m_form), QStringLiteral("after-failed-compile"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ClickThroughWindow("bCopy");
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestWindowOnX11::styleChangeRelistsAtOnce()
{
    auto* input = Child<QPlainTextEdit>("Input");
    auto* output = Child<QPlainTextEdit>("Output");
    input->setPlainText(QStringLiteral("mov r0, #1\nbx lr"));
    QVERIFY(CompileAndWait());
    QCOMPARE(output->toPlainText(), ListingOf(kImage, csArdsStandard));
    QImage shown;
    QTRY_VERIFY((shown = OutputOnServer(), InkIn(shown, shown.rect()) > 0));

    // The image of the last listing in each style, with no new assembly:
    // Input would no longer assemble at all.
    input->setPlainText(QStringLiteral("foo r0"));
    const std::pair<const char*, TCodeStyle> styles[] = {
        {"mCode", csAnimalCrossing}, {"ttCode", csTrainerToolkit}, {"nCode", csNitroHax}, {"RadioButton1", csArdsStandard}};
    for (const auto& [name, style] : styles) {
        ClickThroughWindow(name);
        QVERIFY(Child<QRadioButton>(name)->isChecked());
        QCOMPARE(output->toPlainText(), ListingOf(kImage, style));
        // And on screen: the server's picture of Output changes with it.
        QImage now;
        QTRY_VERIFY((now = OutputOnServer()) != shown);
        shown = now;
    }
    KeepForALook(GrabFromServer(*m_form), QStringLiteral("after-style-change"));
    QVERIFY(Child<QPushButton>("Convert")->isEnabled());
    QVERIFY(m_boxes.empty());
}

// A source that places itself: its E code under the Nitro Hax button, and the
// placement on the first line of Errors, on screen.
void TestWindowOnX11::placedCodeOnScreen()
{
    ClickThroughWindow("nCode");
    Child<QPlainTextEdit>("Input")->setPlainText(QStringLiteral(
        "@ vendrel: at 0x02300000 cpu arm9 hook 0x0203A1BC\n@ vendrel: replaces ldr r0, [r4, #8]\n"
        "    push {r0-r3, lr}\n    bl 0x0203B000\n    pop {r0-r3, lr}\n    ldr r0, [r4, #8]\n    bx lr"));
    QVERIFY(CompileAndWait());
    QCOMPARE(Child<QPlainTextEdit>("Output")->toPlainText(),
             QStringLiteral("E2300000 00000014\nE92D400F EBF4EBFD\nE8BD400F E5940008\nE12FFF1E 00000000\n"
                            "0203A1BC EB0B178F"));
    QVERIFY(Child<QPlainTextEdit>("Errors")->toPlainText().startsWith(
        QStringLiteral("Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC")));
    QImage shown;
    QTRY_VERIFY((shown = OutputOnServer(), InkIn(shown, shown.rect()) > 0));
    KeepForALook(GrabFromServer(*m_form), QStringLiteral("placed-code"));
    QVERIFY(m_boxes.empty());
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestWindowOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowxcb.moc"
