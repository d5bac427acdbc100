#pragma once

// The assembler source made from the text of Input: the user's lines inside
// the fixed head and tail of SourceFrame.h.

#include "listing/SourceFrame.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>

class QIODevice;

// The 8-bit encoding of src.s. Source files opened in the window are read in
// it too, so that their bytes reach the assembler as they are on disk.
inline constexpr QStringConverter::Encoding kSourceEncoding = QStringConverter::System;

// How the text becomes bytes: in the local 8-bit encoding (text typed into the
// window), or as Latin-1, each character one byte (text read from a file as
// Latin-1, so that its bytes reach src.s as they were, whatever they are).
enum class TSourceEncoding { Local8Bit, Latin1 };

// `text` has its lines separated by "\n"; in the result they are separated by
// "\r\n", in `encoding`. No line break is added or removed.
QByteArray WrapSource(const QString& text, TSourceEncoding encoding = TSourceEncoding::Local8Bit);

// The same bytes, written to `device` slice by slice, so that a long input
// never needs whole copies of itself in memory (every fresh megabyte costs the
// UI thread page faults). False when not every byte could be written.
bool WriteWrappedSource(QIODevice& device, const QString& text,
                        TSourceEncoding encoding = TSourceEncoding::Local8Bit);
