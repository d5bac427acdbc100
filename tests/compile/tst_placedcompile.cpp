// Codes placed at a game address, through the whole compile: assembled for
// their CPU, linked at the address by the embedded linker, listed as an E
// code with the hook's write, whatever style is selected.

#include "CompileFixture.h"

#include "listing/PlacedListing.h"
#include "pipeline/PlacedLink.h"
#include "pipeline/SourceWrapper.h"
#include "placement/Placement.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QTest>

Q_DECLARE_METATYPE(TCodeStyle)

namespace {

// The command line's settings, written as a settings line ("at 0x02300000 cpu arm7").
TPlacementSettings Overrides(const QString& settings)
{
    if (settings.isEmpty())
        return {};
    const TSourceSettings read = ReadPlacementSettings("@ vendrel: " + settings.toStdString());
    return read.Settings;
}

QString Lines(const QStringList& lines)
{
    return lines.join(QLatin1String("\r\n"));
}

const QString kPlacedArm9 = QStringLiteral(
    "Placed at 0x02300000 on the ARM9: an E code; the code styles do not apply to it.");

}  // namespace

class TestPlacedCompile : public QObject {
    Q_OBJECT

private slots:
    void listsThePlacedCode_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("overrides");
        QTest::addColumn<QString>("firstError");
        QTest::addColumn<QString>("listing");

