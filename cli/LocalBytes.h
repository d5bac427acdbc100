#pragma once

// Command-line arguments and file names as the system gives them: bytes that
// need not be text in the local encoding (a Latin-1 file name on a UTF-8
// system). Each byte that does not decode is kept as a lone surrogate
// (U+DC80..U+DCFF) and becomes that byte again on the way out, so that a
// name reaches the system exactly as it came.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

QString DecodeLocalBytes(QByteArrayView bytes);
QByteArray EncodeLocalBytes(const QString& text);

// argv[1] .. argv[argc - 1], decoded.
QStringList ArgumentsOf(int argc, const char* const* argv);
