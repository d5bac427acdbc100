#pragma once

// Where the tool images that a compile stages come from. The program carries
// them as resources ("ARMas", "ARMobjcopy"); tests hand the pipeline another
// source to take one away or to put something else in its place.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class TToolResources {
public:
    virtual ~TToolResources() = default;

    // The whole image stored under `name`, or nothing when there is none.
    virtual std::optional<QByteArray> Find(const QString& name) const = 0;
};

// The images built into the executable. Names are matched without regard to
// case. The bytes are not copied: they stay where the loader mapped them.
class TEmbeddedToolResources final : public TToolResources {
public:
    std::optional<QByteArray> Find(const QString& name) const override;
};

std::shared_ptr<const TToolResources> EmbeddedToolResources();
