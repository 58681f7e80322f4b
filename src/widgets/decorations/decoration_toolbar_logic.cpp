#include "widgets/decorations/decoration_toolbar_logic.h"

#include <algorithm>

namespace decoration_color {

std::optional<QColor> colorFromHex(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    QString t = *text;
    if (const qsizetype hash = t.indexOf(QLatin1Char('#')); hash >= 0) t.remove(hash, 1);
    t = t.trimmed();
    if (t.size() != 6 && t.size() != 8) return std::nullopt;
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    QColor c = QColor::fromRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    c.setAlpha(t.size() == 8 ? int((v >> 24) & 0xFF) : 255);
    return c;
}

QString argbToHex(quint32 argb) {
    return QStringLiteral("#") + QString::number(argb & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

const QList<QColor>& palette() {
    static const QList<QColor> colours = [] {
        QList<QColor> out;
        for (const char* hex : {"#111111", "#424242", "#9E9E9E", "#EEEEEE", "#E53935", "#D81B60", "#FF5722", "#FF9800",
                                "#FFC107", "#FFEB3B", "#CDDC39", "#8BC34A", "#4CAF50", "#009688", "#00BCD4", "#03A9F4",
                                "#3478F6", "#1565C0", "#3F51B5", "#673AB7", "#8E24AA", "#E91E63", "#8D6E63", "#FFE0B2"}) {
            out << QColor(QString::fromLatin1(hex));
        }
        return out;
    }();
    return colours;
}

}  // namespace decoration_color

QString extrasKeyFor(DecorationColorPurpose purpose) {
    switch (purpose) {
    case DecorationColorPurpose::stickyBg:
        return QStringLiteral("bg_color");
    case DecorationColorPurpose::stickyText:
        return QStringLiteral("text_color");
    case DecorationColorPurpose::stickerTint:
        break;
    }
    return QStringLiteral("tint_color");
}

namespace tessik::detail_decoration_toolbar_logic {

// Into [8, max(8, upper)].
double clamp8(double v, double upper) { return std::clamp(v, 8.0, std::max(8.0, upper)); }

}  // namespace tessik::detail_decoration_toolbar_logic

QPointF decorationToolbarBarPos(const QRectF& r, QSizeF bounds) {
    using tessik::detail_decoration_toolbar_logic::clamp8;
    const double top = r.top() >= 94 ? r.top() - 86 : r.bottom() + 14;
    return QPointF(clamp8(r.center().x() - 180, bounds.width() - 368), clamp8(top, bounds.height() - 8));
}

QPointF decorationToolbarPanelPos(const QRectF& r, QSizeF bounds, QSizeF panel) {
    using tessik::detail_decoration_toolbar_logic::clamp8;
    const double w = panel.width();
    const double h = panel.height();
    const double right = bounds.width() - r.right() - 8;
    const double left = r.left() - 8;
    const double besideTop = clamp8(r.center().y() - h / 2, bounds.height() - h - 8);
    if (right >= w + 10 && right >= left) return QPointF(r.right() + 10, besideTop);
    if (left >= w + 10) return QPointF(r.left() - 10 - w, besideTop);
    const QPointF bar = decorationToolbarBarPos(r, bounds);
    const double x = clamp8(bar.x() + 180 - w / 2, bounds.width() - w - 8);
    const double below = bar.y() + 52;
    const double above = bar.y() - 4 - h;
    double y;
    if (r.top() >= 94) y = above < 8 ? below : above;
    else y = below + h <= bounds.height() - 8 ? below : above;
    return QPointF(x, clamp8(y, bounds.height() - h - 8));
}

DecorationToolbarButtons decorationToolbarButtonsFor(const Decoration& d) {
    DecorationToolbarButtons b;
    const std::optional<QString> render = d.extraText("render");
    b.isStamp = render == u"stamp";
    b.isUserSticker = d.kind == DecorationKind::sticker && d.resourceId.startsWith(QLatin1String("user-"));
    b.canEdit = d.kind == DecorationKind::stickyNote || b.isStamp || b.isUserSticker;
    b.showColorButton = !b.isUserSticker;
    b.colorButtonIsFilter = render == u"asset" || d.resourceId.startsWith(QLatin1String("user-"));
    b.isAnchored = d.anchor.rel != AnchorRelation::free;
    b.colorPurpose = d.kind == DecorationKind::stickyNote ? DecorationColorPurpose::stickyBg : DecorationColorPurpose::stickerTint;
    return b;
}

QColor stickyNoteBackground(const Decoration& d) {
    return decoration_color::colorFromHex(d.extraText("bg_color")).value_or(QColor(0xFF, 0xEB, 0x3B));
}

QColor stickyNoteTextColor(const Decoration& d) {
    return decoration_color::colorFromHex(d.extraText("text_color")).value_or(QColor(0x21, 0x21, 0x21));
}

PhotoEditResult photoEditResult(const Decoration& d, const PhotoEdit& edit) {
    PhotoEditResult out;
    out.extras = d.extras && d.extras->is_object() ? *d.extras : Json::object();
    const bool wasPolaroid = d.extraText("render") == u"polaroid";
    if (edit.caption) out.extras["text"] = json::toStd(*edit.caption);
    if (edit.frameOn) {
        if (*edit.frameOn) out.extras["render"] = "polaroid";
        else out.extras.erase("render");
    }
    if (edit.filter) out.extras = withPhotoFilter(out.extras, *edit.filter);
    if (edit.frameOn && *edit.frameOn != wasPolaroid) {
        DecorationTransform t = d.transform;
        t.scale = std::clamp(t.scale * (wasPolaroid ? 96.0 : 36.0) / (*edit.frameOn ? 96.0 : 36.0), 0.1, 5.0);
        out.transform = t;
    }
    return out;
}
