#include "cli/LocalBytes.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool IsEscape(QChar c)
{
    return c.unicode() >= kFirstEscape && c.unicode() <= kLastEscape;
}

}  // namespace

QString DecodeLocalBytes(QByteArrayView bytes)
{
    const QString decoded = QFile::decodeName(bytes.toByteArray());
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    // Not text: the ASCII bytes as themselves, every other byte escaped. A
    // name is seldom half text, half not; it then shows escaped, but stays
    // the same name.
    QString escaped;
    escaped.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        escaped.append(value < 0x80 ? QChar(char16_t(value)) : QChar(char16_t(0xDC00 + value)));
    }
    return escaped;
}

QByteArray EncodeLocalBytes(const QString& text)
{
    if (!std::any_of(text.cbegin(), text.cend(), IsEscape))
        return QFile::encodeName(text);
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype textStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsEscape(text.at(i)))
            continue;
        bytes += QFile::encodeName(text.mid(textStart, i - textStart));
        if (i < text.size())
            bytes += static_cast<char>(text.at(i).unicode() - 0xDC00);
        textStart = i + 1;
    }
    return bytes;
}

QStringList ArgumentsOf(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(DecodeLocalBytes(QByteArrayView(argv[i])));
    return arguments;
}
