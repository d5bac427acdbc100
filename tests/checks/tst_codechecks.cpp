// The code checks on objects made by the real assembler: bad codes must be
// named on the right line, sound codes must give no finding at all.

#include "checks/CodeChecks.h"
#include "pipeline/SourceWrapper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TCodeStyle)

namespace {

// The wrapper's head is six lines: the user's line n is line n + 6 of src.s.
constexpr int kHeadLines = 6;

struct TChecked {
    bool assembled = false;
    TCodeCheckReport report;
    int arm7Runs = 0;
    int lineInfoRuns = 0;
    QStringList lines;  // the findings as Errors shows them
    std::vector<std::string> opened;  // the names the checks asked to open
    QString arm7Source;               // what the ARM7 test was given
};

// Assembles `userText` the way a compile does (src.s in a fresh directory,
// the installed assembler), runs the check-only assembly for the ARM7TDMI,
// and checks the object.
class TCheckBench {
public:
    TCheckBench()
        : m_as(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as")))
    {
    }

    bool Ready() const { return m_dir.isValid() && !m_as.isEmpty(); }
    void SetMaxCodeSize(std::uint64_t bytes) { m_maxCodeSize = bytes; }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Bare names inside the bench's folder, never through a link; every name
    // asked for is kept.
    TWorkFileOpener Opener(std::vector<std::string>* asked = nullptr) const
    {
        const QByteArray folder = QFile::encodeName(m_dir.path());
        return [folder, asked](const std::string& name) {
            if (asked)
                asked->push_back(name);
            const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ::close(directory);
            return fd;
        };
    }

    TChecked Check(const QString& userText, TCodeStyle style)
    {
        TChecked checked;
        QByteArray source = QByteArray(kSourceHead) + userText.toLocal8Bit().replace("\n", "\r\n") + kSourceTail;
        QFile file(Path(QStringLiteral("src.s")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source) != source.size())
            return checked;
        file.close();
        QFile::remove(Path(QStringLiteral("s.o")));

        // The compile's own assembly gives the line information.
        checked.assembled = Run({QStringLiteral("-g"), QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")}).second == 0;
        const TArm7Assembly arm7 = [&](const std::string& arm7Source) {
            ++checked.arm7Runs;
            checked.arm7Source = QString::fromStdString(arm7Source);
            TArm7Messages messages;
            QFile written(Path(QString::fromLatin1(kArm7SourceName)));
            if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return messages;
            written.write(arm7Source.data(), static_cast<qint64>(arm7Source.size()));
            written.close();
            const QByteArray printed = Run({QStringLiteral("-mcpu=arm7tdmi"), QStringLiteral("-o"), QStringLiteral("arm7.o"),
                                            QString::fromLatin1(kArm7SourceName)})
                                           .first;
            for (const QByteArray& line : printed.split('\n'))
                messages.Lines.push_back(line.toStdString());
            return messages;
        };

        const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
            ++checked.lineInfoRuns;
            if (!withListing)
                return TLineInfoFiles{"s.o", std::string()};
            QFile::remove(Path(QStringLiteral("lines.lst")));
            if (Run({QStringLiteral("-aln=lines.lst"), QStringLiteral("-o"), QStringLiteral("lines.o"), QStringLiteral("src.s")}).second != 0)
                return std::nullopt;
            return TLineInfoFiles{"s.o", "lines.lst"};
        };
        checked.report = CheckCode(Opener(&checked.opened), "s.o", style, "src.s", arm7, lineInfo, m_maxCodeSize);
        for (const TCodeFinding& finding : checked.report.Findings)
            checked.lines << QString::fromStdString(FindingLine(finding));
        return checked;
    }

private:
    std::pair<QByteArray, int> Run(const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_as, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return {process.readAll(), -1};
        return {process.readAll(), process.exitCode()};
    }

    QTemporaryDir m_dir;
    QString m_as;
    std::uint64_t m_maxCodeSize = 1u << 20;
};

}  // namespace

class TestCodeChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void badCodes_data();
    void badCodes();
    void soundCodes_data();
    void soundCodes();
    void thumbEntry_data();
    void thumbEntry();
    void includedFileIsNamed_data();
    void includedFileIsNamed();
    void arm7Messages_data();
    void arm7Messages();
    void filesAreOpenedByBareNameOnly();
    void unreadableObjectGivesNothing();
    void codeOverTheSizeLimitIsNotRead();
    void findingLineForm();

private:
    std::unique_ptr<TCheckBench> m_bench;
};

void TestCodeChecks::initTestCase()
{
    m_bench = std::make_unique<TCheckBench>();
    QVERIFY2(m_bench->Ready(), "arm-none-eabi-as is needed (Debian package binutils-arm-none-eabi)");
}

void TestCodeChecks::badCodes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TCodeStyle>("style");
    QTest::addColumn<int>("line");      // the user's line that must be named
    QTest::addColumn<QString>("words"); // part of what the finding says

