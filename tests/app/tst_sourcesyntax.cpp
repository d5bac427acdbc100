// How one line of assembly is split into highlighted spans. Each row gives a
// line and the same line with every span written as <kind:text>.
#include "app/SourceSyntax.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QString KindName(TSourceToken token)
{
    switch (token) {
    case stComment:
        return QStringLiteral("cm");
    case stDirective:
        return QStringLiteral("dr");
    case stLabel:
        return QStringLiteral("lb");
    case stMnemonic:
        return QStringLiteral("mn");
    case stCondition:
        return QStringLiteral("cc");
    case stRegister:
        return QStringLiteral("rg");
    case stNumber:
        return QStringLiteral("nm");
    case stString:
        return QStringLiteral("st");
    }
    return QStringLiteral("??");
}

QString Markup(const QString& line, const std::vector<TSourceSpan>& spans)
{
    QString markup;
    qsizetype at = 0;
    for (const TSourceSpan& span : spans) {
        markup += line.mid(at, span.start - at);
        markup += u'<' + KindName(span.token) + u':' + line.mid(span.start, span.length) + u'>';
        at = span.start + span.length;
    }
    return markup + line.mid(at);
}

}  // namespace

class TestSourceSyntax : public QObject {
    Q_OBJECT

private slots:
    void spans_data();
    void spans();
    void spansStayInOrderOnAnyText();
};

void TestSourceSyntax::spans_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("startsInComment");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("endsInComment");

    auto row = [](const char* name, const QString& line, const QString& markup, bool startsIn = false,
                  bool endsIn = false) { QTest::newRow(name) << line << startsIn << markup << endsIn; };

    row("empty line", "", "");
    row("blanks only", " \t ", " \t ");
    row("instruction", "mov r0, #1", "<mn:mov> <rg:r0>, <nm:#1>");
    row("upper case", "MOV R0, #0x1F", "<mn:MOV> <rg:R0>, <nm:#0x1F>");
    row("indented", "\tbx lr", "\t<mn:bx> <rg:lr>");

    // Mnemonics and their condition codes.
    row("condition", "bne loop", "<mn:b><cc:ne> loop");
    row("b with ls, not bl with s", "bls 1b", "<mn:b><cc:ls> <lb:1b>");
    row("bl with a condition", "blls func", "<mn:bl><cc:ls> func");
    row("ble is b with le", "ble 2f", "<mn:b><cc:le> <lb:2f>");
    row("teq is an instruction of its own", "teq r0, r1", "<mn:teq> <rg:r0>, <rg:r1>");
    row("flags suffix", "movs r0, r1", "<mn:movs> <rg:r0>, <rg:r1>");
    row("condition then suffix", "ldreqb r0, [r1]", "<mn:ldr><cc:eq><mn:b> <rg:r0>, [<rg:r1>]");
    row("suffix then condition", "ldrbeq r0, [r1, #4]!", "<mn:ldrb><cc:eq> <rg:r0>, [<rg:r1>, <nm:#4>]!");
    row("signed halfword load", "ldrsh r0, [r1]", "<mn:ldrsh> <rg:r0>, [<rg:r1>]");
    row("flags and condition", "addeqs r0, r0, #1", "<mn:add><cc:eq><mn:s> <rg:r0>, <rg:r0>, <nm:#1>");
    row("load multiple", "ldmfd sp!, {r4-r11, pc}^", "<mn:ldmfd> <rg:sp>!, {<rg:r4>-<rg:r11>, <rg:pc>}^");
    row("push", "push {r0-r3, lr}", "<mn:push> {<rg:r0>-<rg:r3>, <rg:lr>}");
    row("DSP multiply", "smlalbb r0, r1, r2, r3", "<mn:smlalbb> <rg:r0>, <rg:r1>, <rg:r2>, <rg:r3>");
    row("Thumb shift", "lsls r0, r1, #2", "<mn:lsls> <rg:r0>, <rg:r1>, <nm:#2>");
    row("shift operand stays plain", "mov r0, r1, lsl #2", "<mn:mov> <rg:r0>, <rg:r1>, lsl <nm:#2>");
    row("unknown word stays plain", "foo r0", "foo <rg:r0>");
    row("misspelt condition stays plain", "bxx lr", "bxx <rg:lr>");

    // Registers.
    row("status register fields", "msr cpsr_fc, r0", "<mn:msr> <rg:cpsr_fc>, <rg:r0>");
    row("coprocessor", "mcr p15, 0, r0, c1, c0, 0",
        "<mn:mcr> <rg:p15>, <nm:0>, <rg:r0>, <rg:c1>, <rg:c0>, <nm:0>");
    row("no register beyond r15", "mov r16, r0", "<mn:mov> r16, <rg:r0>");
    row("register aliases", "mov ip, a1", "<mn:mov> <rg:ip>, <rg:a1>");

    // Numbers.
    row("negative immediate", "mov r0, #-1", "<mn:mov> <rg:r0>, <nm:#-1>");
    row("binary immediate", "mov r0, #0b101", "<mn:mov> <rg:r0>, <nm:#0b101>");
    row("literal pool", "ldr r0, =0x02123456", "<mn:ldr> <rg:r0>, =<nm:0x02123456>");
    row("decimal and hexadecimal", ".word 0XFF, 42, label", "<dr:.word> <nm:0XFF>, <nm:42>, label");
    row("not a number", ".word 12abc", "<dr:.word> 12abc");
    row("immediate of a symbol", "mov r0, #value", "<mn:mov> <rg:r0>, #value");

    // Labels and directives.
    row("label and instruction", "loop: subs r0, r0, #1 @ count down",
        "<lb:loop:> <mn:subs> <rg:r0>, <rg:r0>, <nm:#1> <cm:@ count down>");
    row("label alone", ".L_end:", "<lb:.L_end:>");
    row("local label", "1: b 1b", "<lb:1:> <mn:b> <lb:1b>");
    row("label then directive", "data: .byte 1", "<lb:data:> <dr:.byte> <nm:1>");
    row("directive", ".arm", "<dr:.arm>");

    // Comments.
    row("at sign", "@ only a comment", "<cm:@ only a comment>");
    row("semicolon", "mov r0, #1 ; note", "<mn:mov> <rg:r0>, <nm:#1> <cm:; note>");
    row("double slash", "bx lr // return", "<mn:bx> <rg:lr> <cm:// return>");
    row("block comment in a line", "mov /* x */ r0, #1", "<mn:mov> <cm:/* x */> <rg:r0>, <nm:#1>");
    row("block comment opens", "mov r0, #1 /* start", "<mn:mov> <rg:r0>, <nm:#1> <cm:/* start>", false, true);
    row("inside a block comment", "still @ comment", "<cm:still @ comment>", true, true);
    row("empty line inside a block comment", "", "", true, true);
    row("block comment closes", "end */ bx lr", "<cm:end */> <mn:bx> <rg:lr>", true, false);
    row("closes and opens again", "a */ nop /* b", "<cm:a */> <mn:nop> <cm:/* b>", true, true);
    row("a slash star slash is no close", "/*/ nop", "<cm:/*/ nop>", false, true);

    // Strings hide comment characters.
    row("string", ".ascii \"a @ b ; c\" @ real", "<dr:.ascii> <st:\"a @ b ; c\"> <cm:@ real>");
    row("escaped quote", ".asciz \"say \\\"hi\\\"\"", "<dr:.asciz> <st:\"say \\\"hi\\\"\">");
    row("comment opener in a string", ".ascii \"/*\"", "<dr:.ascii> <st:\"/*\">");
    row("unterminated string", ".ascii \"open @", "<dr:.ascii> <st:\"open @>");
    row("character", "mov r0, #'a'", "<mn:mov> <rg:r0>, #<st:'a'>");
    row("non-ASCII", QString::fromUtf8("caf\u00e9 r0"), QString::fromUtf8("caf\u00e9 <rg:r0>"));
}

