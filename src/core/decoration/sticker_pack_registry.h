#pragma once
// The catalogue of built-in stickers, stamps, tape and sticky notes that
// decorations are made from: each entry's resource id, pack and the extras a
// new decoration of it starts with.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct StickerDef {
    QString resourceId;
    std::optional<QString> packId;
    std::optional<Json> defaultExtras;  // an object
};

struct StickerPack {
    QString id;  // "builtin.stickyNotes", "user.library"
    QString name;  // in the interface language
    QString icon;  // Material glyph name
};

class StickerPackRegistry {
public:
    // The built-in packs, then the user's own library.
    static QList<StickerPack> allPacks();
    // The favourite packs first, in the favourites' order, then the rest.
    static QList<StickerPack> orderedByFavorites(const QStringList& favoriteIds);
    static const StickerPackRegistry& instance();
    // The first entry with this resource id across the packs, in pack order.
    std::optional<StickerDef> findByResourceId(const QString& resourceId) const;
    const QList<StickerDef>& all() const { return stickers_; }

private:
    StickerPackRegistry();
    QList<StickerDef> stickers_;
};
