#pragma once
// One tag of a vault's multi-parent tag graph and its JSON record.
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

struct TagNode {
    QString tagId;
    QString name;
    // Manual parents; the first is the primary parent. No duplicates.
    QStringList parents;
    std::optional<QString> styleId;
    std::optional<qint64> createdAt;
    std::optional<qint64> lastUsedAt;
    QStringList aliases;
    std::optional<QString> description;
    // Set while the tag is in the recycle bin.
    std::optional<qint64> deletedAt;
    std::optional<qint64> sortOrder;

    TagNode() = default;
    TagNode(QString id, QString displayName) : tagId(std::move(id)), name(std::move(displayName)) {}

    bool isDeleted() const { return deletedAt.has_value(); }

    // The fields a copy may change; name, style id, parents and creation time
    // always carry over.
    struct Changes {
        std::optional<QStringList> aliases;
        std::optional<QString> description;
        std::optional<qint64> lastUsedAt;
        std::optional<qint64> deletedAt;
        std::optional<qint64> sortOrder;
        bool clearDeletedAt = false;
        bool clearSortOrder = false;
    };
    TagNode copyWith(const Changes& changes) const;

    Json toJson() const;
    // Throws TypeError for a member of the wrong type.
    static TagNode fromJson(const Json& obj);
};

using TagNodePtr = std::shared_ptr<TagNode>;
