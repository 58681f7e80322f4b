#pragma once
// An ink stamp: a frame of a chosen shape, a label or an icon inside, and a
// speckled texture, drawn into a square box. Everything follows from the
// inputs and the box, so a stamp looks the same on screen and in export.
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>

#include <optional>

class QPainter;

struct StampInputs {
    QColor ink;
    std::optional<QString> label;
    std::optional<uint> iconCodePoint;  // only without a label
    std::optional<QString> iconFamily;
    std::optional<QString> shape;
    std::optional<QString> font;
    std::optional<QString> textPosition;
    std::optional<QString> inkStyle;
    bool operator==(const StampInputs&) const = default;
};

enum class StampContent { arcLabel, cjkSeal, centeredText, icon, nothing };

// What a paint of these inputs into a box of side `side` draws; tests read it
// beside the pixels.
struct StampPlan {
    StampContent content = StampContent::nothing;
    bool intaglio = false;
    double fontSize = 0;  // of the label or seal characters
    double squeeze = 1;   // horizontal scale of the label's font
    int speckles = 0;
    quint32 seed = 7;
    int sealColumns = 0;
    int sealRows = 0;
};

StampPlan planStamp(const StampInputs& in, double side);
void paintStamp(QPainter& p, const QSizeF& box, const StampInputs& in);
// The outline of a shape of radius r around c; "none" is the whole box.
QPainterPath stampFramePath(const std::optional<QString>& shape, QPointF c, double r, const QSizeF& box);
// Number of user-perceived characters.
int graphemeCount(const QString& text);
// Stable across runs and machines (FNV-1a over UTF-8).
quint32 stableTextHash(const QString& text);