        QTest::newRow("ARM routine") << "@ vendrel: at 0x02300000\nmov r0, #1\nbx lr" << "" << kPlacedArm9
                                     << Lines({"E2300000 00000008", "E3A00001 E12FFF1E"});
        QTest::newRow("Thumb routine: the size counts bytes, the line is completed")
            << "@ vendrel: at 0x02300000\n.thumb\nmovs r0, #1\nbx lr" << "" << kPlacedArm9
            << Lines({"E2300000 00000004", "47702001 00000000"});
        QTest::newRow("a call to a game address")
            << "@ vendrel: at 0x02300000\npush {lr}\nbl 0x0203A1BC\npop {pc}" << "" << kPlacedArm9
            << Lines({"E2300000 0000000C", "E52DE004 EBF4E86C", "E49DF004 00000000"});
        QTest::newRow("ldr = and .word of a label hold its address")
            << "@ vendrel: at 0x02300000\nldr r0, =value\nldr r1, [r0]\nbx lr\nvalue: .word value" << "" << kPlacedArm9
            << Lines({"E2300000 00000014", "E59F0008 E5901000", "E12FFF1E 0230000C", "0230000C 00000000"});
        QTest::newRow("defsym from the command line, placed there too")
            << "bl game_update\nbx lr" << "at 0x02300000 defsym game_update=0x0203A1C0" << kPlacedArm9
            << Lines({"E2300000 00000008", "EBF4E86E E12FFF1E"});
        QTest::newRow("defsym in the file")
            << "@ vendrel: at 0x02300000 defsym game_update=0x0203A1C0\nbl game_update\nbx lr" << "" << kPlacedArm9
            << Lines({"E2300000 00000008", "EBF4E86E E12FFF1E"});
        QTest::newRow("command line address over the file's")
            << "@ vendrel: at 0x02000000\nmov r0, #1\nbx lr" << "at 0x02300000" << kPlacedArm9
            << Lines({"E2300000 00000008", "E3A00001 E12FFF1E"});
        QTest::newRow("hook from an ARM site to an ARM routine: bl")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\n@ vendrel: replaces ldr r0, [r4, #8]\nldr r0, [r4, #8]\nbx lr"
            << ""
            << "Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC (ldr r0, [r4, #8], "
               "which the code must run itself): an E code and the hook's write; the code styles do not apply to it."
            << Lines({"E2300000 00000008", "E5940008 E12FFF1E", "0203A1BC EB0B178F"});
        QTest::newRow("a replaced instruction that names the error marker is not repeated")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\n@ vendrel: replaces ldr r0, [r4, #ErrorOffset]\nbx lr" << ""
            << "Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC (the instruction it "
               "replaces, which the code must run itself): an E code and the hook's write; the code styles do not "
               "apply to it."
            << Lines({"E2300000 00000004", "E12FFF1E 00000000", "0203A1BC EB0B178F"});
        QTest::newRow("hook from an ARM site to a Thumb routine: blx")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\n.thumb\nmovs r0, #1\nbx lr" << ""
            << "Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x0203A1BC: an E code and the "
               "hook's write; the code styles do not apply to it."
            << Lines({"E2300000 00000004", "47702001 00000000", "0203A1BC FA0B178F"});
        QTest::newRow("hook from a word-aligned Thumb site: one 32-bit write")
            << "@ vendrel: at 0x02300000 thumb-hook 0x0203A1BC\n.thumb\nmovs r0, #1\nbx lr" << ""
            << "Placed at 0x02300000 on the ARM9, called from the Thumb instruction at 0x0203A1BC: an E code and the "
               "hook's write; the code styles do not apply to it."
            << Lines({"E2300000 00000004", "47702001 00000000", "0203A1BC FF20F2C5"});
        QTest::newRow("hook from a halfword Thumb site: two 16-bit writes")
            << ".thumb\nmovs r0, #1\nbx lr" << "at 0x02300000 thumb-hook 0x0203A1BE"
            << "Placed at 0x02300000 on the ARM9, called from the Thumb instruction at 0x0203A1BE: an E code and the "
               "hook's write; the code styles do not apply to it."
            << Lines({"E2300000 00000004", "47702001 00000000", "1203A1BE 0000F2C5", "1203A1C0 0000FF1F"});
        QTest::newRow("hook from a Thumb site to an ARM routine: the blx pair")
            << "@ vendrel: at 0x02300000 thumb-hook 0x0203A1BE\nmov r0, #1\nbx lr" << ""
            << "Placed at 0x02300000 on the ARM9, called from the Thumb instruction at 0x0203A1BE: an E code and the "
               "hook's write; the code styles do not apply to it."
            << Lines({"E2300000 00000008", "E3A00001 E12FFF1E", "1203A1BE 0000F2C5", "1203A1C0 0000EF20"});
        QTest::newRow("ARM7 routine hooked from ARM")
            << "@ vendrel: at 0x037F8000 cpu arm7 hook 0x037F9000\nmov r0, #1\nbx lr" << ""
            << "Placed at 0x037F8000 on the ARM7, called from the ARM instruction at 0x037F9000: an E code and the "
               "hook's write; the code styles do not apply to it."
            << Lines({"E37F8000 00000008", "E3A00001 E12FFF1E", "037F9000 EBFFFBFE"});
    }
    void listsThePlacedCode()
    {
        QFETCH(QString, source);
        QFETCH(QString, overrides);
        QFETCH(QString, firstError);
        QFETCH(QString, listing);

        // The same listing under every style.
        for (const TCodeStyle style : {csArdsStandard, csNitroHax}) {
            TPlainWindowState state;
            state.SetSourceText(source);
            state.SetSelectedCodeStyle(style);
            TCompilePipeline pipeline(state);
            pipeline.SetPlacementOverrides(Overrides(overrides));
            QVERIFY(RunCompile(pipeline, state).ended);
            QCOMPARE(state.Errors().Lines().value(0), firstError);
            QCOMPARE(state.OutputText(), listing);
            QVERIFY(state.Messages().isEmpty());
            QCOMPARE(pipeline.ListingInStyle(csTrainerToolkit), std::optional<QString>(listing));
            QCOMPARE(WorkFilesLeft(pipeline), QStringList());
        }
    }

    void refusesWhatCannotBePlaced_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("overrides");
        QTest::addColumn<QStringList>("errors");

        QTest::newRow("undefined symbol, on its line")
            << "@ vendrel: at 0x02300000\nmov r0, #1\nbl nothere\nbx lr" << ""
            << QStringList{kPlacedArm9, "src.s:9: Error: undefined reference to `nothere'"};
        QTest::newRow("undefined symbol in a literal")
            << "ldr r0, =missing\nbx lr" << "at 0x02300000"
            << QStringList{kPlacedArm9, "src.s:7: Error: undefined reference to `missing'"};
        QTest::newRow("ARM hook out of reach")
            << "mov r0, #1\nbx lr" << "at 0x02300000 hook 0x06000000"
            << QStringList{"Placed at 0x02300000 on the ARM9, called from the ARM instruction at 0x06000000: an E "
                           "code and the hook's write; the code styles do not apply to it.",
                           "src.s: Error: the hook at 0x06000000 cannot reach the code at 0x02300000: an ARM call "
                           "reaches 32 MiB from its site"};
        QTest::newRow("Thumb hook out of reach")
            << ".thumb\nbx lr" << "at 0x02000000 thumb-hook 0x02500000"
            << QStringList{"Placed at 0x02000000 on the ARM9, called from the Thumb instruction at 0x02500000: an E "
                           "code and the hook's write; the code styles do not apply to it.",
                           "src.s: Error: the hook at 0x02500000 cannot reach the code at 0x02000000: a Thumb call "
                           "reaches 4 MiB from its site"};
        QTest::newRow("blx hook on the ARM7")
            << ".thumb\nbx lr" << "at 0x037F8000 cpu arm7 hook 0x037F9000"
            << QStringList{"Placed at 0x037F8000 on the ARM7, called from the ARM instruction at 0x037F9000: an E "
                           "code and the hook's write; the code styles do not apply to it.",
                           "src.s: Error: the hook at 0x037F9000 is ARM code and the code at 0x037F8000 starts in "
                           "Thumb state: that takes a blx, which the ARM7 does not have"};
        QTest::newRow("a wrong setting, on its line")
            << "@ A routine\n@ vendrel: at 0x02300000 cpu arm11\nbx lr" << ""
            << QStringList{"src.s:8: Error: unknown CPU `arm11' (arm9 or arm7)"};
        QTest::newRow("a hook without an address") << "bx lr" << "hook 0x0203A1BC"
                                                    << QStringList{"src.s: Error: a hook needs a placement: at ADDRESS"};
    }
    void refusesWhatCannotBePlaced()
    {
        QFETCH(QString, source);
        QFETCH(QString, overrides);
        QFETCH(QStringList, errors);

        TPlainWindowState state;
        state.SetSourceText(source);
        TCompilePipeline pipeline(state);
        pipeline.SetPlacementOverrides(Overrides(overrides));
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(state.Errors().Lines(), errors);
        QCOMPARE(state.OutputText(), QString());
        QVERIFY(state.Messages().isEmpty());
        QCOMPARE(pipeline.ListingInStyle(csArdsStandard), std::nullopt);
        QCOMPARE(WorkFilesLeft(pipeline), QStringList());
    }