    // Leftover relocations and undefined symbols.
    QTest::newRow("bl to a game address") << "bl 0x02001000\nbx lr" << csArdsStandard << 1 << "0x02001000";
    QTest::newRow("b to a game address") << "mov r0, #1\nb 0x02001000" << csArdsStandard << 2 << "0x02001000";
    QTest::newRow("misspelt symbol in a literal") << "ldr r1, =mem_typo\nstr r0, [r1]\nbx lr" << csArdsStandard << 1
                                                  << "`mem_typo' is not defined";
    QTest::newRow("misspelt symbol in .word") << "bx lr\n.word mem_typo" << csArdsStandard << 2 << "`mem_typo'";
    QTest::newRow("bl to an undefined label") << "bl helper\nbx lr" << csNitroHax << 1 << "`helper'";
    QTest::newRow("bl to a .global label") << ".global sub\nbl sub\nbx lr\nsub: bx lr" << csArdsStandard << 2
                                           << ".global";
    QTest::newRow("bl from ARM to a Thumb function") << "push {lr}\nbl tf\npop {pc}\n.thumb\n.thumb_func\ntf: bx lr"
                                                     << csArdsStandard << 2 << "switch between ARM and Thumb";
    QTest::newRow("symbol named like the error marker")
        << "ldr r0, =ErrorCount\nbx lr" << csArdsStandard << 1 << "a symbol is not defined";

    // Label addresses: only offsets from .org 0.
    QTest::newRow("literal holding a label") << "ldr r0, =label\nlabel: bx lr" << csArdsStandard << 1
                                             << "offset of a label";
    QTest::newRow(".word holding a label") << "adr r0, table\nldr r0, [r0]\nbx lr\ntable: .word target\ntarget: .word 0"
                                           << csArdsStandard << 4 << "0x00000010";

    // Not an ARM7 instruction.
    QTest::newRow("mov that becomes movw") << "mov r1, #0x1234\nbx lr" << csArdsStandard << 1 << "ARMv4T";
    QTest::newRow("blx register") << "mov r0, #1\nblx r0\nbx lr" << csArdsStandard << 2 << "blx r0";
    QTest::newRow("clz") << "clz r0, r1\nbx lr" << csTrainerToolkit << 1 << "clz";
    QTest::newRow("ldrd") << "ldrd r0, [r2]\nbx lr" << csAnimalCrossing << 1 << "ARMv4T";
    QTest::newRow("pld") << "mov r0, #0\npld [r0]\nbx lr" << csArdsStandard << 2 << "pld";
    QTest::newRow("rev") << "rev r0, r1\nbx lr" << csArdsStandard << 1 << "rev";
    QTest::newRow("Thumb blx") << "add r0, pc, #1\nbx r0\n.thumb\nblx r1\nbx lr" << csArdsStandard << 4 << "blx r1";
    QTest::newRow("Thumb ldr = made movw") << ".thumb\nmov r1, #0\nldr r0, =0x1234\nbx lr" << csNitroHax << 3
                                           << "movw r0, #0x1234";

