#include "GuiTestBase.h"
#include "FadeProbes.h"

#include "app/About.h"
#include "app/Application.h"
#include "app/MessageBox.h"
#include "vendrel_version.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What one About window under test needs: a record of its alpha values, a
// launcher that counts its threads, and fades without pauses that the test
// can hold half way.
struct TRig {
    TAlphaRecord record;
    TLaunchProbe probe;
    TFadeGate gate;

    TAboutFades Fades(std::chrono::milliseconds closeLimit = 10000ms)
    {
        return TAboutFades{probe.Launcher(), closeLimit, record.Observer(), gate.Pause()};
    }
};

qint64 MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

class TestAbout : public TGuiTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowDescription();
    void labels_data();
    void labels();
    void labelsFitTheWindowSideBySide();
    void iconIsTheApplicationIcon();
    void nothingTakesTheFocus();
    void centredOnItsParent();
    void startsTransparent();

    void alphaSequences_data();
    void alphaSequences();
    void appliedOpacityFollowsTheFades();
    void secondCloseRequestIsRefusedAndStartsNothing();
    void escapeIsNoCloseRequest();
    void closeLimit_data();
    void closeLimit();
    void defaultCloseLimitIsTenSeconds();
    void threadCreationFailure_data();
    void threadCreationFailure();
    void failedFirstThreadLeavesAlphaZero();
    void reopeningStartsAgainFromZero();
    void noFadeThreadOutlivesItsWindow_data();
    void noFadeThreadOutlivesItsWindow();
    void parentTakesNoInputWhileOpen();

private:
    // Shows a parent window and makes it the active one.
    void ShowParent();
    // Shows the About window and waits until it has faded in completely.
    static void ShowAndWaitForFadeIn(TForm2& form, const TRig& rig);

    std::unique_ptr<QWidget> m_parent;
};

namespace {

QtMessageHandler g_testMessageHandler = nullptr;

// The offscreen platform keeps a window's opacity but cannot show it, and
// says so on every fade step; that says nothing about this program.
void DropOffscreenLimits(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support setting window opacity")
        || message == QLatin1String("This plugin does not support raise()"))
        return;
    g_testMessageHandler(type, context, message);
}

}  // namespace

void TestAbout::initTestCase()
{
    // Installed here, in front of the handler that QTest has put in place.
    g_testMessageHandler = qInstallMessageHandler(DropOffscreenLimits);
}

void TestAbout::init()
{
    CaptureMessageBoxes();
    ShowParent();
}

void TestAbout::cleanup()
{
    m_parent.reset();
    ReleaseMessageBoxes();
}

void TestAbout::ShowParent()
{
    m_parent = std::make_unique<QWidget>();
    m_parent->setWindowTitle(QStringLiteral("Vendrel  v" VENDREL_DISPLAY_VERSION));
    m_parent->setGeometry(100, 120, 391, 410);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    QApplication::setActiveWindow(m_parent.get());
    QTRY_COMPARE(QApplication::activeWindow(), m_parent.get());
}

void TestAbout::ShowAndWaitForFadeIn(TForm2& form, const TRig& rig)
{
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(rig.probe.Launched() >= 1 && rig.probe.Live() == 0, 5000);
    QCOMPARE(rig.record.Values(), FadeInValues());
    QTRY_COMPARE(form.windowOpacity(), 1.0);
}

void TestAbout::windowDescription()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());

    QCOMPARE(form.windowTitle(), QStringLiteral("About"));
    QCOMPARE(form.parentWidget(), m_parent.get());
    const Qt::WindowFlags flags = form.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    QCOMPARE(form.minimumSize(), QSize(308, 88));
    QCOMPARE(form.maximumSize(), QSize(308, 88));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(308, 88));

    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pointSize(), 8);
}

void TestAbout::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QPoint(40, 8) << "The Vendrel developers";
    QTest::newRow("Label2") << "Label2" << QPoint(40, 27) << "Version: " VENDREL_DISPLAY_VERSION;
    QTest::newRow("Label3") << "Label3" << QPoint(176, 8) << "Special thanks:";
    QTest::newRow("Label4") << "Label4" << QPoint(176, 27) << "DS coders, binutils, Qt";
    QTest::newRow("Label5") << "Label5" << QPoint(60, 65) << "Copyright (C) 2026 The Vendrel developers";
}

void TestAbout::labels()
{
    QFETCH(QString, name);
    QFETCH(QPoint, position);
    QFETCH(QString, text);

    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    const auto* label = form.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), position);
    QCOMPARE(label->height(), 13);
    QVERIFY(!label->wordWrap());
    QVERIFY(label->alignment().testFlag(Qt::AlignVCenter));
    // As wide as its text, no more and no less.
    QCOMPARE(label->width(), label->sizeHint().width());
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
}

