#pragma once

// Tool image sources for tests: the embedded images with some taken away or
// replaced by other bytes.

#include "pipeline/ToolResources.h"

#include <QMap>

#include <functional>
#include <utility>

class TTestToolResources final : public TToolResources {
public:
    // Starts from the images built into the program.
    TTestToolResources() = default;

    TTestToolResources& Remove(const QString& name)
    {
        m_removed.append(name);
        return *this;
    }

    TTestToolResources& Replace(const QString& name, QByteArray bytes)
    {
        m_replaced.insert(name, std::move(bytes));
        return *this;
    }

    std::optional<QByteArray> Find(const QString& name) const override
    {
        if (m_removed.contains(name, Qt::CaseInsensitive))
            return std::nullopt;
        for (auto it = m_replaced.cbegin(); it != m_replaced.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return m_embedded.Find(name);
    }

private:
    TEmbeddedToolResources m_embedded;
    QStringList m_removed;
    QMap<QString, QByteArray> m_replaced;
};
