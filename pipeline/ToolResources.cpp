#include "pipeline/ToolResources.h"

#include "toolimages/ToolImages.h"

std::optional<QByteArray> TEmbeddedToolResources::Find(const QString& name) const
{
    // Tool names are ASCII: any other name is no tool's.
    for (const QChar c : name) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray key = name.toLatin1();
    const std::optional<std::string_view> image = BuiltInToolImage(std::string_view(key.constData(), std::size_t(key.size())));
    if (!image)
        return std::nullopt;
    return QByteArray::fromRawData(image->data(), static_cast<qsizetype>(image->size()));
}

std::shared_ptr<const TToolResources> EmbeddedToolResources()
{
    static const auto resources = std::make_shared<const TEmbeddedToolResources>();
    return resources;
}
