#pragma once
// Tag id to its registered style, in the order tags first received one, and
// the resolution of the style to show for any tag.
#include "utils/ordered_map.h"
#include "core/tags/tag_style.h"

#include <optional>

class TagStyleRegistry {
public:
    void registerStyle(const QString& tagId, const TagStyle& style);
    void remove(const QString& tagId);
    // Own style, else an inheriting style of the given parent, else the smart
    // preset of the name (or of the id when no name is given).
    TagStyle getStyle(const QString& tagId, const std::optional<QString>& parentId = std::nullopt,
                      const std::optional<QString>& name = std::nullopt) const;
    const TagStyle* find(const QString& tagId) const { return styles_.find(tagId); }
    OrderedMap<QString, TagStyle> all() const { return styles_; }
    bool isEmpty() const { return styles_.isEmpty(); }
    qsizetype size() const { return styles_.size(); }

    Json toJson() const;
    static TagStyleRegistry fromJson(const Json& obj);
    // The legacy "tag_styles.json": name to {"color", "filled"}. Throws
    // TypeError for a colour that is no text or a "filled" that is no bool.
    static TagStyleRegistry fromLegacyTagStyles(const Json& obj);

private:
    OrderedMap<QString, TagStyle> styles_;
};
