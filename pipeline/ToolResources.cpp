#include "pipeline/ToolResources.h"

#include <QDir>
#include <QResource>

// Outside any namespace, as the registration's declaration must be. Naming the
// registration here also makes the linker take the images out of their static
// library.
static bool RegisterToolImages()
{
    Q_INIT_RESOURCE(vendrel_tools);
    return true;
}

namespace {

const QString kToolFolder = QStringLiteral(":/tools");

}  // namespace

TEmbeddedToolResources::TEmbeddedToolResources()
{
    static const bool registered = RegisterToolImages();
    Q_UNUSED(registered);
}

std::optional<QByteArray> TEmbeddedToolResources::Find(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const QStringList entries = QDir(kToolFolder).entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QResource resource(kToolFolder + QLatin1Char('/') + entry);
        if (!resource.isValid())
            return std::nullopt;
        if (resource.compressionAlgorithm() != QResource::NoCompression)
            return resource.uncompressedData();
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                       static_cast<qsizetype>(resource.size()));
    }
    return std::nullopt;
}

std::shared_ptr<const TToolResources> EmbeddedToolResources()
{
    static const auto resources = std::make_shared<const TEmbeddedToolResources>();
    return resources;
}
