#pragma once
// What a drawing is stored as: strokes, filled shapes and text boxes, each an
// immutable value shared through `InkEntityPtr`; and the undo unit of a
// drawing, the entities one step added and removed.
#include "models/ink/ink_layer.h"
#include "models/ink/ink_stroke.h"
#include "models/ink/ink_tool.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct InkVertex {
    double x = 0;
    double y = 0;
    bool operator==(const InkVertex&) const = default;
};

// Edges kept as given: a box read from a blob is computed as left + width.
struct InkRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const InkRect&) const = default;
};

class InkEntity {
public:
    virtual ~InkEntity() = default;

    qint64 id() const { return id_; }
    // The blob keeps its low 16 bits.
    int layerId() const { return layerId_; }
    // Stroke, fill or text colour by kind; ARGB.
    quint32 color() const { return color_; }
    virtual InkEntityKind kind() const = 0;

    // Same class and equal fields.
    bool operator==(const InkEntity& other) const;
    virtual size_t hash(size_t seed) const = 0;

protected:
    InkEntity(qint64 id, int layerId, quint32 color) : id_(id), layerId_(layerId), color_(color) {}
    // `other` is of this entity's class.
    virtual bool sameFields(const InkEntity& other) const = 0;

private:
    qint64 id_;
    int layerId_;
    quint32 color_;
};

using InkEntityPtr = std::shared_ptr<const InkEntity>;
using InkEntityList = QList<InkEntityPtr>;

// Pairwise equal values (not the same pointers).
bool inkEntitiesEqual(const InkEntityList& a, const InkEntityList& b);
size_t qHash(const InkEntity& e, size_t seed = 0);
size_t qHashEntities(const InkEntityList& list, size_t seed = 0);

class StrokeEntity final : public InkEntity {
public:
    StrokeEntity(qint64 id, int layerId, quint32 color, InkTool tool, double width, QList<InkPoint> points,
                 bool textured);
    // Every field one to one; the point list is shared, not copied.
    static std::shared_ptr<const StrokeEntity> fromStroke(const InkStroke& stroke);
    InkStroke toStroke() const;

    InkEntityKind kind() const override { return InkEntityKind::stroke; }
    InkTool tool() const { return tool_; }
    double width() const { return width_; }
    const QList<InkPoint>& points() const { return points_; }
    bool textured() const { return textured_; }
    // Each judged on the first point alone, as the blob's flags are.
    bool hasPressure() const { return !points_.isEmpty() && points_.first().hasPressure(); }
    bool hasTilt() const { return !points_.isEmpty() && points_.first().hasTilt(); }
    bool hasTimestamp() const { return !points_.isEmpty() && points_.first().hasTimestamp(); }

    size_t hash(size_t seed) const override;

protected:
    bool sameFields(const InkEntity& other) const override;

private:
    InkTool tool_;
    double width_;
    QList<InkPoint> points_;
    bool textured_;
};

// A closed polygon filled with the entity's colour.
class ShapeFillEntity final : public InkEntity {
public:
    ShapeFillEntity(qint64 id, int layerId, quint32 color, QList<InkVertex> vertices);

    InkEntityKind kind() const override { return InkEntityKind::shapeFill; }
    const QList<InkVertex>& vertices() const { return vertices_; }

    size_t hash(size_t seed) const override;

protected:
    bool sameFields(const InkEntity& other) const override;

private:
    QList<InkVertex> vertices_;
};

class TextBoxEntity final : public InkEntity {
public:
    struct Fields {
        double fontSize = 16;
        double rotation = 0;  // radians, about the box's centre
        InkRect bbox;         // unrotated
        QString text;
        std::optional<QString> fontFamily;  // absent: the default font
        int fontWeight = 400;               // CSS weight, 100..900
        bool italic = false;
        int textAlign = 0;  // 0 left, 1 centre, 2 right
    };
    // What `copyWith` replaces; an unset member keeps the current value, and
    // `fontFamily` set to an absent family clears it.
    struct Changes {
        std::optional<qint64> id;
        std::optional<int> layerId;
        std::optional<quint32> color;
        std::optional<double> fontSize;
        std::optional<double> rotation;
        std::optional<InkRect> bbox;
        std::optional<QString> text;
        std::optional<std::optional<QString>> fontFamily;
        std::optional<int> fontWeight;
        std::optional<bool> italic;
        std::optional<int> textAlign;
    };

    TextBoxEntity(qint64 id, int layerId, quint32 color, Fields fields);
    std::shared_ptr<const TextBoxEntity> copyWith(const Changes& changes) const;

    InkEntityKind kind() const override { return InkEntityKind::textBox; }
    double fontSize() const { return f_.fontSize; }
    double rotation() const { return f_.rotation; }
    const InkRect& bbox() const { return f_.bbox; }
    const QString& text() const { return f_.text; }
    const std::optional<QString>& fontFamily() const { return f_.fontFamily; }
    int fontWeight() const { return f_.fontWeight; }
    bool italic() const { return f_.italic; }
    int textAlign() const { return f_.textAlign; }
    const Fields& fields() const { return f_; }

    size_t hash(size_t seed) const override;

protected:
    bool sameFields(const InkEntity& other) const override;

private:
    Fields f_;
};

// A layer a step deleted with its content, and its place in the list.
struct InkDeletedLayer {
    InkLayer layer;
    int index = 0;
};

// One undo step. A changed entity is listed old in `removed`, new in `added`.
struct InkEntityDiff {
    InkEntityList added;
    InkEntityList removed;
    // Undoing the step lists the layer again; redoing deletes it again.
    std::optional<InkDeletedLayer> deletedLayer;

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty(); }
    bool operator==(const InkEntityDiff& o) const {
        return inkEntitiesEqual(added, o.added) && inkEntitiesEqual(removed, o.removed);
    }
};

size_t qHash(const InkEntityDiff& d, size_t seed = 0);
