// The main window on a real X display (a private Xvfb per run, the xcb
// platform): what the user sees is read back from the server as pixels.
// Set VENDREL_SCREENSHOT_DIR to keep the grabs for a look.

#include "app/Application.h"
#include "app/MainForm.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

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

private:
    std::unique_ptr<TForm1> m_form;
};

void TestWindowOnX11::initTestCase()
{
    if (qEnvironmentVariableIsSet("VENDREL_NO_XVFB"))
        QSKIP("xvfb-run was not found when the project was configured (Debian: xvfb; scripts/setup.sh installs it)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestWindowOnX11::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestWindowOnX11::cleanup()
{
    m_form.reset();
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

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestWindowOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowxcb.moc"
