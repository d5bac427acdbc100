#include "pipeline/ToolStaging.h"

#include "pipeline/ToolResources.h"

QByteArray FindToolImage(const TToolResources& resources, const QString& resourceName)
{
    std::optional<QByteArray> image = resources.Find(resourceName);
    if (!image)
        throw TStagingError(QStringLiteral("Resource %1 not found").arg(resourceName).toLocal8Bit().toStdString());
    return *std::move(image);
}

void StageTool(const TToolResources& resources, const QString& resourceName, const QString& path)
{
    WriteToolFile(FindToolImage(resources, resourceName), path);
}

void StageTool(const TToolResources& resources, const QString& resourceName, int directoryFd,
               const QString& directoryPath, const char* fileName)
{
    WriteToolFile(FindToolImage(resources, resourceName), directoryFd, directoryPath, fileName);
}
