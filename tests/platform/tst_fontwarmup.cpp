// The font configuration read ahead on a thread of its own (TFontWarmUp)
// changes none of the fonts the windows get: the same families, styles,
// sizes and caption widths as when Qt reads the configuration itself.

#include <QProcess>
#include <QTest>

class TestFontWarmUp : public QObject {
    Q_OBJECT

private slots:
    void fontsAreTheSameReadAheadOrNot();
};

namespace {

QString ResolvedFonts(const QString& mode)
{
    QProcess resolver;
    resolver.start(QStringLiteral(VENDREL_FONT_RESOLUTION), {mode});
    if (!resolver.waitForFinished(60000) || resolver.exitStatus() != QProcess::NormalExit
        || resolver.exitCode() != 0)
        return QString();
    return QString::fromUtf8(resolver.readAllStandardOutput());
}

}  // namespace

void TestFontWarmUp::fontsAreTheSameReadAheadOrNot()
{
    const QString plain = ResolvedFonts(QStringLiteral("plain"));
    const QString ahead = ResolvedFonts(QStringLiteral("ahead"));
    // One line for each font asked for, each resolved to an installed family.
    QCOMPARE(plain.count(u'\n'), 4);
    QVERIFY2(!plain.contains(QStringLiteral("->  ")), qPrintable(plain));
    QCOMPARE(ahead, plain);
}

QTEST_GUILESS_MAIN(TestFontWarmUp)
#include "tst_fontwarmup.moc"
