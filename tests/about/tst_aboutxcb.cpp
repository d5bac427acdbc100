// The fades as the X server sees them: the About window runs modally on a real
// (virtual) display through the xcb platform, while a connection of the test's
// own watches the window's _NET_WM_WINDOW_OPACITY property.

#include "FadeProbes.h"
#include "OpacityWatch.h"

#include "app/About.h"
#include "app/Application.h"

#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The property for opacity 1, and for one alpha step: 0xFFFFFFFF / 255.
constexpr std::uint32_t kOpaque = 0xFFFFFFFFu;
constexpr std::uint32_t kAlphaStep = 0x01010101u;

// Holds the first fade thread back until Release(), so that the watch is in
// place before the alpha value starts to rise.
class TStartGate {
public:
    TThreadLauncher Launcher()
    {
        return [this](std::function<void()> body) {
            return LaunchThread([this, body = std::move(body)] {
                m_open.wait(false);
                body();
            });
        };
    }
    void Release()
    {
        m_open.store(true);
        m_open.notify_all();
    }
    ~TStartGate() { Release(); }

private:
    std::atomic<bool> m_open{false};
};

// One fade as the server saw it: the changes from the first that leaves
// `from` up to the first that reaches `to` (or the last one seen).
struct TPhase {
    int changes = 0;
    int distinctValues = 0;  // read back, strictly between the ends
    std::uint32_t span = 0;  // server ms from the first change to the last
    bool monotonic = true;
    bool onAlphaSteps = true;
    std::optional<std::uint32_t> lastValue;
    std::size_t end = 0;  // index after the phase
};

TPhase Examine(const std::vector<TOpacityChange>& changes, std::size_t begin, std::uint32_t from, std::uint32_t to)
{
    TPhase phase;
    std::uint32_t previous = from;
    std::vector<std::uint32_t> values;
    std::size_t i = begin;
    for (; i < changes.size(); ++i) {
        const TOpacityChange& change = changes[i];
        ++phase.changes;
        phase.span = change.serverTime - changes[begin].serverTime;
        if (!change.value)
            continue;
        const std::uint32_t value = *change.value;
        phase.lastValue = value;
        phase.onAlphaSteps = phase.onAlphaSteps && value % kAlphaStep == 0;
        if (to > from ? value < previous : value > previous)
            phase.monotonic = false;
        previous = value;
        if (value == to) {
            ++i;
            break;
        }
        if (value != from && (values.empty() || values.back() != value))
            values.push_back(value);
    }
    phase.distinctValues = static_cast<int>(values.size());
    phase.end = i;
    return phase;
}

}  // namespace

class TestAboutOnX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fadesReachTheXServer();
};

void TestAboutOnX11::initTestCase()
{
    if (qEnvironmentVariableIsSet("VENDREL_NO_XVFB"))
        QSKIP("xvfb-run was not found when the project was configured (Debian: xvfb; scripts/setup.sh installs it)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestAboutOnX11::fadesReachTheXServer()
{
    QWidget parent;
    parent.setGeometry(100, 100, 391, 410);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    for (int opening = 1; opening <= 2; ++opening) {
        TAlphaRecord record;
        TStartGate gate;
        TForm2 form(&parent, TAboutFades{gate.Launcher(), 10000ms, record.Observer()});

        TOpacityWatch watch(static_cast<std::uint32_t>(form.winId()));
        QVERIFY(watch.Ok());
        // The window exists before it is shown, and it is transparent.
        QCOMPARE(watch.Initial(), std::optional<std::uint32_t>(0));

        // As the About button does it: shown modally until it has closed. The
        // close request comes once the server has seen the window opaque.
        QTimer closeWhenOpaque;
        bool closeRefused = false;
        closeWhenOpaque.callOnTimeout(&form, [&] {
            const auto changes = watch.Changes();
            if (!changes.empty() && changes.back().value == kOpaque) {
                closeWhenOpaque.stop();
                closeRefused = !form.close();
            }
        });
        closeWhenOpaque.start(1ms);
        QTimer::singleShot(5s, &form, [&] { form.close(); });  // never hang on a broken fade
        // The fade starts once the window is up and idle, so that nothing but
        // the fade itself has anything to send to the server.
        QTimer::singleShot(200ms, &form, [&] { gate.Release(); });
        form.exec();

        QVERIFY(closeRefused);
        // Qt destroys the native window as it closes.
        QTRY_VERIFY(watch.WindowDestroyed());
        QCOMPARE(record.Values(), FadeInValues() + FadeOutValues());

        const std::vector<TOpacityChange> changes = watch.Changes();
        const TPhase in = Examine(changes, 0, 0, kOpaque);
        QCOMPARE(in.lastValue, std::optional<std::uint32_t>(kOpaque));
        const TPhase out = Examine(changes, in.end, kOpaque, 0);
        QCOMPARE(out.end, changes.size());
        qInfo("opening %d: fade in seen by the server over %u ms in %d changes (%d distinct values), "
              "fade out over %u ms in %d changes (%d distinct values), last value read %u/255",
              opening, in.span, in.changes, in.distinctValues, out.span, out.changes, out.distinctValues,
              out.lastValue.value_or(kOpaque) / kAlphaStep);

        QVERIFY(in.monotonic);
        QVERIFY(out.monotonic);
        QVERIFY(in.onAlphaSteps);
        QVERIFY(out.onAlphaSteps);
        QVERIFY2(in.distinctValues >= 50, QByteArray::number(in.distinctValues));
        QVERIFY2(out.distinctValues >= 50, QByteArray::number(out.distinctValues));
        QVERIFY2(in.span >= 500, QByteArray::number(in.span));
        QVERIFY2(out.span >= 500, QByteArray::number(out.span));
        // The last change lowered it all the way; if it could still be read, it is 0.
        QVERIFY(out.lastValue.has_value());
        QVERIFY2(*out.lastValue <= 8 * kAlphaStep, QByteArray::number(*out.lastValue / kAlphaStep));
    }
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestAboutOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutxcb.moc"