    // The assembler works for the placement's CPU: the ARM7 has no blx, the
    // ARM9 no ARMv6 instruction.
    void assemblesForTheCpu_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        QTest::newRow("blx on the ARM7") << "@ vendrel: at 0x037F8000 cpu arm7\nblx r0\nbx lr"
                                         << "src.s:8: Error: selected processor does not support `blx r0' in ARM mode";
        QTest::newRow("ARMv6 on the ARM9") << "@ vendrel: at 0x02300000\nrev r0, r1\nbx lr"
                                           << "src.s:8: Error: selected processor does not support `rev r0,r1' in ARM mode";
    }
    void assemblesForTheCpu()
    {
        QFETCH(QString, source);
        QFETCH(QString, error);
        TPlainWindowState state;
        state.SetSourceText(source);
        TCompilePipeline pipeline(state);
        QVERIFY(RunCompile(pipeline, state).ended);
        QVERIFY2(state.Errors().Lines().contains(error), qPrintable(state.Errors().Lines().join(u'\n')));
        QCOMPARE(state.OutputText(), QString());
    }

    // ARMv5TE on the ARM9 assembles as it is.
    void armv5teOnTheArm9()
    {
        TPlainWindowState state;
        state.SetSourceText(QStringLiteral("@ vendrel: at 0x02300000\nclz r0, r1\nqadd r0, r0, r1\nblx r2\nbx lr"));
        TCompilePipeline pipeline(state);
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(state.OutputText(), Lines({"E2300000 00000010", "E16F0F11 E1010050", "E12FFF32 E12FFF1E"}));
    }

    // The checks fit the placement: its CPU, no engine around it, and a hooked
    // routine's way back to the game. Each finding follows the placement line.
    void checksFitThePlacement_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("findings");

        QTest::newRow("ARMv5TE on the ARM9, a call to a game address: no finding")
            << "@ vendrel: at 0x02300000\npush {r4, lr}\nclz r0, r1\nldrd r2, r3, [r0]\nqadd r0, r0, r1\n"
               "blx r2\nbl 0x0203A1BC\npop {r4, pc}"
            << QStringList();
        QTest::newRow("Thumb entry and r4-r9 are the engine's rules, not a placed code's")
            << "@ vendrel: at 0x02300000\n.thumb\nmovs r4, #1\nbx lr" << QStringList();
        QTest::newRow("an ARMv6 word on the ARM9")
            << "@ vendrel: at 0x02300000\n.inst 0xe6bf0f31\nbx lr"
            << QStringList{"src.s:8: warning: not an ARM9 (ARMv5TE) instruction: the ARM946E-S does not have "
                           "`rev r0, r1' (ARMv6 or later, or Thumb-2)"};
        QTest::newRow("Thumb-2 on the ARM9 after .arch")
            << "@ vendrel: at 0x02300000\n.arch armv7-a\n.syntax unified\n.thumb\nmovw r0, #0x1234\nbx lr"
            << QStringList{"src.s:11: warning: not an ARM9 (ARMv5TE) instruction: the ARM946E-S does not have "
                           "`movw r0, #0x1234' (ARMv6 or later, or Thumb-2)"};
        QTest::newRow("CP15 on the ARM7")
            << "@ vendrel: at 0x037F8000 cpu arm7\nmcr p15, 0, r0, c7, c5, 0\nbx lr"
            << QStringList{"src.s:8: warning: `mcr p15, #0, r0, c7, c5, #0' reaches coprocessor 15, which only "
                           "the ARM9 has: on the ARM7 it is an undefined instruction"};
        QTest::newRow("CP15 on the ARM9 is its own")
            << "@ vendrel: at 0x02300000\nmcr p15, 0, r0, c7, c5, 0\nbx lr" << QStringList();
        QTest::newRow("a hooked routine whose call overwrote lr")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\nbl 0x02001000\nbx lr"
            << QStringList{"src.s:9: warning: the routine returns through lr, which a call before overwrote: it "
                           "does not return to its caller in the game; push {lr} first and return with pop {pc}"};
        QTest::newRow("a hooked routine that pops pc it never pushed")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\nmov r0, #1\npop {r4, pc}"
            << QStringList{"src.s:9: warning: pc is popped, but lr was never pushed: the routine does not return "
                           "to its caller in the game; push {..., lr} at its start"};
        QTest::newRow("a hooked routine that saves lr around its call, one register at a time")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\npush {lr}\nbl 0x02001000\npop {lr}\nbx lr" << QStringList();
        QTest::newRow("a Thumb hooked routine with push and pop")
            << "@ vendrel: at 0x02300000 thumb-hook 0x0203A1BE\n.thumb\npush {r4, lr}\nbl 0x02001000\npop {r4, pc}"
            << QStringList();
        QTest::newRow("a placed code that runs on past its end")
            << "@ vendrel: at 0x02300000\nmov r0, #1"
            << QStringList{"src.s:8: warning: the code does not end in a return: after this instruction it runs on "
                           "into whatever follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}"};
    }
    void checksFitThePlacement()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, findings);
        TPlainWindowState state;
        state.SetSourceText(source);
        state.SetSelectedCodeStyle(csNitroHax);
        TCompilePipeline pipeline(state);
        QVERIFY(RunCompile(pipeline, state).ended);
        QVERIFY(state.Errors().Lines().value(0).startsWith(QLatin1String("Placed at ")));
        QCOMPARE(state.Errors().Lines().mid(1), findings);
        QVERIFY(state.OutputText().startsWith(QLatin1Char('E')));
    }

    // The engines run codes on the ARM7, which has no CP15.
    void cp15InAnEngineCode()
    {
        TPlainWindowState state;
        state.SetSourceText(QStringLiteral("mrc p15, 0, r0, c1, c0, 0\nbx lr"));
        TCompilePipeline pipeline(state);
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(state.Errors().Lines(),
                 QStringList{"src.s:7: warning: `mrc p15, #0, r0, c1, c0, #0' reaches coprocessor 15, which only the "
                             "ARM9 has: on the ARM7 it is an undefined instruction"});
    }

    // The image is read from the linked file as objcopy -O binary writes it:
    // checked against the installed tools run by hand on the same source.
    void imageIsWhatObjcopyMakes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("code and a literal") << "ldr r0, =0x023FE074\nmov r1, #1\nstr r1, [r0]\nbx lr";
        QTest::newRow("data and zeroed data") << "ldr r0, =value\nbx lr\n.data\nvalue: .word 5\n.bss\nspace: .space 12";
        QTest::newRow("read-only data, aligned") << "ldr r0, =text\nbx lr\n.section .rodata\n.balign 16\ntext: .asciz \"hi\"";
        QTest::newRow("a section of its own after a gap")
            << "bx lr\n.section .extra,\"ax\"\n.balign 32\nextra: mov r0, #2\nbx lr";
    }
    void imageIsWhatObjcopyMakes()
    {
        QFETCH(QString, source);
        TPlainWindowState state;
        state.SetSourceText(source);
        TCompilePipeline pipeline(state);
        pipeline.SetCodeChecksEnabled(false);
        pipeline.SetPlacementOverrides(Overrides(QStringLiteral("at 0x02300000")));
        QVERIFY(RunCompile(pipeline, state).ended);
        QVERIFY2(!state.OutputText().isEmpty(), qPrintable(state.Errors().Lines().join(u'\n')));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("src.s")));
        const QByteArray wrapped = WrapSource(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(wrapped) == wrapped.size());
        file.close();
        QFile script(dir.filePath(QStringLiteral("link.ld")));
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write(LinkerScript(0x02300000)) > 0);
        script.close();
        const auto run = [&dir](const char* tool, const QStringList& arguments) {
            QProcess process;
            process.setWorkingDirectory(dir.path());
            process.start(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-") + QLatin1String(tool)), arguments);
            return process.waitForFinished(30000) && process.exitCode() == 0;
        };
        QVERIFY(run("as", {"-mcpu=arm946e-s", "-o", "s.o", "src.s"}));
        QVERIFY(run("ld", {"--use-blx", "-T", "link.ld", "-o", "s.elf", "s.o"}));
        QVERIFY(run("objcopy", {"-O", "binary", "s.elf", "s.bin"}));
        QFile image(dir.filePath(QStringLiteral("s.bin")));
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray bytes = image.readAll();
        const std::string listing = BuildPlacedListing(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
            0x02300000);
        QCOMPARE(state.OutputText(), QString::fromStdString(listing));
    }

    // A code that is not placed compiles as it always has, symbols aside.
    void unplacedCodeWithASymbol()
    {
        TPlainWindowState state;
        state.SetSourceText(QStringLiteral("mov r0, #game\nbx lr"));
        TCompilePipeline pipeline(state);
        pipeline.SetPlacementOverrides(Overrides(QStringLiteral("defsym game=4")));
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(state.Errors().Lines(), QStringList());
        QCOMPARE(state.OutputText(), Lines({"023FE074 012FFF11", "E0000000 00000008", "E3A00004 E12FFF1E",
                                            "023FE074 E3520003"}));
    }
};

QTEST_GUILESS_MAIN(TestPlacedCompile)
#include "tst_placedcompile.moc"
