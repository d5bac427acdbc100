#include "app/WakeUp.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// Counts wake-ups and, on each, looks at the state the workers share with it.
class TReceiver : public QObject {
public:
    TWakeUp wakeUp{this};
    const std::atomic<int>* shared = nullptr;
    bool serve = true;
    int events = 0;
    int lastSeen = -1;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != TWakeUp::EventType())
            return QObject::event(event);
        ++events;
        if (serve)
            wakeUp.Served();
        if (shared)
            lastSeen = shared->load();
        return true;
    }
};

class TestWakeUp : public QObject {
    Q_OBJECT

private slots:
    void requestsCoalesceUntilServed();
    void noRequestIsLostBetweenThreads_data();
    void noRequestIsLostBetweenThreads();
};

void TestWakeUp::requestsCoalesceUntilServed()
{
    TReceiver receiver;
    receiver.serve = false;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            receiver.wakeUp.Request();
    });
    worker.join();
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.events, 1);

    // Delivered but not served: still nothing new.
    receiver.wakeUp.Request();
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.events, 1);

    receiver.wakeUp.Served();
    receiver.wakeUp.Request();
    receiver.wakeUp.Request();
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.events, 2);
}

void TestWakeUp::noRequestIsLostBetweenThreads_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one worker") << 1;
    QTest::newRow("two workers, as two fades") << 2;
    QTest::newRow("four workers") << 4;
}

void TestWakeUp::noRequestIsLostBetweenThreads()
{
    QFETCH(int, threads);
    constexpr int kStepsEach = 2000;

    std::atomic<int> shared{0};
    TReceiver receiver;
    receiver.shared = &shared;
    std::atomic<int> running{threads};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int i = 0; i < kStepsEach; ++i) {
                    ++shared;
                    receiver.wakeUp.Request();
                    if (i % 64 == 0)
                        std::this_thread::yield();
                }
                --running;
            });
        // The receiver's thread keeps serving while the workers run.
        QTRY_COMPARE_WITH_TIMEOUT(running.load(), 0, 20000);
    }
    // Whatever the interleaving, the last state was looked at after it was made.
    QTRY_COMPARE(receiver.lastSeen, threads * kStepsEach);
    QVERIFY(receiver.events >= 1);
    QVERIFY(receiver.events <= threads * kStepsEach);
}

QTEST_GUILESS_MAIN(TestWakeUp)

#include "tst_wakeup.moc"
