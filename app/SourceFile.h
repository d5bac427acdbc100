#pragma once

// A source file on disk and the text of Input. The file's bytes are read in
// the encoding the compile writes src.s in (kSourceEncoding), so that what the
// assembler gets is what the file holds; its line ends ("\r\n" or "\n") are
// kept for saving it again. A save goes through QSaveFile: the file is
// replaced whole or not at all.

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
inline constexpr qint64 kMaxSourceFileSize = qint64(16) * 1024 * 1024;

struct TSourceText {
    QString text;  // lines separated by "\n"
    TLineEnds lineEnds = kNativeLineEnds;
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

// The text of a file's bytes; throws TSourceFileError when they are not text
// in kSourceEncoding, since saving them again would then change them. A file
// with any "\r\n" counts as one with "\r\n" line ends.
TSourceText DecodeSource(const QByteArray& bytes);

// The bytes of the text with the given line ends; throws TSourceFileError
// when the encoding cannot hold a character of it.
QByteArray EncodeSource(const QString& text, TLineEnds lineEnds);

TSourceText ReadSourceFile(const QString& path);
void WriteSourceFile(const QString& path, const QString& text, TLineEnds lineEnds);

// What may be dropped onto Input: names ending in .s, .asm or .txt.
bool IsSourceFileName(const QString& fileName);
