#include "FadeProbes.h"

#include "app/fadeThread.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

// The fades below run without pauses; only aFadePausesAfterEveryStep takes
// the real ones. (How long a fade takes is measured in bench/bench_fade.)
const TFadeStepPause kNoPause;

// A window stand-in: counts the show requests a fade posts.
struct TShowCounter {
    std::atomic<int> requests{0};
    TFadeAlpha::TShowRequest Request()
    {
        return [this] { ++requests; };
    }
};

class TestFadeThread : public QObject {
    Q_OBJECT

private slots:
    void startingAlphaChoosesTheDirection_data();
    void startingAlphaChoosesTheDirection();
    void fadeOutWaitsForTheFadeInToReachTheTop();
    void fadeInAndFadeOutTogether();
    void stopRequestEndsTheStepsEarly_data();
    void stopRequestEndsTheStepsEarly();
    void stopRequestEndsTheWaitForTheTop();
    void stoppedBeforeStartTouchesNothing();
    void endNoticeComesOnceAfterFinished();
    void creationFailureNamesTheSystemsText_data();
    void creationFailureNamesTheSystemsText();
    void destructionStopsAndWaits();
    void aFadePausesAfterEveryStep();
    void everyStoreAsksToBeShown();
    void valueIsStoredBeforeTheRequest();
};

void TestFadeThread::startingAlphaChoosesTheDirection_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0 fades in") << 0 << FadeInValues();
    QTest::newRow("255 fades out") << 255 << FadeOutValues();
}

void TestFadeThread::startingAlphaChoosesTheDirection()
{
    QFETCH(int, start);
    QFETCH(QByteArray, expected);

    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    if (start != 0)
        alpha.Set(static_cast<std::uint8_t>(start));
    const QByteArray before = record.Values();

    fThread fade(alpha, {}, kNoPause);
    fade.Start(LaunchThread);
    QTRY_VERIFY_WITH_TIMEOUT(fade.Finished(), 5000);
    fade.WaitFor();

    QCOMPARE(record.Values(), before + expected);
    QCOMPARE(int(alpha.Read()), int(std::uint8_t(expected.back())));
    QVERIFY(fade.Terminated());  // a run ends by setting its own stop request
}

void TestFadeThread::fadeOutWaitsForTheFadeInToReachTheTop()
{
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    alpha.Set(100);  // half way up: a fade in of someone else is under way

    fThread fade(alpha, {}, kNoPause);
    fade.Start(LaunchThread);
    QTest::qWait(40);
    QCOMPARE(record.Values(), QByteArray(1, char(100)));
    QVERIFY(!fade.Finished());

    alpha.Set(255);
    QTRY_VERIFY_WITH_TIMEOUT(fade.Finished(), 5000);
    fade.WaitFor();
    QCOMPARE(record.Values(), QByteArray(1, char(100)) + QByteArray(1, char(255)) + FadeOutValues());
}

void TestFadeThread::fadeInAndFadeOutTogether()
{
    // The close of a window during its fade in: the second thread reads a
    // value above 0, waits for 255, then lowers it; the values never mix.
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());

    TFadeGate gate;
    gate.HoldAt(20);
    fThread fadeIn(alpha, {}, gate.Pause());
    fadeIn.Start(LaunchThread);
    QTRY_VERIFY(record.Count() >= 20);
    fThread fadeOut(alpha, {}, gate.Pause());
    fadeOut.Start(LaunchThread);
    gate.Open();

    QTRY_VERIFY_WITH_TIMEOUT(fadeIn.Finished() && fadeOut.Finished(), 5000);
    QCOMPARE(record.Values(), FadeInValues() + FadeOutValues());
    QCOMPARE(int(alpha.Read()), 0);
}

void TestFadeThread::stopRequestEndsTheStepsEarly_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("full");
    QTest::newRow("fade in") << 0 << FadeInValues();
    QTest::newRow("fade out") << 255 << FadeOutValues();
}

void TestFadeThread::stopRequestEndsTheStepsEarly()
{
    QFETCH(int, start);
    QFETCH(QByteArray, full);

    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    if (start != 0)
        alpha.Set(static_cast<std::uint8_t>(start));
    const qsizetype before = record.Count();

    TFadeGate gate;
    gate.HoldAt(10);
    fThread fade(alpha, {}, gate.Pause());
    fade.Start(LaunchThread);
    QTRY_VERIFY(record.Count() - before >= 10);
    fade.Terminate();
    fade.WaitFor();
    const QByteArray steps = record.Values().mid(before);

    // Ended within a step of the request: a true prefix of the full fade.
    QVERIFY2(steps.size() < full.size() - 100, QByteArray::number(steps.size()));
    QCOMPARE(steps, full.left(steps.size()));
    // Joined, and what it posted dispatched: nothing can set a value any more.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(record.Values().mid(before), steps);
}

void TestFadeThread::stopRequestEndsTheWaitForTheTop()
{
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    alpha.Set(7);

    fThread fade(alpha, {}, kNoPause);
    fade.Start(LaunchThread);
    QTest::qWait(20);
    fade.Terminate();
    // Ended by the request: the top it waits for never comes.
    QTRY_VERIFY_WITH_TIMEOUT(fade.Finished(), 10000);
    fade.WaitFor();
    QCOMPARE(record.Values(), QByteArray(1, char(7)));
    QCOMPARE(int(alpha.Read()), 7);
}