void TestAbout::labelsFitTheWindowSideBySide()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    const QRect client(QPoint(0, 0), QSize(308, 88));
    const auto children = form.findChildren<QWidget*>();
    QCOMPARE(children.size(), 6);
    for (const QWidget* one : children) {
        QVERIFY2(client.contains(one->geometry()), qPrintable(one->objectName()));
        for (const QWidget* other : children)
            if (one != other)
                QVERIFY2(!one->geometry().intersects(other->geometry()),
                         qPrintable(one->objectName() + QStringLiteral(" overlaps ") + other->objectName()));
    }
}

void TestAbout::iconIsTheApplicationIcon()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    const auto* icon = form.findChild<QLabel*>(QStringLiteral("icon"));
    QVERIFY(icon);
    QCOMPARE(icon->geometry(), QRect(2, 8, 32, 32));
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage application = QImage(QStringLiteral(":/vendrel/vendrel.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(application.size(), QSize(32, 32));
    QCOMPARE(shown, application);
}

void TestAbout::nothingTakesTheFocus()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    QCOMPARE(form.focusPolicy(), Qt::NoFocus);
    for (const QWidget* child : form.findChildren<QWidget*>())
        QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.focusWidget(), nullptr);
}

void TestAbout::centredOnItsParent()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint offset = form.frameGeometry().center() - m_parent->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

void TestAbout::startsTransparent()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    QCOMPARE(form.windowOpacity(), 0.0);
    QCOMPARE(form.CloseState(), TForm2::asOpen);
    QCOMPARE(rig.probe.Launched(), 1);  // the fade in has been started
}

void TestAbout::alphaSequences_data()
{
    QTest::addColumn<bool>("firstThreadFails");
    // -1: no close request; otherwise the number of values to wait for first.
    QTest::addColumn<int>("closeAfter");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("closes");

    QTest::newRow("opening") << false << -1 << FadeInValues() << false;
    QTest::newRow("closing after the fade in") << false << 256 << FadeInValues() + FadeOutValues() << true;
    QTest::newRow("closing early in the fade in") << false << 3 << FadeInValues() + FadeOutValues() << true;
    QTest::newRow("closing half way through the fade in")
        << false << 128 << FadeInValues() + FadeOutValues() << true;
    QTest::newRow("closing at alpha 0 fades in and closes") << true << 0 << FadeInValues() << true;
}

void TestAbout::alphaSequences()
{
    QFETCH(bool, firstThreadFails);
    QFETCH(int, closeAfter);
    QFETCH(QByteArray, expected);
    QFETCH(bool, closes);

    TRig rig;
    if (firstThreadFails)
        rig.probe.failOn = {1};
    // A close during the fade in comes while the fade in is held there.
    const bool closeDuringFadeIn = closeAfter > 0 && closeAfter < 256;
    if (closeDuringFadeIn)
        rig.gate.HoldAt(closeAfter);
    TForm2 form(m_parent.get(), rig.Fades());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    if (closeAfter >= 0) {
        QTRY_VERIFY(rig.record.Count() >= closeAfter);
        if (closeAfter == 256)
            QTRY_COMPARE(rig.probe.Live(), 0);
        QVERIFY(!form.close());
        QCOMPARE(form.CloseState(), TForm2::asClosePending);
        if (closeDuringFadeIn) {
            QCOMPARE(rig.record.Count(), qsizetype(closeAfter));
            rig.gate.Open();
        }
    }

    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        // Every fade thread had ended before the window closed.
        QCOMPARE(rig.probe.Live(), 0);
        QCOMPARE(form.CloseState(), TForm2::asClosing);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(rig.probe.Live(), 0, 5000);
        QVERIFY(form.isVisible());
        QCOMPARE(form.CloseState(), TForm2::asOpen);
    }
    QCOMPARE(rig.record.Values(), expected);
    const int last = std::uint8_t(expected.back());
    QCOMPARE(int(form.AlphaValue()), last);
    QTRY_COMPARE(form.windowOpacity(), last / 255.0);
}

void TestAbout::appliedOpacityFollowsTheFades()
{
    TRig rig;
    rig.gate.HoldAt(128);
    TForm2 form(m_parent.get(), rig.Fades());
    form.show();

    // The window shows the steps as they come, not only the ends.
    QTRY_VERIFY(form.windowOpacity() > 0.1 && form.windowOpacity() < 0.9);
    rig.gate.HoldAt(256 + 128);
    QTRY_COMPARE(form.windowOpacity(), 1.0);
    QTRY_COMPARE(rig.probe.Live(), 0);

    QVERIFY(!form.close());
    QTRY_VERIFY(form.windowOpacity() > 0.1 && form.windowOpacity() < 0.9);
    rig.gate.Open();
    QTRY_VERIFY(form.isHidden());
    QCOMPARE(form.windowOpacity(), 0.0);
}

