#pragma once

// The assembler source made from the text of Input: a fixed head (text section
// from offset 0, ARM state, the label _start on the first instruction), the
// user's lines, and a tail that places pending literal constants after the code.

#include <QByteArray>
#include <QString>
#include <QStringConverter>

class QIODevice;

inline constexpr char kSourceHead[] = ".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\n";
inline constexpr char kSourceTail[] = "\r\n.pool\r\n";

// The 8-bit encoding of src.s. Source files opened in the window are read in
// it too, so that their bytes reach the assembler as they are on disk.
inline constexpr QStringConverter::Encoding kSourceEncoding = QStringConverter::System;

// `text` has its lines separated by "\n"; in the result they are separated by
// "\r\n", in the local 8-bit encoding. No line break is added or removed.
QByteArray WrapSource(const QString& text);

// The same bytes, written to `device` slice by slice, so that a long input
// never needs whole copies of itself in memory (every fresh megabyte costs the
// UI thread page faults). False when not every byte could be written.
bool WriteWrappedSource(QIODevice& device, const QString& text);