    // The ARM7 has no system control coprocessor.
    QTest::newRow("mcr p15") << "mcr p15, 0, r0, c7, c10, 4\nbx lr" << csArdsStandard << 1 << "coprocessor 15";
    QTest::newRow("mrc p15") << "mov r1, #0\nmrc p15, 0, r0, c1, c0, 0\nbx lr" << csNitroHax << 2 << "mrc p15";

    // No return at the end.
    QTest::newRow("falls off the end") << "mov r0, #1\nadd r0, r0, #2" << csArdsStandard << 2 << "does not end in a return";
    QTest::newRow("only a conditional return") << "cmp r0, #0\nbxeq lr" << csArdsStandard << 2 << "does not end";
    QTest::newRow("ends in a call") << "push {lr}\nbl sub\nsub: bx lr\nmov r1, #0\nbl sub" << csArdsStandard << 5
                                    << "does not end";
    QTest::newRow("data right after the code") << "mov r0, #1\nstr r0, [r1]\n.word 5" << csArdsStandard << 2
                                               << "does not end";
    QTest::newRow("a routine after the return") << "bl sub\nbx lr\nsub: mov r0, #1" << csArdsStandard << 3
                                                << "does not end";
    QTest::newRow("no return before .org") << "mov r0, #1\n.org 0x20\n.word 1" << csArdsStandard << 1
                                           << "does not end";

    // Thumb entry in a style that enters in ARM state.
    QTest::newRow("Thumb start, ARDS") << ".thumb\nmov r0, #1\nbx lr" << csArdsStandard << 2 << "Thumb state";
    QTest::newRow("Thumb start, Trainer Toolkit") << ".thumb\n\nmov r0, #1\nbx lr" << csTrainerToolkit << 3
                                                  << "add r0, pc, #1";

    // Nitro Hax state registers.
    QTest::newRow("r4 not saved") << "mov r0, #1\nmov r4, #1\nbx lr" << csNitroHax << 2 << "r4 is written";
    QTest::newRow("r5 pushed but never popped") << "push {r5, lr}\nmov r5, #2\npop {pc}" << csNitroHax << 2
                                                << "r5 is written";
    QTest::newRow("long multiply into r8, r9") << "umull r8, r9, r0, r1\nbx lr" << csNitroHax << 1
                                               << "r8, r9 are written";
}

void TestCodeChecks::badCodes()
{
    QFETCH(QString, source);
    QFETCH(TCodeStyle, style);
    QFETCH(int, line);
    QFETCH(QString, words);

    const TChecked checked = m_bench->Check(source, style);
    QVERIFY(checked.assembled);
    QVERIFY2(checked.lines.size() == 1, qPrintable(checked.lines.join(u'\n')));
    const QString expected = QStringLiteral("src.s:%1: warning: ").arg(line + kHeadLines);
    QVERIFY2(checked.lines[0].startsWith(expected), qPrintable(checked.lines[0]));
    QVERIFY2(checked.lines[0].contains(words), qPrintable(checked.lines[0]));
    // The error gate must not close on a finding.
    QVERIFY(!checked.lines[0].contains(QLatin1String("Error")));
}

