#include "models/ink/ink_entity.h"

#include <QtCore/QHashFunctions>

#include <typeinfo>

bool InkEntity::operator==(const InkEntity& other) const {
    if (this == &other) return true;
    if (typeid(*this) != typeid(other)) return false;
    return id_ == other.id_ && layerId_ == other.layerId_ && color_ == other.color_ && sameFields(other);
}

bool inkEntitiesEqual(const InkEntityList& a, const InkEntityList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (!a[i] || !b[i] || !(*a[i] == *b[i])) return false;
    }
    return true;
}

size_t qHash(const InkEntity& e, size_t seed) {
    return e.hash(qHashMulti(seed, static_cast<int>(e.kind()), e.id(), e.layerId(), e.color()));
}

size_t qHashEntities(const InkEntityList& list, size_t seed) {
    size_t h = seed;
    for (const InkEntityPtr& e : list) h = qHashMulti(h, e ? qHash(*e, 0) : size_t(0));
    return h;
}

size_t qHash(const InkEntityDiff& d, size_t seed) {
    return qHashMulti(seed, qHashEntities(d.added), qHashEntities(d.removed));
}

// ---- Strokes

StrokeEntity::StrokeEntity(qint64 id, int layerId, quint32 color, InkTool tool, double width,
                           QList<InkPoint> points, bool textured)
    : InkEntity(id, layerId, color), tool_(tool), width_(width), points_(std::move(points)), textured_(textured) {}

std::shared_ptr<const StrokeEntity> StrokeEntity::fromStroke(const InkStroke& s) {
    return std::make_shared<const StrokeEntity>(s.id, s.layerId, s.color, s.tool, s.width, s.points, s.textured);
}

InkStroke StrokeEntity::toStroke() const {
    InkStroke s;
    s.id = id();
    s.layerId = layerId();
    s.tool = tool_;
    s.color = color();
    s.width = width_;
    s.points = points_;
    s.textured = textured_;
    return s;
}

bool StrokeEntity::sameFields(const InkEntity& other) const {
    const auto& o = static_cast<const StrokeEntity&>(other);
    return tool_ == o.tool_ && width_ == o.width_ && textured_ == o.textured_ && points_ == o.points_;
}

size_t StrokeEntity::hash(size_t seed) const {
    return qHashMulti(seed, static_cast<int>(tool_), width_, textured_, qHashRange(points_.cbegin(), points_.cend()));
}

// ---- Shape fills

ShapeFillEntity::ShapeFillEntity(qint64 id, int layerId, quint32 color, QList<InkVertex> vertices)
    : InkEntity(id, layerId, color), vertices_(std::move(vertices)) {}

bool ShapeFillEntity::sameFields(const InkEntity& other) const {
    return vertices_ == static_cast<const ShapeFillEntity&>(other).vertices_;
}

size_t ShapeFillEntity::hash(size_t seed) const {
    size_t h = seed;
    for (const InkVertex& v : vertices_) h = qHashMulti(h, v.x, v.y);
    return h;
}

// ---- Text boxes

TextBoxEntity::TextBoxEntity(qint64 id, int layerId, quint32 color, Fields fields)
    : InkEntity(id, layerId, color), f_(std::move(fields)) {}

std::shared_ptr<const TextBoxEntity> TextBoxEntity::copyWith(const Changes& c) const {
    Fields f = f_;
    if (c.fontSize) f.fontSize = *c.fontSize;
    if (c.rotation) f.rotation = *c.rotation;
    if (c.bbox) f.bbox = *c.bbox;
    if (c.text) f.text = *c.text;
    if (c.fontFamily) f.fontFamily = *c.fontFamily;
    if (c.fontWeight) f.fontWeight = *c.fontWeight;
    if (c.italic) f.italic = *c.italic;
    if (c.textAlign) f.textAlign = *c.textAlign;
    return std::make_shared<const TextBoxEntity>(c.id.value_or(id()), c.layerId.value_or(layerId()),
                                                 c.color.value_or(color()), std::move(f));
}

bool TextBoxEntity::sameFields(const InkEntity& other) const {
    const Fields& o = static_cast<const TextBoxEntity&>(other).f_;
    return f_.fontSize == o.fontSize && f_.rotation == o.rotation && f_.bbox == o.bbox && f_.text == o.text &&
           f_.fontFamily == o.fontFamily && f_.fontWeight == o.fontWeight && f_.italic == o.italic &&
           f_.textAlign == o.textAlign;
}

size_t TextBoxEntity::hash(size_t seed) const {
    return qHashMulti(seed, f_.fontSize, f_.rotation, f_.bbox.left, f_.bbox.top, f_.bbox.right, f_.bbox.bottom,
                      f_.text, f_.fontFamily.has_value(), f_.fontFamily.value_or(QString()), f_.fontWeight,
                      f_.italic, f_.textAlign);
}