void TestAbout::secondCloseRequestIsRefusedAndStartsNothing()
{
    TRig rig;
    rig.gate.HoldAt(256 + 6);
    TForm2 form(m_parent.get(), rig.Fades());
    ShowAndWaitForFadeIn(form, rig);

    QVERIFY(!form.close());
    QCOMPARE(rig.probe.Attempts(), 2);
    QTRY_VERIFY(rig.record.Count() > 256 + 5);
    for (int request = 0; request < 3; ++request) {
        QVERIFY(!form.close());
        QCOMPARE(form.CloseState(), TForm2::asClosePending);
    }
    QCOMPARE(rig.probe.Attempts(), 2);
    rig.gate.Open();

    QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
    QCOMPARE(rig.probe.Attempts(), 2);
    QCOMPARE(rig.record.Values(), FadeInValues() + FadeOutValues());
    QVERIFY(m_boxes.empty());
}

void TestAbout::escapeIsNoCloseRequest()
{
    TRig rig;
    TForm2 form(m_parent.get(), rig.Fades());
    ShowAndWaitForFadeIn(form, rig);
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::activeWindow(), &form);

    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(DispatchPostedEvents());
    QVERIFY(form.isVisible());
    QCOMPARE(form.CloseState(), TForm2::asOpen);
    QCOMPARE(rig.probe.Attempts(), 1);
}

void TestAbout::closeLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("fadeOutCompletes");
    QTest::newRow("limit cuts a fade out short") << 80 << false;
    QTest::newRow("fade out ends before the limit") << 4000 << true;
}

void TestAbout::closeLimit()
{
    QFETCH(int, limit);
    QFETCH(bool, fadeOutCompletes);

    TRig rig;
    // A fade out that outlasts the limit: held after a few steps.
    if (!fadeOutCompletes)
        rig.gate.HoldAt(256 + 10);
    TForm2 form(m_parent.get(), rig.Fades(std::chrono::milliseconds(limit)));
    ShowAndWaitForFadeIn(form, rig);

    const auto requested = std::chrono::steady_clock::now();
    QVERIFY(!form.close());
    QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), limit + 5000);
    const qint64 took = MillisecondsSince(requested);
    QCOMPARE(rig.probe.Live(), 0);

    const QByteArray fadeOut = rig.record.Values().mid(256);
    QCOMPARE(fadeOut, FadeOutValues().left(fadeOut.size()));
    if (fadeOutCompletes) {
        QCOMPARE(fadeOut.size(), 256);
    } else {
        QVERIFY2(took >= limit, QByteArray::number(took));
        QVERIFY2(fadeOut.size() < 256 - 50, QByteArray::number(fadeOut.size()));
        QVERIFY(!fadeOut.isEmpty());
        // Stopped for good: nothing is set after the window has closed, not
        // even by what its threads left queued.
        QVERIFY(DispatchPostedEvents());
        QCOMPARE(rig.record.Values().mid(256), fadeOut);
    }
}

void TestAbout::defaultCloseLimitIsTenSeconds()
{
    QCOMPARE(TAboutFades{}.closeLimit, 10000ms);
}

void TestAbout::threadCreationFailure_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("EAGAIN") << int(std::errc::resource_unavailable_try_again)
                            << "Thread creation error: Resource temporarily unavailable.";
    QTest::newRow("ENOMEM") << int(std::errc::not_enough_memory) << "Thread creation error: Cannot allocate memory.";
}

void TestAbout::threadCreationFailure()
{
    QFETCH(int, code);
    QFETCH(QString, shown);

    TRig rig;
    rig.probe.failOn = {2, 3};  // the first two close requests
    rig.probe.failure = static_cast<std::errc>(code);
    TForm2 form(m_parent.get(), rig.Fades());
    ShowAndWaitForFadeIn(form, rig);
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::activeWindow(), &form);

    for (std::size_t request = 1; request <= 2; ++request) {
        QVERIFY(!form.close());
        QCOMPARE(m_boxes.size(), request);
        QCOMPARE(m_boxes.back().caption, QStringLiteral("Vendrel"));
        QCOMPARE(m_boxes.back().text, shown);
        QCOMPARE(m_boxes.back().owner, &form);
        QVERIFY(form.isVisible());
        QCOMPARE(form.CloseState(), TForm2::asOpen);
    }

    // The third request tries again, and this time the window closes.
    QVERIFY(!form.close());
    QCOMPARE(form.CloseState(), TForm2::asClosePending);
    QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
    QCOMPARE(rig.probe.Attempts(), 4);
    QCOMPARE(m_boxes.size(), std::size_t(2));
    QCOMPARE(rig.record.Values(), FadeInValues() + FadeOutValues());
}