void TestCodeChecks::soundCodes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TCodeStyle>("style");

    const QList<std::pair<const char*, const char*>> codes = {
        {"literal pool of constants", "ldr r0, =0x023FE074\nldr r1, =0x12345678\nstr r1, [r0]\nbx lr"},
        {"loop with a numeric local label", "mov r0, #10\n1: subs r0, r0, #1\nbne 1b\nbx lr"},
        {"loop with a .L label", "mov r0, #10\n.Lloop: subs r0, r0, #1\nbgt .Lloop\nbx lr"},
        {"push and pop pc", "push {r4-r6, lr}\nmov r4, #1\nbl sub\npop {r4-r6, pc}\nsub: bx lr"},
        {"stmfd and ldmfd", "stmfd sp!, {r4, lr}\nmov r4, #3\nldmfd sp!, {r4, pc}"},
        {"adr to data after the return", "adr r0, data\nldr r1, [r0]\nbx lr\ndata: .word 0x1234\n.asciz \"hi\"\n.align 2"},
        {"conditional returns earlier", "cmp r0, #0\nbxeq lr\nmoveq pc, lr\nmov r0, #1\nbx lr"},
        {"ARM to Thumb through bx", "add r0, pc, #1\nbx r0\n.thumb\nmov r1, #2\nbx lr"},
        {"long multiplies", "umull r0, r1, r2, r3\nsmlal r0, r1, r2, r3\nbx lr"},
        {"halfword loads and stores", "ldrh r0, [r1]\nstrh r0, [r1, #2]\nldrsh r2, [r1]\nldrsb r3, [r1]\nbx lr"},
        {"mov pc, lr", "mov r0, #1\nmov pc, lr"},
        {"ldr pc from the stack", "str lr, [sp, #-4]!\nmov r0, #1\nldr pc, [sp], #4"},
        {"tail branch", "mov r0, #1\nb done\nmov r0, #2\ndone: bx lr"},
        {"endless loop", "mov r0, #1\nb ."},
        {"branch to a register", "ldr r12, =0x02001000\nbx r12"},
        {"alignment after the return", "mov r0, #1\nbx lr\n.align 4\n.word 7"},
        {".org after the return", "bx lr\n.org 0x20\n.word 1"},
        {".org after the return, then bytes", "mov r0, #1\nbx lr\n.org 0x40\n.byte 1, 2, 3"},
        {".space after the return", "bx lr\n.space 12\n.word 0x1234"},
        {".org after a Thumb return", "add r0, pc, #1\nbx r0\n.thumb\nbx lr\n.org 0x20\n.word 1"},
        {"ARM7 constant through a literal", "ldr r0, =0x1234\nbx lr"},
        {"Thumb part with its own pool", "add r0, pc, #1\nbx r0\n.thumb\nldr r1, =0x023FE074\nstrh r2, [r1]\nbx lr\n.align 2"},
        {"symbol by .equ", ".equ target, 0x02001000\nldr r0, =target\nbx lr"},
        // mcr and mrc on coprocessor 15 are ARMv4T kinds too, but the ARM7 has no CP15: named elsewhere.
        {"more ARMv4T kinds", "mrs r0, cpsr\nmsr cpsr_c, r0\nswp r1, r2, [r3]\n"
                              "rsc r0, r1, r2\nteq r0, #1\nldmib r0, {r1, r2}\n"
                              "ldrbt r0, [r1]\nmvn r0, #0\nsvc #0\nmov r0, r1, lsl #2\nbx lr"},
        {"Thumb kinds", "add r0, pc, #1\nbx r0\n.thumb\nlsl r0, r1, #2\nneg r2, r3\nmul r0, r1\n"
                        "ldrsh r0, [r1, r2]\nadd sp, #8\nbl sub\npop {r0}\nbx r0\nsub: bx lr"},
        {"r4 pushed and popped on its own", "push {r4}\nmov r4, #1\npop {r4}\nbx lr"},
        {"empty code", ""},
    };
    for (const auto& [name, source] : codes) {
        QTest::addRow("%s, ARDS", name) << QString::fromLatin1(source) << csArdsStandard;
        QTest::addRow("%s, Nitro Hax", name) << QString::fromLatin1(source) << csNitroHax;
    }
}

void TestCodeChecks::soundCodes()
{
    QFETCH(QString, source);
    QFETCH(TCodeStyle, style);

    const TChecked checked = m_bench->Check(source, style);
    QVERIFY(checked.assembled);
    QVERIFY2(checked.lines.isEmpty(), qPrintable(checked.lines.join(u'\n')));
    QCOMPARE(checked.report.Entry, ceArm);
    // A sound code costs no further assembly.
    QCOMPARE(checked.arm7Runs, 0);
    QCOMPARE(checked.lineInfoRuns, 0);
}

