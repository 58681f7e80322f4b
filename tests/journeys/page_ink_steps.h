#pragma once
// Steps the handwriting journeys share: the layer's stroke count, the block
// that shows a text, and a stroke drawn as a hand draws it.
#include "journeys/journey.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

namespace journeys::page_ink_steps {

// "<phase> strokes N tool T" of the layer's state part.
inline int strokesIn(const ItemMap& m) {
    const std::optional<Item> s = m.shown(QStringLiteral("pageInkState"));
    if (!s) return -1;
    const auto match = QRegularExpression(QStringLiteral("^ready strokes (\\d+) ")).match(s->text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

inline std::optional<Item> blockWithText(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
        if (b.text.contains(text)) return b;
    return std::nullopt;
}

inline std::optional<Item> strokeItem(const ItemMap& m, qint64 id) {
    return m.shown(QStringLiteral("pageInkStroke_%1").arg(id));
}

// A stroke as a hand draws it: press, moves about 16 ms apart, release.
inline void drawStroke(Journey& j, const Item& in, QPoint from, QPoint to) {
    pointerTo(j, in, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 24; ++k) {
        pointerTo(j, in, from + (to - from) * k / 24);
        QThread::msleep(16);
    }
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

}  // namespace journeys::page_ink_steps
