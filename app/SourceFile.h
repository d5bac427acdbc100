#pragma once

// A source file on disk and the text of Input. The file's bytes are read in
// the encoding the compile writes src.s in (kSourceEncoding), so that what the
// assembler gets is what the file holds; bytes that are not text in it (a
// Latin-1 file under a UTF-8 locale) are read as 8-bit text instead, one
// character per byte, and the compile and the save then write each character
// back as that byte. The line ends ("\r\n" or "\n") are kept for saving it
// again. A save goes through QSaveFile: the file is replaced whole or not at
// all. Only regular files are read, and opening one never waits (a named pipe
// without a writer would hold the window up).

#include "listing/InputLimits.h"
#include "pipeline/SourceWrapper.h"

#include <QByteArray>
#include <QString>

enum TLineEnds { leLf, leCrLf };

#ifdef Q_OS_WIN
inline constexpr TLineEnds kNativeLineEnds = leCrLf;
#else
inline constexpr TLineEnds kNativeLineEnds = leLf;
#endif

// Larger files are refused: far beyond any code, and a box that size would
// stall the window.
inline constexpr qint64 kMaxSourceFileSize = kMaxInputSize;

struct TSourceText {
    QString text;  // lines separated by "\n"
    TLineEnds lineEnds = kNativeLineEnds;
    TSourceEncoding encoding = TSourceEncoding::Local8Bit;
};

// Why a file could not be read or written, in one sentence for the user.
class TSourceFileError {
public:
    explicit TSourceFileError(QString reason)
        : m_reason(std::move(reason))
    {
    }
    const QString& Reason() const { return m_reason; }

private:
    QString m_reason;
};

// The text of a file's bytes: in kSourceEncoding when they are text in it,
// else 8-bit (Latin1). Throws TSourceFileError for a binary file (one with
// NUL bytes). A file with any "\r\n" counts as one with "\r\n" line ends.
TSourceText DecodeSource(const QByteArray& bytes);

// The bytes of the text with the given line ends; throws TSourceFileError
// when the encoding cannot hold a character of it.
QByteArray EncodeSource(const QString& text, TLineEnds lineEnds,
                        TSourceEncoding encoding = TSourceEncoding::Local8Bit);

TSourceText ReadSourceFile(const QString& path);
void WriteSourceFile(const QString& path, const QString& text, TLineEnds lineEnds,
                     TSourceEncoding encoding = TSourceEncoding::Local8Bit);

// What may be dropped onto Input: names ending in .s, .asm or .txt.
bool IsSourceFileName(const QString& fileName);
