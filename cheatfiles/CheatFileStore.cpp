#include "cheatfiles/CheatFileStore.h"

#include "cheatfiles/CheatFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TCheatFileLoad LoadCheatFile(const QString& path)
{
    TCheatFileLoad load;
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            load.Error = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
            return load;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            load.Error = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
            return load;
        }
    } else {
        load.New = true;
    }
    const std::optional<TCheatFormat> byName = CheatFormatForFileName(path);
    if (bytes.trimmed().isEmpty() && !byName) {
        load.Error = QStringLiteral("\"%1\" is %2; name it .mch, .xml, .dat or .dct to tell its format")
                         .arg(path, load.New ? QStringLiteral("missing") : QStringLiteral("empty"));
        return load;
    }
    TCheatReadResult read = ReadCheatFile(bytes, byName);
    if (!read.File) {
        load.Error = QStringLiteral("%1: %2").arg(path, read.Error.Message);
        return load;
    }
    load.File = std::move(read.File);
    return load;
}

QString SaveCheatFile(const QString& path, const TCheatBytes& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
    for (const QByteArray& piece : bytes.Pieces) {
        if (file.write(piece) != piece.size()) {
            file.cancelWriting();
            return QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
        }
    }
    if (!file.commit())
        return QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
    return QString();
}

TCheatFileUpdate PutCodeIntoCheatFile(const QString& path, const TCheatCodeRequest& request)
{
    TCheatFileUpdate update;
    const TCheatFileLoad load = LoadCheatFile(path);
    if (!load.File) {
        update.Error = load.Error;
        return update;
    }
    update.NewFile = load.New;
    const TCheatPutResult put = PutCheatCode(*load.File, request);
    if (!put.Bytes) {
        update.Error = QStringLiteral("%1: %2").arg(path, put.Error.Message);
        return update;
    }
    // Where a change is one piece amid the old bytes (a usrcheat.dat record,
    // a cheats.xml fragment), that piece is read back; else the whole file.
    std::optional<QString> wrong;
    if (put.Bytes->CheckedPiece >= 0) {
        const QByteArray& piece = put.Bytes->Pieces.at(std::size_t(put.Bytes->CheckedPiece));
        wrong = load.File->Format == TCheatFormat::UsrCheat ? CheckUsrCheatRecord(piece) : CheckCheatsXmlFragment(piece);
    } else {
        const TCheatReadResult check = ReadCheatFile(put.Bytes->Joined());
        if (!check.File || check.File->Format != load.File->Format)
            wrong = check.Error.Message;
    }
    if (wrong) {
        update.Error = QStringLiteral("%1: the changed file would not read back (%2); nothing was written")
                           .arg(path, *wrong);
        return update;
    }
    update.Error = SaveCheatFile(path, *put.Bytes);
    update.Replaced = put.Replaced;
    return update;
}
