#include "pipeline/ToolStaging.h"

#include "pipeline/ToolResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

namespace {

std::string_view Bytes(const QByteArray& image)
{
    return {image.constData(), static_cast<std::size_t>(image.size())};
}

}  // namespace

QByteArray FindToolImage(const TToolResources& resources, const QString& resourceName)
{
    std::optional<QByteArray> image = resources.Find(resourceName);
    if (!image)
        throw TStagingError(QStringLiteral("Resource %1 not found").arg(resourceName).toLocal8Bit().toStdString());
    return *std::move(image);
}

void StageTool(const TToolResources& resources, const QString& resourceName, const QString& path)
{
    // The messages name the file by its full path.
    WriteToolFile(Bytes(FindToolImage(resources, resourceName)),
                  QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
}

void StageTool(const TToolResources& resources, const QString& resourceName, int directoryFd,
               const QString& directoryPath, const char* fileName)
{
    WriteToolFile(Bytes(FindToolImage(resources, resourceName)), directoryFd,
                  QFile::encodeName(QDir(directoryPath).absolutePath()).toStdString(), fileName);
}
