#include "pipeline/ToolStaging.h"

#include "pipeline/ToolResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw TStagingError(message.toLocal8Bit().toStdString());
}

}  // namespace

void StageTool(const TToolResources& resources, const QString& resourceName, const QString& path)
{
    const std::optional<QByteArray> image = resources.Find(resourceName);
    if (!image)
        Fail(QStringLiteral("Resource %1 not found").arg(resourceName));

    // A fresh file rather than the old one rewritten in place: a program still
    // running from the old image would make writing to it fail (ETXTBSY).
    QFile::remove(path);
    QFile file(path);
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered, ownerOnly))
        Fail(QStringLiteral("Cannot create file \"%1\". %2")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), file.errorString()));
    // Creation honours the mode only for a new file; one that could not be
    // removed keeps whatever it had.
    file.setPermissions(ownerOnly);

    // Unbuffered: the image goes to the system in one call, and a short count
    // here is the whole story.
    if (file.write(*image) != image->size())
        Fail(QStringLiteral("Stream write error"));
}
