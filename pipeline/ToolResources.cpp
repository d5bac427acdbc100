#include "pipeline/ToolResources.h"

#include <QDir>
#include <QLocale>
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

// The tools carry no language of their own: the C locale spares making the
// system's, which the image made while the program starts does not need.
std::optional<QByteArray> ResourceBytes(const QString& path)
{
    const QResource resource(path, QLocale::c());
    // A folder has no data.
    if (!resource.isValid() || resource.data() == nullptr)
        return std::nullopt;
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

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
    // The name as stored, found at once; any other spelling of it by the list.
    if (!name.contains(QLatin1Char('/'))) {
        if (std::optional<QByteArray> bytes = ResourceBytes(kToolFolder + QLatin1Char('/') + name))
            return bytes;
    }
    const QStringList entries = QDir(kToolFolder).entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return ResourceBytes(kToolFolder + QLatin1Char('/') + entry);
    }
    return std::nullopt;
}

std::shared_ptr<const TToolResources> EmbeddedToolResources()
{
    static const auto resources = std::make_shared<const TEmbeddedToolResources>();
    return resources;
}
