#include "widgets/decorations/decoration_preview_item.h"

#include "core/decoration/sticker_pack_registry.h"
#include "widgets/decorations/decoration_visuals.h"
#include "widgets/decorations/user_sticker_images.h"

#include <QtGui/QPainter>

DecorationPreviewItem::DecorationPreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // A user sticker's picture arrives after the first paint.
    connect(&UserStickerImages::instance(), &UserStickerImages::changed, this, [this] {
        if (resourceId_.startsWith(QLatin1String("user-"))) update();
    });
}

void DecorationPreviewItem::setResourceId(const QString& id) {
    if (id == resourceId_) return;
    resourceId_ = id;
    update();
    emit resourceIdChanged();
}

void DecorationPreviewItem::setPaperColorHex(const QString& hex) {
    if (hex == paper_) return;
    paper_ = hex;
    update();
    emit resourceIdChanged();
}

void DecorationPreviewItem::paint(QPainter* painter) {
    if (resourceId_.isEmpty()) return;
    Decoration d;
    d.id = QStringLiteral("preview");
    d.resourceId = resourceId_;
    d.kind = resourceId_.startsWith(QLatin1String("sticky-note-")) ? DecorationKind::stickyNote : DecorationKind::sticker;
    if (std::optional<StickerSpec> def = StickerPackRegistry::instance().findSpecByResourceId(resourceId_)) d.extras = def->extras;
    const QSizeF base = decorationBaseSizeForExport(d);
    // Fitted into the tile, never larger than the note would show it.
    const double s = std::min({1.0, width() / base.width(), height() / base.height()});
    const DecorationVisual v = buildDecorationVisualForExport(d, paper_, s);
    painter->save();
    painter->translate((width() - v.size().width()) / 2, (height() - v.size().height()) / 2);
    v.paint(*painter);
    painter->restore();
}