void TestFadeThread::stoppedBeforeStartTouchesNothing()
{
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    std::atomic<int> ended{0};

    fThread fade(alpha, [&ended] { ++ended; }, kNoPause);
    fade.Terminate();
    fade.Start(LaunchThread);
    fade.WaitFor();

    QVERIFY(fade.Finished());
    QCOMPARE(ended.load(), 1);
    QVERIFY(record.Values().isEmpty());
    QCOMPARE(window.requests.load(), 0);
}

void TestFadeThread::endNoticeComesOnceAfterFinished()
{
    TShowCounter window;
    TFadeAlpha alpha(window.Request());
    std::atomic<int> ended{0};
    std::atomic<bool> finishedWhenNotified{false};
    std::atomic<int> alphaWhenNotified{-1};

    fThread* self = nullptr;
    fThread fade(alpha, [&] {
        finishedWhenNotified = self->Finished();
        alphaWhenNotified = alpha.Read();
        ++ended;
    }, kNoPause);
    self = &fade;
    fade.Start(LaunchThread);
    fade.WaitFor();

    QCOMPARE(ended.load(), 1);
    QVERIFY(finishedWhenNotified.load());
    QCOMPARE(alphaWhenNotified.load(), 255);
}

void TestFadeThread::creationFailureNamesTheSystemsText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("EAGAIN") << int(std::errc::resource_unavailable_try_again)
                            << "Thread creation error: Resource temporarily unavailable";
    QTest::newRow("ENOMEM") << int(std::errc::not_enough_memory) << "Thread creation error: Cannot allocate memory";
    QTest::newRow("EPERM") << int(std::errc::operation_not_permitted)
                           << "Thread creation error: Operation not permitted";
}

void TestFadeThread::creationFailureNamesTheSystemsText()
{
    QFETCH(int, code);
    QFETCH(QString, message);

    TLaunchProbe probe;
    probe.failOn = {1, 3};
    probe.failure = static_cast<std::errc>(code);
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    std::atomic<int> ended{0};
    const TThreadLauncher launch = probe.Launcher();

    fThread fade(alpha, [&ended] { ++ended; }, kNoPause);
    try {
        fade.Start(launch);
        QFAIL("Start() returned although the thread could not be created");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromLocal8Bit(error.what()), message);
    }
    // Still suspended: nothing ran, and there is nothing to wait for.
    fade.WaitFor();
    QVERIFY(!fade.Finished());
    QCOMPARE(ended.load(), 0);
    QVERIFY(record.Values().isEmpty());

    // A later attempt on another object works again.
    fThread next(alpha, [&ended] { ++ended; }, kNoPause);
    next.Start(launch);
    next.WaitFor();
    QCOMPARE(ended.load(), 1);
    QCOMPARE(record.Values(), FadeInValues());
}

void TestFadeThread::destructionStopsAndWaits()
{
    TLaunchProbe probe;
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    TFadeGate gate;
    gate.HoldAt(5);
    {
        fThread fade(alpha, {}, gate.Pause());
        fade.Start(probe.Launcher());
        QTRY_VERIFY(record.Count() >= 5);
        QCOMPARE(probe.Live(), 1);
    }
    QCOMPARE(probe.Live(), 0);
    const QByteArray atEnd = record.Values();
    QVERIFY(atEnd.size() < 256);
    // Joined, and what it posted dispatched: nothing can set a value any more.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(record.Values(), atEnd);
}

// The program's own pause follows each of the 256 steps, the last one too.
void TestFadeThread::aFadePausesAfterEveryStep()
{
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());
    QList<qsizetype> storedBeforePause;
    fThread fade(alpha, {}, [&](const fThread& self) {
        storedBeforePause.append(record.Count());
        PauseBetweenFadeSteps(self);
    });
    fade.Start(LaunchThread);
    fade.WaitFor();
    QCOMPARE(record.Count(), 256);
    QList<qsizetype> expected;
    for (qsizetype stores = 1; stores <= 256; ++stores)
        expected.append(stores);
    QCOMPARE(storedBeforePause, expected);
}

void TestFadeThread::everyStoreAsksToBeShown()
{
    TShowCounter window;
    TAlphaRecord record;
    TFadeAlpha alpha(window.Request(), record.Observer());

    alpha.Set(1);
    alpha.Set(2);
    alpha.Set(2);
    QCOMPARE(window.requests.load(), 3);
    QCOMPARE(record.Values(), QByteArray("\x01\x02\x02", 3));
    QCOMPARE(int(alpha.Read()), 2);
}

void TestFadeThread::valueIsStoredBeforeTheRequest()
{
    int seenByRequest = -1;
    const TFadeAlpha* self = nullptr;
    TFadeAlpha alpha([&] { seenByRequest = self->Read(); });
    self = &alpha;
    alpha.Set(9);
    QCOMPARE(seenByRequest, 9);
}

QTEST_GUILESS_MAIN(TestFadeThread)

#include "tst_fadethread.moc"
