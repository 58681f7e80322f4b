#pragma once
// A whiteboard's content: nodes, edges, decorations and the view it was last
// shown with. Stored as JSON under "canvasData" in the editor and
// "content" -> "canvas_data" in a note; builds of the app exchange it, so the
// JSON form is fixed key by key and written in that order.
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct CanvasNode {
    // A collapsed card is this high; expanding one that never stored its
    // height gives it the fallback.
    static constexpr double kCollapsedHeight = 36;
    static constexpr double kExpandedFallbackHeight = 120;

    QString id;
    QString type = QStringLiteral("text");
    double x = 0;
    double y = 0;
    double width = 200;
    double height = 120;
    int zIndex = 0;
    std::optional<QString> text;
    std::optional<QString> color;
    std::optional<QString> targetNoteId;
    std::optional<QString> targetTitle;
    std::optional<QString> label;
    std::optional<QStringList> children;
    std::optional<QString> resourceId;
    std::optional<QString> mime;
    std::optional<QString> shape;
    std::optional<QString> borderStyle;
    std::optional<QString> emojiBadge;
    std::optional<double> expandedHeight;
    bool collapsed = false;
    std::optional<QString> url;
    std::optional<QString> embedTitle;
    std::optional<QString> embedDescription;
    std::optional<QString> embedSiteName;
    std::optional<QString> embedThumbnailResourceId;
    bool isFrame = false;
    bool pinned = false;

    // Replacements for copyWith: an absent one keeps the old value, so only
    // colour and badge can be cleared, by their flags.
    struct Changes {
        std::optional<QString> id;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<QString> color;
        std::optional<QString> label;
        std::optional<QStringList> children;
        std::optional<QString> shape;
        std::optional<QString> borderStyle;
        std::optional<QString> emojiBadge;
        std::optional<QString> embedTitle;
        std::optional<QString> embedDescription;
        std::optional<QString> embedSiteName;
        std::optional<QString> embedThumbnailResourceId;
        std::optional<bool> isFrame;
        bool clearColor = false;
        bool clearEmojiBadge = false;
    };

    QRectF bounds() const { return QRectF(x, y, width, height); }
    bool isNoteRef() const { return type == QLatin1String("note_ref"); }
    bool isGroup() const { return type == QLatin1String("group"); }
    CanvasNode copyWith(const Changes& changes) const;
    // Groups do not collapse; the others keep their height to come back to.
    void collapse();
    void expand();

    Json toJson() const;
    // Throws TypeError when a key holds a value of the wrong JSON type.
    static CanvasNode fromJson(const Json& obj);
    bool operator==(const CanvasNode&) const = default;
};

struct CanvasEdge {
    QString id;
    QString fromNode;
    QString toNode;
    std::optional<QString> fromSide;
    std::optional<QString> toSide;
    std::optional<QString> label;
    std::optional<QString> color;
    std::optional<QString> arrowMode;
    std::optional<QString> style;
    std::optional<QList<QPointF>> waypoints;
    std::optional<double> strokeWidth;
    std::optional<bool> dashed;

    struct Changes {
        std::optional<QString> id;
        std::optional<QString> fromNode;
        std::optional<QString> toNode;
        std::optional<QString> fromSide;
        std::optional<QString> toSide;
        std::optional<QList<QPointF>> waypoints;
    };
    CanvasEdge copyWith(const Changes& changes) const;

    Json toJson() const;
    static CanvasEdge fromJson(const Json& obj);
    bool operator==(const CanvasEdge&) const = default;
};

struct CanvasViewport {
    double x = 0;
    double y = 0;
    double zoom = 1;
    std::optional<double> embedHeight;
    bool snapToGrid = false;
    std::optional<QString> defaultEdgeStyle;

    // embedHeight is always set to what is given; the settings are kept.
    CanvasViewport copyWith(std::optional<double> newX, std::optional<double> newY, std::optional<double> newZoom,
                            std::optional<double> newEmbedHeight) const;

    Json toJson() const;
    static CanvasViewport fromJson(const Json& obj);
    bool operator==(const CanvasViewport&) const = default;
};

struct CanvasData;

// One part of a stored board that the lenient read left out.
struct CanvasDropped {
    enum class Kind { document, version, viewport, nodeList, edgeList, decorationList, node, edge, decoration };
    Kind kind = Kind::node;
    int index = -1;  // position in its list, for a node, an edge or a decoration
    QString id;      // its "id", when that reads as a string
    QString reasonEn;
    QString reasonZh;
    // What was dropped and why, in the interface language.
    QString describe() const;
};

struct CanvasData {
    int version = 2;
    QList<CanvasNode> nodes;
    QList<CanvasEdge> edges;
    QList<Decoration> decorations;
    CanvasViewport viewport;
    QString align = QStringLiteral("center");
    // A one-shot request read from "pending_auto_layout"; never written.
    bool pendingAutoLayout = false;

    // The same content under another viewport; the request is not carried.
    CanvasData copyWith(const CanvasViewport& newViewport) const;

    Json toJson() const;
    // Throws TypeError when a key holds a value of the wrong JSON type.
    static CanvasData fromJson(const Json& obj);
    // Never throws: an unreadable canvas reads as a new empty one.
    static CanvasData tryFromJson(const Json& obj);
    // Never throws: each node, edge or decoration that does not read, and each
    // document key of the wrong type, is left out and listed; the rest is read
    // as fromJson reads it.
    struct LenientRead;
    static LenientRead readLeniently(const Json& obj);

    // The first node or edge in list order with the id.
    const CanvasNode* nodeById(const QString& id) const;
    const CanvasEdge* edgeById(const QString& id) const;
    CanvasNode* nodeById(const QString& id);
    CanvasEdge* edgeById(const QString& id);
    bool operator==(const CanvasData&) const = default;
};

struct CanvasData::LenientRead {
    CanvasData data;
    QList<CanvasDropped> dropped;
    bool complete() const { return dropped.isEmpty(); }
};
