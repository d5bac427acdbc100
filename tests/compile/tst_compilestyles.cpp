// What a compile keeps for the other styles: the state the code is entered
// in, read from the object whether or not the code checks run, and the
// findings that depend on the style, so that another style is listed and
// checked from the kept compile without a new assembly.

#include "CompileFixture.h"

#include <QTest>

Q_DECLARE_METATYPE(TCodeStyle)

class TestCompileStyles : public QObject {
    Q_OBJECT

private slots:
    void nitroHaxHeader_data();
    void nitroHaxHeader();
    void findingsInEachStyle_data();
    void findingsInEachStyle();
    void findingsOfOwnStyleOnly();
    void forgottenListingGivesNothing();
};

void TestCompileStyles::nitroHaxHeader_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("checks");
    QTest::addColumn<QString>("header");

    const QString thumb = QStringLiteral(".thumb\nmov r0, #1\nbx lr");
    const QString arm = QStringLiteral("mov r0, #1\nbx lr");
    // Enters in ARM state and switches: the engine must start it as ARM code.
    const QString interworking = QStringLiteral("add r0, pc, #1\nbx r0\n.thumb\nmov r1, #2\nbx lr");
    for (const bool checks : {true, false}) {
        const char* const with = checks ? "checks on" : "checks off";
        QTest::addRow("Thumb, %s", with) << thumb << checks << "C2000001";
        QTest::addRow("ARM, %s", with) << arm << checks << "C2000000";
        QTest::addRow("ARM into Thumb, %s", with) << interworking << checks << "C2000000";
    }
}

void TestCompileStyles::nitroHaxHeader()
{
    QFETCH(QString, source);
    QFETCH(bool, checks);
    QFETCH(QString, header);

    TPlainWindowState state;
    state.SetSourceText(source);
    state.SetSelectedCodeStyle(csNitroHax);
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(checks);
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY2(state.OutputText().startsWith(header + u' '), qPrintable(state.OutputText()));

    // Compiled for another style, then listed for Nitro Hax from the kept image.
    state.SetSelectedCodeStyle(csTrainerToolkit);
    QVERIFY(RunCompile(pipeline, state).ended);
    const std::optional<QString> relisted = pipeline.ListingInStyle(csNitroHax);
    QVERIFY(relisted);
    QVERIFY2(relisted->startsWith(header + u' '), qPrintable(*relisted));
}

void TestCompileStyles::findingsInEachStyle_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TCodeStyle>("compiledIn");
    QTest::addColumn<QString>("ardsFinding");  // the start of the one finding, empty for none
    QTest::addColumn<QString>("nitroHaxFinding");

    const QString r4 = QStringLiteral("src.s:7: warning: r4 is written here but not saved: Nitro Hax");
    const QString thumbEntry = QStringLiteral("src.s:8: warning: the code starts in Thumb state, but this engine");
    QTest::newRow("r4, compiled for ARDS") << "mov r4, #1\nbx lr" << csArdsStandard << "" << r4;
    QTest::newRow("r4, compiled for Nitro Hax") << "mov r4, #1\nbx lr" << csNitroHax << "" << r4;
    QTest::newRow("Thumb, compiled for Nitro Hax") << ".thumb\nmov r0, #1\nbx lr" << csNitroHax << thumbEntry << "";
    QTest::newRow("Thumb, compiled for ARDS") << ".thumb\nmov r0, #1\nbx lr" << csArdsStandard << thumbEntry << "";
}

void TestCompileStyles::findingsInEachStyle()
{
    QFETCH(QString, source);
    QFETCH(TCodeStyle, compiledIn);
    QFETCH(QString, ardsFinding);
    QFETCH(QString, nitroHaxFinding);

    TPlainWindowState state;
    state.SetSourceText(source);
    state.SetSelectedCodeStyle(compiledIn);
    TCompilePipeline pipeline(state);
    pipeline.SetFindingsForEveryStyle(true);
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY(!state.OutputText().isEmpty());

    const auto startsOfFindings = [&](TCodeStyle style) {
        const std::optional<QStringList> findings = pipeline.FindingsInStyle(style);
        return findings ? findings->join(u'|') : QStringLiteral("(none kept)");
    };
    for (const TCodeStyle style : {csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax}) {
        const QString expected = style == csNitroHax ? nitroHaxFinding : ardsFinding;
        const QString findings = startsOfFindings(style);
        if (expected.isEmpty())
            QCOMPARE(findings, QString());
        else
            QVERIFY2(findings.startsWith(expected) && !findings.contains(u'|'), qPrintable(findings));
    }
    // What the compile showed is the compiled style's own.
    QCOMPARE(state.Errors().Lines(), *pipeline.FindingsInStyle(compiledIn));
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompileStyles::findingsOfOwnStyleOnly()
{
    // Unless asked for, a compile checks for its own style only (as
    // vendrel-cli does): no findings kept for another.
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r4, #1\nbx lr"));
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.Errors().Lines(), QStringList());
    QVERIFY(pipeline.ListingInStyle(csNitroHax));
    QVERIFY(!pipeline.FindingsInStyle(csNitroHax));
}

void TestCompileStyles::forgottenListingGivesNothing()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r4, #1\nbx lr"));
    TCompilePipeline pipeline(state);
    pipeline.SetFindingsForEveryStyle(true);
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY(pipeline.ListingInStyle(csNitroHax));
    pipeline.ForgetListing();
    QVERIFY(!pipeline.ListingInStyle(csNitroHax));
    QVERIFY(!pipeline.FindingsInStyle(csNitroHax));

    // The next compile keeps its own again.
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY(pipeline.ListingInStyle(csNitroHax));
}

QTEST_GUILESS_MAIN(TestCompileStyles)
#include "tst_compilestyles.moc"
