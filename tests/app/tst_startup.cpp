// Starts the real vendrel executable on a private X server (Xvfb) and looks at
// its window the way a window manager and a desktop do: through the window
// properties that xwininfo and xprop read. The offscreen platform would not
// show what the X11 platform appends to titles or announces as sizes.
#include "vendrel_version.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowAsTheDesktopSeesIt();

private:
    QString FindMainWindowLine() const;

    QProcess m_xserver;
    QString m_display;
};

void TestStartup::initTestCase()
{
    // CMake leaves "<name>-NOTFOUND" for a program it did not find.
    for (const char* program : {VENDREL_XVFB, VENDREL_XWININFO, VENDREL_XPROP}) {
        if (QByteArray(program).isEmpty() || QByteArray(program).endsWith("-NOTFOUND"))
            QSKIP(qPrintable(QStringLiteral("%1 was not found when the project was configured (Debian: xvfb, "
                                            "x11-utils; scripts/setup.sh installs them)")
                                 .arg(QString::fromLatin1(program).section(u'/', -1).remove(QStringLiteral("-NOTFOUND")))));
    }
    // -displayfd picks a free display and prints its number on the given fd.
    m_xserver.start(QStringLiteral(VENDREL_XVFB),
                    {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY2(m_xserver.waitForStarted(10000), qPrintable(m_xserver.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine(), 20000);
    const QString number = QString::fromLatin1(m_xserver.readLine()).trimmed();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+$")).match(number).hasMatch(), qPrintable(number));
    m_display = u':' + number;
}

void TestStartup::cleanupTestCase()
{
    m_xserver.terminate();
    m_xserver.waitForFinished(5000);
}

QString TestStartup::FindMainWindowLine() const
{
    const QString tree = RunTool(QStringLiteral(VENDREL_XWININFO), {"-display", m_display, "-root", "-tree"});
    for (const QString& line : tree.split(u'\n')) {
        if (line.contains(QStringLiteral("\"Vendrel  v" VENDREL_DISPLAY_VERSION "\":")))
            return line;
    }
    return QString();
}

void TestStartup::windowAsTheDesktopSeesIt()
{
    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    QProcess vendrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    vendrel.setProcessEnvironment(environment);
    vendrel.setWorkingDirectory(workDir.path());
    vendrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vendrel.start(QStringLiteral(VENDREL_EXECUTABLE), {});
    QVERIFY2(vendrel.waitForStarted(10000), qPrintable(vendrel.errorString()));

    QString line;
    QTRY_VERIFY_WITH_TIMEOUT(!(line = FindMainWindowLine()).isEmpty(), 20000);

    // The tree line: id, exact title, class, size. The title carries nothing
    // appended by the platform.
    const QRegularExpressionMatch tree =
        QRegularExpression(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Vendrel  v" VENDREL_DISPLAY_VERSION "\": \\(\"vendrel\" \"Vendrel\"\\)\\s+(\\d+)x(\\d+)"))
            .match(line);
    QVERIFY2(tree.hasMatch(), qPrintable(line));
    const QString id = tree.captured(1);
    QCOMPARE(tree.captured(2).toInt(), 391);
    QCOMPARE(tree.captured(3).toInt(), 410);

    const QString properties = RunTool(QStringLiteral(VENDREL_XPROP), {"-display", m_display, "-id", id});
    QVERIFY(!properties.isEmpty());
    auto has = [&properties](const QString& pattern) {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(properties).hasMatch();
    };
    QVERIFY2(has(QStringLiteral("^WM_NAME\\(\\w+\\) = \"Vendrel  v" VENDREL_DISPLAY_VERSION "\"$")), qPrintable(properties));
    QVERIFY2(has(QStringLiteral("^_NET_WM_NAME\\(UTF8_STRING\\) = \"Vendrel  v" VENDREL_DISPLAY_VERSION "\"$")), qPrintable(properties));
    // The class that the desktop file's StartupWMClass names.
    QVERIFY2(has(QStringLiteral("^WM_CLASS\\(STRING\\) = \"vendrel\", \"Vendrel\"$")), qPrintable(properties));
    QVERIFY2(has(QStringLiteral("^_NET_WM_PID\\(CARDINAL\\) = %1$").arg(vendrel.processId())), qPrintable(properties));
    // Fixed size: the smallest and the largest size the window accepts are the same.
    QVERIFY2(has(QStringLiteral("program specified minimum size: 391 by 410")), qPrintable(properties));
    QVERIFY2(has(QStringLiteral("program specified maximum size: 391 by 410")), qPrintable(properties));
    // The application icon travels with the window.
    QVERIFY2(has(QStringLiteral("Icon \\(32 x 32\\):")), qPrintable(properties));

    // No maximize: neither the function nor the title-bar button.
    const QRegularExpressionMatch motif =
        QRegularExpression(QStringLiteral("^_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"),
                           QRegularExpression::MultilineOption)
            .match(properties);
    QVERIFY2(motif.hasMatch(), qPrintable(properties));
    bool ok = false;
    const uint functions = motif.captured(2).toUInt(&ok, 16);
    QVERIFY(ok);
    const uint decorations = motif.captured(3).toUInt(&ok, 16);
    QVERIFY(ok);
    constexpr uint kFunctionAll = 0x01, kFunctionMaximize = 0x10, kDecorationAll = 0x01, kDecorationMaximize = 0x40;
    QVERIFY2(!(functions & kFunctionAll) && !(functions & kFunctionMaximize), qPrintable(motif.captured(0)));
    QVERIFY2(!(decorations & kDecorationAll) && !(decorations & kDecorationMaximize), qPrintable(motif.captured(0)));

    QCOMPARE(vendrel.state(), QProcess::Running);
    vendrel.terminate();
    QVERIFY(vendrel.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestStartup)

#include "tst_startup.moc"
