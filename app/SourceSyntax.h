#pragma once

// What each stretch of one line of ARM assembly is, for highlighting Input.
// A line is read on its own, given only whether it starts inside a /* */
// comment; it tells whether it ends inside one, so a highlighter can pass that
// on to the next line and stop re-reading as soon as nothing changes.
//
//   "loop: subs r0, r0, #1 @ count down"
//    ^^^^^ ^^^^ ^^  ^^  ^^ ^^^^^^^^^^^^^
//    label mn.  reg reg num  comment
//
// Comments start with "@", ";" or "//" and run to the end of the line, or are
// "/* ... */" anywhere, across lines. Strings and character literals are read
// so that a comment character inside them is not taken for one.

#include <QStringView>

#include <vector>

enum TSourceToken {
    stComment,
    stDirective,  // ".word", ".arm", ... at the start of a statement
    stLabel,      // "name:" or "1:" defining a label; "1b" / "1f" referring to a local one
    stMnemonic,   // a known instruction, with its suffixes ("ldr" and "b" of "ldrb", "s" of "movs")
    stCondition,  // the condition code of a mnemonic ("ne" of "bne")
    stRegister,
    stNumber,     // decimal, hexadecimal, binary, octal; "#" immediates with their sign
    stString,     // "..." and '.'
};

struct TSourceSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    TSourceToken token = stComment;

    friend bool operator==(const TSourceSpan&, const TSourceSpan&) = default;
};

struct TSourceLine {
    std::vector<TSourceSpan> spans;  // in line order, never overlapping
    bool endsInComment = false;      // a "/*" is still open at the end of the line
};

TSourceLine ReadSourceLine(QStringView line, bool startsInComment);
