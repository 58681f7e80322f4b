#pragma once
// The catalogue stickers are made from: the built-in packs of icon stickers,
// stamps, tape and sticky notes, the asset pack of images shipped with the
// application and the pack standing for the user's own library. Each entry
// carries the resource id a decoration stores and the extras a new decoration
// of it starts with. Built once per process; nothing here is stored.
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

enum class StickerCategory { basic, mood, season, stickyNote };

struct StickerSpec {
    QString resourceId;
    std::optional<QString> icon;  // Material glyph name; none for tape, seal stamps, images
    StickerCategory category = StickerCategory::basic;
    std::optional<Json> extras;  // an object
    std::optional<QString> packId;  // none only for the placeholders
};

struct StickerPack {
    QString id;  // "builtin.stickyNotes", "user.library"
    std::function<QString()> name;  // read each time it is shown: a language switch needs no rebuild
    QString icon;  // Material glyph name
    QList<StickerSpec> items;
};

struct AssetStickerPackDef {
    QString id;
    QString assetDir;
    QString icon;
    std::function<QString()> name;
    int defaultScore = 0;
    StickerCategory category = StickerCategory::basic;
    QStringList resourceIds;
};

namespace sticker_packs {
inline const QString kLibraryPackId = QStringLiteral("user.library");
// The one asset pack, "builtin.dude".
const QList<AssetStickerPackDef>& assetPackDefs();
QList<StickerPack> buildBuiltInPacks();
QList<StickerPack> buildAssetStickerPacks();
QList<StickerPack> buildMaterialLibraryPack(QList<StickerSpec> items = {});
// Entries no pack offers that stored decorations and recent lists may hold.
const QList<StickerSpec>& placeholderSpecs();
// The image of an asset sticker ("assets/decorations/dude/ink-cat-happy.tesdeco"), else none.
std::optional<QString> assetPathForStickerResourceId(const QString& resourceId);
// Asset pack id to its default weight in the pack order.
const QHash<QString, int>& assetPackDefaultScores();
// "sticky-note-…" to the note's fill colour.
QString stickyNoteColor(const QString& resourceId);
// The shipped folder an asset path is read from (the application's resources).
QString assetFilePath(const QString& assetPath);
}  // namespace sticker_packs

class StickerPackRegistry {
public:
    static const StickerPackRegistry& instance();
    // The built-in packs, the asset pack, then an empty library pack.
    const QList<StickerPack>& allPacks() const { return packs_; }
    // The first entry with exactly this id, packs and entries in order; never a library item.
    std::optional<StickerSpec> findSpecByResourceId(const QString& resourceId) const;
    // The glyph for an id: its entry's icon, else a placeholder's, else none.
    std::optional<QString> iconForResourceId(const QString& resourceId) const;

    // The favourite packs first in the favourites' order (an id's last place
    // counts), then the rest in registry order. Over the registry's own packs.
    static QList<StickerPack> orderedByFavorites(const QStringList& favoriteIds);
    // 100 × recent hits + 50 × favourite + 10 × default weight; the library −1.
    static int packScore(const StickerPack& pack, const QStringList& favoriteIds, const QStringList& recentIds);
    // `packs` (the registry's with the live library pack last) by score, ties in their order.
    static QList<StickerPack> orderedByScore(const QList<StickerPack>& packs, const QStringList& favoriteIds,
                                             const QStringList& recentIds);
    // The registry's packs without the empty library pack, then `library`.
    static QList<StickerPack> withLibrary(const StickerPack& library);

private:
    StickerPackRegistry();
    QList<StickerPack> packs_;
};

// A new decoration of the entry, with an empty id (the caller gives one):
// the entry's extras, its pack id, and for a sticky note its colours.
Decoration buildDecorationFromSpec(const StickerSpec& spec);
// The same for drawing a tile: no pack id, the id "preview-" + resource id.
Decoration previewDecorationFromSpec(const StickerSpec& spec);