void TestSourceSyntax::spans()
{
    QFETCH(QString, line);
    QFETCH(bool, startsInComment);
    QFETCH(QString, markup);
    QFETCH(bool, endsInComment);

    const TSourceLine result = ReadSourceLine(line, startsInComment);
    QCOMPARE(Markup(line, result.spans), markup);
    QCOMPARE(result.endsInComment, endsInComment);
}

void TestSourceSyntax::spansStayInOrderOnAnyText()
{
    // Whatever is typed, spans stay inside the line, in order, never empty
    // and never overlapping.
    const QString alphabet = QStringLiteral("abrlsmovq0123456789x#@;/*\"'\\ ,.:[]{}!-=\t\u00e9");
    QRandomGenerator random(20261215);
    for (int round = 0; round < 20000; ++round) {
        QString line;
        const int length = random.bounded(0, 40);
        for (int i = 0; i < length; ++i)
            line += alphabet[random.bounded(int(alphabet.size()))];
        const bool startsIn = random.bounded(2) == 1;
        const TSourceLine result = ReadSourceLine(line, startsIn);
        qsizetype end = 0;
        for (const TSourceSpan& span : result.spans) {
            QVERIFY2(span.length > 0 && span.start >= end && span.start + span.length <= line.size(),
                     qPrintable(line));
            end = span.start + span.length;
        }
    }
}

QTEST_APPLESS_MAIN(TestSourceSyntax)

#include "tst_sourcesyntax.moc"
