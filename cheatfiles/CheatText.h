#pragma once

// Helpers the text formats share: lines with their byte positions, hex words.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TTextLine {
    qsizetype Begin = 0;       // first byte
    qsizetype ContentEnd = 0;  // before the line break
    qsizetype End = 0;         // after the line break
    int Number = 1;
};

std::vector<TTextLine> SplitTextLines(const QByteArray& bytes);

// "\r\n" when the first line break of `bytes` is one, else "\n".
QByteArray FileLineBreak(const QByteArray& bytes);

// Reads 1 to 8 hex digits at `at`, moving past them; false when there are none
// or more than 8.
bool ReadHexWord(const QByteArray& bytes, qsizetype& at, qsizetype end, std::uint32_t& word);

bool IsBlank(char c);
qsizetype SkipBlanks(const QByteArray& bytes, qsizetype at, qsizetype end);

// "02000000" — eight upper-case digits.
QByteArray HexWord(std::uint32_t word);

// "line N: what" — a reason that names the line of the file it is about.
QString LineError(int line, const QString& what);

// A name as the text formats store it: UTF-8, one line.
bool IsOneLine(const QString& text);

// The splice every writer ends with: `bytes` with [begin, end) replaced.
QByteArray Spliced(const QByteArray& bytes, qsizetype begin, qsizetype end, const QByteArray& replacement);