void TestCodeChecks::thumbEntry_data()
{
    QTest::addColumn<TCodeStyle>("style");
    QTest::addColumn<int>("findings");

    QTest::newRow("Nitro Hax: its Thumb form, no finding") << csNitroHax << 0;
    QTest::newRow("ARDS Standard") << csArdsStandard << 1;
    QTest::newRow("Animal Crossing") << csAnimalCrossing << 1;
    QTest::newRow("Trainer Toolkit") << csTrainerToolkit << 1;
}

void TestCodeChecks::thumbEntry()
{
    QFETCH(TCodeStyle, style);
    QFETCH(int, findings);

    const TChecked checked = m_bench->Check(QStringLiteral(".thumb\nmov r0, #1\nbx lr"), style);
    QVERIFY(checked.assembled);
    QCOMPARE(checked.report.Entry, ceThumb);
    QCOMPARE(checked.lines.size(), findings);

    const TChecked arm = m_bench->Check(QStringLiteral("mov r0, #1\nbx lr\n.thumb\nmov r0, #1\nbx lr"), style);
    QCOMPARE(arm.report.Entry, ceArm);
    QVERIFY(arm.lines.isEmpty());
}

void TestCodeChecks::includedFileIsNamed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("named");

    QTest::newRow("named with its line") << "parts.s" << true;
    // Naming it would close the error gate: the finding stands for the source.
    QTest::newRow("name holding the error marker") << "ErrorParts.s" << false;
}

void TestCodeChecks::includedFileIsNamed()
{
    QFETCH(QString, fileName);
    QFETCH(bool, named);

    const QString included = m_bench->Path(fileName);
    QFile file(included);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mov r3, #7\n.word elsewhere\n");
    file.close();

    const TChecked checked = m_bench->Check(QStringLiteral(".include \"%1\"\nbx lr").arg(included), csArdsStandard);
    QVERIFY(checked.assembled);
    QCOMPARE(checked.lines.size(), 1);
    const QString start = named ? included + QStringLiteral(":2: warning: `elsewhere'")
                                : QStringLiteral("src.s: warning: `elsewhere'");
    QVERIFY2(checked.lines[0].startsWith(start), qPrintable(checked.lines[0]));
    QVERIFY(!checked.lines[0].contains(QLatin1String("Error")));
}