void TestAbout::failedFirstThreadLeavesAlphaZero()
{
    TRig rig;
    rig.probe.failOn = {1};
    TForm2 form(m_parent.get(), rig.Fades());

    QCOMPARE(m_boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes[0].caption, QStringLiteral("Vendrel"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Thread creation error: Resource temporarily unavailable."));
    QCOMPARE(m_boxes[0].owner, m_parent.get());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(DispatchPostedEvents());
    QCOMPARE(int(form.AlphaValue()), 0);
    QCOMPARE(form.windowOpacity(), 0.0);
    QCOMPARE(form.CloseState(), TForm2::asOpen);
    QVERIFY(rig.record.Values().isEmpty());
}

void TestAbout::reopeningStartsAgainFromZero()
{
    for (int opening = 1; opening <= 2; ++opening) {
        TRig rig;
        rig.gate.HoldAt(1);  // the new window's fade in, held after its first step
        auto form = std::make_unique<TForm2>(m_parent.get(), rig.Fades());
        QTRY_COMPARE(rig.record.Count(), qsizetype(1));
        QCOMPARE(int(form->AlphaValue()), 0);
        QCOMPARE(form->windowOpacity(), 0.0);
        rig.gate.Open();
        ShowAndWaitForFadeIn(*form, rig);
        QVERIFY(!form->close());
        QTRY_VERIFY_WITH_TIMEOUT(form->isHidden(), 5000);
        QCOMPARE(rig.record.Values(), FadeInValues() + FadeOutValues());
    }
}

void TestAbout::noFadeThreadOutlivesItsWindow_data()
{
    // Alpha values to wait for before the close request (-1: no request) and
    // before the window is destroyed (-1: until it has closed).
    QTest::addColumn<int>("closeAfter");
    QTest::addColumn<int>("destroyAfter");
    QTest::newRow("destroyed while fading in") << -1 << 5;
    QTest::newRow("destroyed while close pending, both fades running") << 20 << 20;
    QTest::newRow("destroyed while fading out") << 256 << 256 + 5;
    QTest::newRow("destroyed after closing") << 256 << -1;
}

void TestAbout::noFadeThreadOutlivesItsWindow()
{
    QFETCH(int, closeAfter);
    QFETCH(int, destroyAfter);

    TRig rig;
    // The fades are held where the window is destroyed, so that they still run.
    if (destroyAfter >= 0)
        rig.gate.HoldAt(destroyAfter);
    auto form = std::make_unique<TForm2>(m_parent.get(), rig.Fades());
    form->show();
    if (closeAfter >= 0) {
        QTRY_VERIFY(rig.record.Count() >= closeAfter);
        if (closeAfter == 256)
            QTRY_COMPARE(rig.probe.Live(), 0);
        QVERIFY(!form->close());
    }
    if (destroyAfter >= 0) {
        QTRY_VERIFY(rig.record.Count() >= destroyAfter);
        QVERIFY(rig.probe.Live() > 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(form->isHidden(), 5000);
    }

    form.reset();
    QCOMPARE(rig.probe.Live(), 0);
    const QByteArray atDestruction = rig.record.Values();
    QVERIFY(DispatchPostedEvents());
    QCOMPARE(rig.record.Values(), atDestruction);
}

void TestAbout::parentTakesNoInputWhileOpen()
{
    auto* button = new QPushButton(QStringLiteral("About"), m_parent.get());
    button->setGeometry(23, 304, 156, 25);
    button->show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    QWindow* parentWindow = m_parent->windowHandle();
    const QPoint onButton = button->geometry().center();

    // What the main window's About button does; the fades run without pauses
    // (how long they take is checked with the fade threads themselves).
    TAboutFades fades;
    fades.stepPause = {};
    TForm2 form(m_parent.get(), fades);
    QWidget* modal = nullptr;
    bool wasModal = false;
    bool closeRefused = false;
    QTimer::singleShot(100ms, &form, [&] {
        modal = QApplication::activeModalWidget();
        wasModal = form.isModal();
        QTest::mouseClick(parentWindow, Qt::LeftButton, {}, onButton);
        QTest::keyClick(parentWindow, Qt::Key_Space);
        closeRefused = !form.close();
    });
    form.exec();

    QCOMPARE(modal, &form);
    QVERIFY(wasModal);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(closeRefused);
    QVERIFY(form.isHidden());
    QCOMPARE(int(form.AlphaValue()), 0);  // it closed once its fade out had ended

    // Once it has closed the same click reaches the button.
    QTest::mouseClick(parentWindow, Qt::LeftButton, {}, onButton);
    QCOMPARE(clicks.count(), 1);
}

VENDREL_GUI_TEST_MAIN(TestAbout)

#include "tst_about.moc"
