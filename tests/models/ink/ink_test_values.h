#pragma once
// Small builders of ink values for tests, and random drawings whose values
// survive the blob's single precision exactly.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

namespace ink_test {

inline InkStroke stroke(qint64 id, QList<InkPoint> points, InkTool tool = InkTool::pen, int layer = 0,
                        quint32 color = 0xFF000000, double width = 1.0, bool textured = false) {
    InkStroke s;
    s.id = id;
    s.layerId = layer;
    s.tool = tool;
    s.color = color;
    s.width = width;
    s.points = std::move(points);
    s.textured = textured;
    return s;
}

// `n` points along a line, without optional values.
inline InkStroke line(qint64 id, int n = 3, double y = 0) {
    QList<InkPoint> points;
    for (int i = 0; i < n; ++i) points.push_back(InkPoint(i, y + i));
    return stroke(id, points);
}

inline std::shared_ptr<const TextBoxEntity> textBox(qint64 id, const QString& text,
                                                   std::optional<QString> family = std::nullopt, int weight = 400,
                                                   int align = 0, InkRect box = InkRect{0, 0, 1, 1},
                                                   double fontSize = 10, double rotation = 0, bool italic = false,
                                                   quint32 color = 0xFF000000, int layer = 0) {
    TextBoxEntity::Fields f;
    f.fontSize = fontSize;
    f.rotation = rotation;
    f.bbox = box;
    f.text = text;
    f.fontFamily = std::move(family);
    f.fontWeight = weight;
    f.italic = italic;
    f.textAlign = align;
    return std::make_shared<const TextBoxEntity>(id, layer, color, std::move(f));
}

inline std::shared_ptr<const ShapeFillEntity> fill(qint64 id, QList<InkVertex> vertices, quint32 color = 0x4000FF00,
                                                   int layer = 1) {
    return std::make_shared<const ShapeFillEntity>(id, layer, color, std::move(vertices));
}

// A drawing of strokes, fills and text boxes in random order. Every value is
// one the blob holds exactly: floats, 16-bit layers, 32-bit times, clamped
// text styles; points of a stroke all carry the same optional fields.
class RandomDrawings {
public:
    explicit RandomDrawings(unsigned seed) : random_(seed) {}

    InkEntityList next(int maxEntities = 12) {
        InkEntityList out;
        const int n = int(random_() % unsigned(maxEntities + 1));
        for (int i = 0; i < n; ++i) {
            switch (random_() % 3) {
                case 0: out.push_back(StrokeEntity::fromStroke(randomStroke())); break;
                case 1: {
                    QList<InkVertex> v;
                    const int count = int(random_() % 9);
                    for (int k = 0; k < count; ++k) v.push_back(InkVertex{real(), real()});
                    out.push_back(fill(id(), v, quint32(random_()), int(random_() % 65536)));
                    break;
                }
                default: {
                    const double left = real(), top = real();
                    const float w = float(real()), h = float(real());
                    // Right and bottom as the reader computes them.
                    const InkRect box{left, top, left + double(w), top + double(h)};
                    std::optional<QString> family;
                    if (random_() % 2) family = text(1 + int(random_() % 20));
                    out.push_back(textBox(id(), text(int(random_() % 40)), family, 100 + int(random_() % 801),
                                          int(random_() % 3), box, real(), real(), random_() % 2 != 0,
                                          quint32(random_()), int(random_() % 65536)));
                }
            }
        }
        return out;
    }

    InkStroke randomStroke() {
        const bool pressure = random_() % 2, tilt = random_() % 2, time = random_() % 2;
        QList<InkPoint> points;
        const int count = int(random_() % 30);
        for (int k = 0; k < count; ++k) {
            points.push_back(InkPoint(real(), real(), pressure ? std::optional(real()) : std::nullopt,
                                      tilt ? std::optional(real()) : std::nullopt,
                                      tilt ? std::optional(real()) : std::nullopt,
                                      time ? std::optional(qint64(quint32(random_()))) : std::nullopt));
        }
        const InkTool tools[] = {InkTool::pen,         InkTool::highlighter, InkTool::eraserVector,
                                 InkTool::eraserPixel, InkTool::pencil,      InkTool::marker};
        return stroke(id(), points, tools[random_() % 6], int(random_() % 65536), quint32(random_()), real(),
                      random_() % 2 != 0);
    }

private:
    qint64 id() { return qint64(std::uint64_t(random_()) << 32 | random_()); }
    // A float widened: what a stored value reads back as.
    double real() { return double(float(std::uniform_real_distribution<double>(-5000, 5000)(random_))); }
    QString text(int n) {
        static const QString pool = QStringLiteral("abcXYZ 09手写笔记ü\u00e9\U0001F58A\U0001F600\n\t");
        QString s;
        for (int i = 0; i < n; ++i) {
            // Whole characters: a lone surrogate would not survive UTF-8.
            qsizetype at = qsizetype(random_() % unsigned(pool.size()));
            if (pool[at].isLowSurrogate()) --at;
            s += pool[at];
            if (pool[at].isHighSurrogate()) s += pool[at + 1];
        }
        return s;
    }

    std::mt19937 random_;
};

}  // namespace ink_test
