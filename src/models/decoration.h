#pragma once
// A sticker, tape, stamp or sticky note placed on a note, anchored to a block
// or floating, as kept in the note's metadata. Values only: every change makes
// a new one through copyWith; the overlay and the painters build on them.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class DecorationKind { sticker, tape, stamp, stickyNote };
enum class AnchorRelation { before, after, overlay, free };
// Never stored.
enum class DecorationZOrderOp { forward, backward, toFront, toBack };

QString toString(DecorationKind k);     // "DecorationKind.stickyNote"
QString toString(AnchorRelation r);     // "AnchorRelation.after"
QString toString(DecorationZOrderOp op);

struct DecorationAnchor {
    std::optional<QString> blockId;  // none for a floating decoration
    AnchorRelation rel = AnchorRelation::free;
    double dx = 0;
    double dy = 0;

    struct Changes {
        std::optional<AnchorRelation> rel;
        std::optional<double> dx;
        std::optional<double> dy;
        bool clearBlockId = false;
    };
    // The block id stays unless cleared; a new one takes a new anchor.
    DecorationAnchor copyWith(const Changes& c) const;

    Json toJson() const;
    // ArgumentError "unknown AnchorRelation: …"; TypeError on a wrong type.
    static DecorationAnchor fromJson(const Json& j);
    QString toString() const;
    bool operator==(const DecorationAnchor&) const = default;
};

struct DecorationTransform {
    double scale = 1.0;    // 0.1 .. 20
    double rotation = 0.0; // radians, clockwise on screen
    int zIndex = 0;        // higher paints later
    double opacity = 1.0;  // 0.15 .. 1

    // Every transform made here is clamped.
    static DecorationTransform make(double scale = 1.0, double rotation = 0.0, int zIndex = 0, double opacity = 1.0);
    struct Changes {
        std::optional<double> scale;
        std::optional<double> rotation;
        std::optional<int> zIndex;
        std::optional<double> opacity;
    };
    DecorationTransform copyWith(const Changes& c) const;

    Json toJson() const;
    static DecorationTransform fromJson(const Json& j);
    QString toString() const;
    bool operator==(const DecorationTransform&) const = default;
};

struct Decoration {
    QString id;
    DecorationKind kind = DecorationKind::sticker;
    QString resourceId;
    DecorationAnchor anchor;
    DecorationTransform transform;
    bool locked = false;
    std::optional<Json> extras;  // an object

    struct Changes {
        std::optional<QString> id;
        std::optional<DecorationAnchor> anchor;
        std::optional<DecorationTransform> transform;
        std::optional<Json> extras;
        bool clearExtras = false;  // wins over extras
    };
    // Kind, resource id and locked always stay.
    Decoration copyWith(const Changes& c) const;
    // A free anchor at this viewport point, without a block.
    Decoration copyWithAnchorMode(double x, double y) const;

    // A text extra, or none when absent or not text.
    std::optional<QString> extraText(const char* key) const;
    // "photo_filter", else the older "polaroid_filter".
    std::optional<QString> photoFilter() const;

    // {"id", "kind", "resource_id", "anchor", "transform", "locked", "extras" when set}
    Json toJson() const;
    // TypeError on a missing or wrong-typed member (a non-boolean "locked",
    // a non-object "extras"); ArgumentError on an unknown kind or relation.
    static Decoration fromJson(const Json& j);
    QString toString() const;
    bool operator==(const Decoration& o) const;
};

// Sets both filter keys, so older readers of "polaroid_filter" agree.
Json withPhotoFilter(Json extras, const QString& filter);

// The elements that read as decorations; others are skipped silently.
QList<Decoration> readDecorationList(const Json& array);

// A user sticker's id is "user-" + a canonical (lower-case) UUID: the rest
// becomes a file name in the material library, so nothing else is accepted.
bool isUserStickerId(const QString& resourceId);
bool isWellFormedUserStickerId(const QString& resourceId);

// The z-index the operation gives `target` among `all`, or none when it
// changes nothing. Others are never renumbered.
std::optional<int> resolveLayerZIndex(const QList<Decoration>& all, DecorationZOrderOp op, const Decoration& target);

// Over every field, as equality is; extras in any order hash alike.
size_t qHash(const DecorationAnchor& a, size_t seed = 0);
size_t qHash(const DecorationTransform& t, size_t seed = 0);
size_t qHash(const Decoration& d, size_t seed = 0);
