// vendrel-cli run as a real process on codes the checks warn about: the
// warning on standard error with the listing still printed, and --strict
// turning a warning into a failed compile.

#include "CliProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestCliChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void warningsAndStrict_data();
    void warningsAndStrict();
    void strictWithSeveralFiles();

private:
    TCliResult Run(const QStringList& arguments);
    QString WriteCode(const QString& name, const QByteArray& text);

    QTemporaryDir m_dir;
};

void TestCliChecks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(VENDREL_CLI_PATH)).isExecutable());
}

TCliResult TestCliChecks::Run(const QStringList& arguments)
{
    return RunCliProcess(QStringLiteral(VENDREL_CLI_PATH), arguments, m_dir.path());
}

QString TestCliChecks::WriteCode(const QString& name, const QByteArray& text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return {};
    return path;
}

void TestCliChecks::warningsAndStrict_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("warnedLine");  // the user's line; 0 for none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("listing");

    const QByteArray bad = "mov r0, #1\nbl 0x02001000\n";
    const QByteArray badListing = "023FE074 012FFF11\nE0000000 00000008\nE3A00001 EBFFFFFE\n023FE074 E3520003\n";
    const QByteArray sound = "mov r0, #1\nbx lr\n";
    const QByteArray soundListing = "023FE074 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003\n";

    QTest::newRow("warning, listing printed") << bad << false << 2 << 0 << badListing;
    QTest::newRow("--strict: no listing, status 1") << bad << true << 2 << 1 << QByteArray();
    QTest::newRow("sound code, --strict") << sound << true << 0 << 0 << soundListing;
}

void TestCliChecks::warningsAndStrict()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, strict);
    QFETCH(int, warnedLine);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, listing);

    const QString path = WriteCode(QStringLiteral("code.s"), code);
    QVERIFY(!path.isEmpty());
    QStringList arguments{path};
    if (strict)
        arguments.prepend(QStringLiteral("--strict"));
    const TCliResult result = Run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, listing);

    if (warnedLine == 0) {
        QCOMPARE(result.err, QByteArray());
        return;
    }
    // The line as the assembler names it in src.s, or mapped to the user's file.
    const QRegularExpression warning(QStringLiteral("^(src\\.s:%1|%2:%3): warning: the branch to 0x02001000")
                                         .arg(warnedLine + 6)
                                         .arg(QRegularExpression::escape(path))
                                         .arg(warnedLine),
                                     QRegularExpression::MultilineOption);
    QVERIFY2(warning.match(QString::fromLocal8Bit(result.err)).hasMatch(), result.err.constData());
    QVERIFY(!result.err.contains("Error"));
    QCOMPARE(result.err.contains(": --strict: the code checks warned, so no listing\n"), strict);
}

void TestCliChecks::strictWithSeveralFiles()
{
    const QString bad = WriteCode(QStringLiteral("bad.s"), "mov r0, #1\n");
    const QString sound = WriteCode(QStringLiteral("sound.s"), "mov r0, #1\nbx lr\n");
    const TCliResult result = Run({QStringLiteral("--strict"), bad, sound});
    QVERIFY(result.finished);
    // The sound one is listed; the worst status counts.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.contains("E3A00001 E12FFF1E"));
    QVERIFY(!result.out.contains("E3A00001 00000000"));
}

QTEST_GUILESS_MAIN(TestCliChecks)
#include "tst_clichecks.moc"