void TestCodeChecks::arm7Messages_data()
{
    // What the ARM7TDMI assembly of the checks' own source printed; %LINE% is
    // the line that source gives the clz.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("found");  // the clz is named

    QTest::newRow("error on its line")
        << "arm7.s:%LINE%: Error: selected processor does not support `clz r0,r1' in ARM mode" << true;
    QTest::newRow("largest line number, no instruction there") << "arm7.s:2147483647: Error: x" << false;
    QTest::newRow("line number past the int range") << "arm7.s:2147483648: Error: x" << false;
    QTest::newRow("line number of thirty digits") << "arm7.s:123456789012345678901234567890: Error: x" << false;
    QTest::newRow("negative line number") << "arm7.s:-5: Error: x" << false;
    QTest::newRow("signed line number") << "arm7.s:+%LINE%: Error: x" << false;
    QTest::newRow("letters after the digits") << "arm7.s:%LINE%x: Error: x" << false;
    QTest::newRow("no line number") << "arm7.s:: Error: x" << false;
    QTest::newRow("another file") << "src.s:%LINE%: Error: x" << false;
    QTest::newRow("no place at all") << ": Error: x" << false;
    QTest::newRow("a warning") << "arm7.s:%LINE%: Warning: x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCodeChecks::arm7Messages()
{
    QFETCH(QString, message);
    QFETCH(bool, found);

    // clz is a later architecture's: the checks ask the ARM7TDMI assembly.
    QVERIFY(m_bench->Check(QStringLiteral("clz r0, r1\nbx lr"), csArdsStandard).assembled);
    int arm7Runs = 0;
    const TArm7Assembly arm7 = [&](const std::string& source) {
        ++arm7Runs;
        int line = 0;
        int clzLine = 0;
        for (const QString& text : QString::fromStdString(source).split(QLatin1Char('\n'))) {
            ++line;
            if (text.contains(QLatin1String("clz")))
                clzLine = line;
        }
        TArm7Messages messages;
        messages.Lines = {"arm7.s: Assembler messages:",
                          QString(message).replace(QLatin1String("%LINE%"), QString::number(clzLine)).toStdString()};
        return messages;
    };
    const TCodeCheckReport report = CheckCode(m_bench->Opener(), "s.o", csArdsStandard, "src.s", arm7, nullptr, 1u << 20);
    QCOMPARE(arm7Runs, 1);
    QCOMPARE(report.Findings.size(), std::size_t(found ? 1 : 0));
    if (found)
        QVERIFY(report.Findings[0].Text.find("ARM7") != std::string::npos);
}

void TestCodeChecks::filesAreOpenedByBareNameOnly()
{
    // A data word and an instruction the ARM7 lacks: every file the checks read.
    const TChecked checked = m_bench->Check(QStringLiteral("clz r0, r1\n.word missing_symbol\nbx lr"), csArdsStandard);
    QVERIFY(checked.assembled);
    QCOMPARE(checked.lines.size(), 2);
    QVERIFY(!checked.opened.empty());
    for (const std::string& name : checked.opened)
        QVERIFY2(name.find('/') == std::string::npos, name.c_str());
}

void TestCodeChecks::unreadableObjectGivesNothing()
{
    int lineInfoRuns = 0;  // of either assembly
    const TLineInfoAssembly lineInfo = [&](bool) -> std::optional<TLineInfoFiles> {
        ++lineInfoRuns;
        return std::nullopt;
    };
    const TArm7Assembly arm7 = [&](const std::string&) {
        ++lineInfoRuns;
        return TArm7Messages();
    };
    const QString notElf = m_bench->Path(QStringLiteral("not-an-object.o"));
    QFile file(notElf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text, no ELF");
    file.close();

    for (const std::string name : {"not-an-object.o", "missing.o"}) {
        const TCodeCheckReport report = CheckCode(m_bench->Opener(), name, csArdsStandard, "src.s", arm7, lineInfo, 1u << 20);
        QVERIFY(report.Findings.empty());
        QCOMPARE(report.Entry, ceArm);
    }
    QCOMPARE(lineInfoRuns, 0);
}

void TestCodeChecks::codeOverTheSizeLimitIsNotRead()
{
    // 16 bytes of code with two findings, against a limit of 12 bytes and of 16.
    const QString source = QStringLiteral("bl 0x02001000\nmov r0, #1\nmov r0, #2\nmov r0, #3");
    m_bench->SetMaxCodeSize(12);
    const TChecked over = m_bench->Check(source, csArdsStandard);
    m_bench->SetMaxCodeSize(16);
    const TChecked within = m_bench->Check(source, csArdsStandard);
    m_bench->SetMaxCodeSize(1u << 20);

    QVERIFY(over.assembled);
    QVERIFY(over.lines.isEmpty());
    QCOMPARE(over.lineInfoRuns, 0);
    QCOMPARE(within.lines.size(), 2);
}

void TestCodeChecks::findingLineForm()
{
    QCOMPARE(FindingLine({"src.s", 12, "text"}), std::string("src.s:12: warning: text"));
    // No line known: the assembler's form for a whole file.
    QCOMPARE(FindingLine({"src.s", 0, "text"}), std::string("src.s: warning: text"));
}

QTEST_GUILESS_MAIN(TestCodeChecks)
#include "tst_codechecks.moc"
