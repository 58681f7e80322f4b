#include "widgets/blocks/qvnote_asset_block_builder.h"

#include "core/links/link_opening.h"
#include "platform/url_launcher.h"
#include "utils/platform_utils.h"
#include "utils/color_utils.h"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>
#include <exception>

namespace blocks {

namespace detail_qvnote_asset_block_builder {

constexpr qreal kIcon = 18;
constexpr qreal kIconPad = 6;
constexpr qreal kIconBox = kIcon + 2 * kIconPad;
constexpr char16_t kOpenGlyph = 0xe89e;  // open_in_new

QFont iconFont() {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(int(kIcon));
    return f;
}

QFont sizeFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
}

std::optional<QString> nonEmptyText(const QVariant& v) {
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty()) return std::nullopt;
    return v.toString();
}

}  // namespace detail_qvnote_asset_block_builder

bool AssetBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto a = dynamic_cast<const AssetBlockViewModel*>(&o);
    return a && TextViewModel::equals(o) && metadata == a->metadata;
}

bool ImageCaptionViewModel::equals(const docedit::ViewModel& o) const {
    return dynamic_cast<const ImageCaptionViewModel*>(&o) && TextViewModel::equals(o);
}

AssetInfo assetInfoOf(const QVariantMap& meta, const QString& plainText) {
    using namespace detail_qvnote_asset_block_builder;
    AssetInfo info;
    info.resourceId = nonEmptyText(meta.value(QStringLiteral("resource_id")));
    info.displayName = nonEmptyText(meta.value(QStringLiteral("display_name")))
                           .value_or(plainText == kZeroWidthSpace ? QString() : plainText);
    const QVariant mime = meta.value(QStringLiteral("mime"));
    if (mime.typeId() == QMetaType::QString && !mime.toString().trimmed().isEmpty()) info.mime = mime.toString().trimmed();
    info.size = assetSizeOf(meta);
    return info;
}

char16_t assetIconGlyph(AssetIcon icon) {
    switch (icon) {
    case AssetIcon::pdf: return 0xe415;      // picture_as_pdf
    case AssetIcon::archive: return 0xe149;  // archive
    case AssetIcon::audio: return 0xe3a1;    // audiotrack
    case AssetIcon::movie: return 0xe02c;    // movie
    case AssetIcon::attachment: break;
    }
    return 0xe226;  // attach_file
}

bool openExternalUrl(const QString& text, const std::function<void(const QString&)>& openAttachment) {
    // Vault resources go to the pane; web addresses only through the safe
    // launcher; local files need a confirmation this path cannot ask for.
    const links::LinkTarget target = links::classifyLinkTarget(text);
    if (target.kind == links::LinkTargetKind::attachment) {
        try {
            if (openAttachment) openAttachment(text.trimmed());
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Asset] onOpenAttachment failed:" << e.what();
        }
        return true;
    }
    if (target.kind == links::LinkTargetKind::web) return safeLaunchUrl(target.value);
    qDebug().noquote() << "[Link] not opened:" << text.left(80);
    return false;
}

// ---- Attachment ---------------------------------------------------------------------

AssetSurface::AssetSurface(std::unique_ptr<docedit::Component> text, AssetInfo info, BlockHostPtr host)
    : FramedComponent(std::move(text), {}), info_(std::move(info)), host_(std::move(host)) {
    // On lined paper the row grows to whole rules: the name stays level with the icons.
    setCentreInner(true);
}

qreal AssetSurface::margin() const {
    const auto t = host_->typographyNow();
    if (!t) return 2;
    return t->lined ? 0 : t->ruleUnitPx / 2;
}

qreal AssetSurface::layout(qreal width) {
    using namespace detail_qvnote_asset_block_builder;
    qreal right = 8;
    if (const auto size = sizeText()) right += QFontMetricsF(sizeFont()).horizontalAdvance(*size) + 8;
    if (hasAction()) right += kIconBox;
    const qreal m = margin();
    setInsets(QMarginsF(kIconBox + 8, m + 5, right, m + 5));
    return FramedComponent::layout(width);
}

qreal AssetSurface::adjustHeight(qreal h) const {
    const auto t = host_->typographyNow();
    return t ? snapBlockToRuleUnit(h, *t) : h;
}

QRectF AssetSurface::fileIconRect() const {
    using namespace detail_qvnote_asset_block_builder;
    return QRectF(2, (height_ - kIconBox) / 2, kIconBox, kIconBox);
}

QRectF AssetSurface::openIconRect() const {
    using namespace detail_qvnote_asset_block_builder;
    if (!hasAction()) return {};
    return QRectF(width_ - kIconBox - 2, (height_ - kIconBox) / 2, kIconBox, kIconBox);
}

void AssetSurface::paintBehind(QPainter* painter, const docedit::PaintContext&) const {
    using namespace detail_qvnote_asset_block_builder;
    const QColor c = blockInkColor(*host_);
    const qreal m = margin();
    const QRectF frame = QRectF(0, m, width_, height_ - 2 * m).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto t = host_->typographyNow();
    painter->setPen(Qt::NoPen);
    if (t) {
        painter->setBrush(t->paperColor);
        painter->drawRoundedRect(frame, 12, 12);
    }
    painter->setPen(QPen(QVwithOpacity(c, 0.16), 1));
    painter->setBrush(QVwithOpacity(c, 0.06));
    painter->drawRoundedRect(frame, 12, 12);
    const QColor muted = QVwithOpacity(c, 0.72);
    painter->setPen(muted);
    painter->setFont(iconFont());
    painter->drawText(fileIconRect(), Qt::AlignCenter, QString(QChar(assetIconGlyph(assetIconFor(info_.displayName)))));
    qreal right = width_ - 8;
    if (hasAction()) {
        painter->drawText(openIconRect(), Qt::AlignCenter, QString(QChar(kOpenGlyph)));
        right = openIconRect().left();
    }
    if (const auto size = sizeText()) {
        painter->setFont(sizeFont());
        const qreal w = QFontMetricsF(sizeFont()).horizontalAdvance(*size);
        painter->drawText(QRectF(right - w - 4, 0, w + 2, height_), Qt::AlignVCenter | Qt::AlignRight, *size);
    }
    painter->restore();
}

int AssetSurface::iconAt(const QPointF& p) const {
    if (!hasAction()) return 0;
    if (fileIconRect().contains(p)) return 1;
    if (openIconRect().contains(p)) return 2;
    return 0;
}

void AssetSurface::open() const {
    if (!info_.resourceId || !host_->openAsset) return;
    // Right after the event, as a tap does; a failing opener is only logged.
    auto host = host_;
    const AssetInfo info = info_;
    QTimer::singleShot(0, [host, info] {
        try {
            host->openAsset(*info.resourceId, info.displayName, info.mime);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Asset] open failed:" << e.what();
        }
    });
}

bool AssetSurface::pointerEvent(const docedit::ComponentPointerEvent& e) {
    using Type = docedit::ComponentPointerEvent::Type;
    const int icon = iconAt(e.pos);
    switch (e.type) {
    case Type::Press:
        pressedIcon_ = icon;
        if (icon) return true;
        break;
    case Type::Release: {
        // Opens only when the press and the release are both over an icon.
        const bool fire = pressedIcon_ != 0 && icon == pressedIcon_;
        pressedIcon_ = 0;
        if (fire) open();
        return fire;
    }
    case Type::Leave: pressedIcon_ = 0; break;
    case Type::Move: break;
    }
    return FramedComponent::pointerEvent(e);
}

Qt::CursorShape AssetSurface::cursorAt(const QPointF& p) const {
    return iconAt(p) ? Qt::PointingHandCursor : FramedComponent::cursorAt(p);
}

docedit::ViewModelPtr QVAssetBlockComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                    const docedit::NodePtr& node) const {
    auto p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || blockTypeIdOf(*node) != QLatin1String("asset_block")) return nullptr;
    auto vm = std::make_shared<AssetBlockViewModel>();
    vm->nodeId = p->id();
    vm->node = node;
    vm->text = p->text();
    vm->metadata = node->metadata();
    return vm;
}

std::unique_ptr<docedit::Component> QVAssetBlockComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                                  const docedit::ViewModel& vm) const {
    auto asset = dynamic_cast<const AssetBlockViewModel*>(&vm);
    if (!asset) return nullptr;
    docedit::TextViewModel inner;
    inner.nodeId = asset->nodeId;
    inner.node = asset->node;
    inner.text = asset->text;
    inner.style = asset->style;
    inner.style.padding = QMarginsF(0, 0, 0, 0);
    return std::make_unique<AssetSurface>(std::make_unique<docedit::TextComponent>(inner, ctx.stylesheet),
                                          assetInfoOf(asset->metadata, asset->text.text()), host_);
}

// ---- Caption ------------------------------------------------------------------------

ImageCaptionSurface::ImageCaptionSurface(std::unique_ptr<docedit::Component> text)
    : FramedComponent(std::move(text), QMarginsF(16, 2, 16, 8)) {}

docedit::BlockStyle imageCaptionStyle(const docedit::BlockStyle& from, const BlockBuilderHost& host) {
    docedit::BlockStyle st = from;
    const QColor paper = host.paperColorHex.isEmpty() ? QColor(Qt::white) : QVcolorFromHex(host.paperColorHex);
    st.color = QVwithOpacity(QVgetHighContrastInkColor(paper), 0.65);
    QFont font = st.font;
    font.setPixelSize(std::max(1, int(std::lround(host.baseFontSize * 0.85))));
    font.setItalic(true);
    if (!host.fontFamily.isEmpty()) font.setFamilies({host.fontFamily});
    st.font = font;
    st.padding = QMarginsF(0, 0, 0, 0);
    return st;
}

docedit::ViewModelPtr QVImageCaptionComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                      const docedit::NodePtr& node) const {
    auto p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || qvBlockTypeOf(*node) != QLatin1String("image_caption")) return nullptr;
    auto vm = std::make_shared<ImageCaptionViewModel>();
    vm->nodeId = p->id();
    vm->node = node;
    vm->text = p->text();
    return vm;
}

std::unique_ptr<docedit::Component> QVImageCaptionComponentBuilder::createComponent(
    const docedit::ComponentContext& ctx, const docedit::ViewModel& vm) const {
    auto caption = dynamic_cast<const ImageCaptionViewModel*>(&vm);
    if (!caption) return nullptr;
    docedit::TextViewModel inner;
    inner.nodeId = caption->nodeId;
    inner.node = caption->node;
    inner.text = caption->text;
    inner.style = imageCaptionStyle(caption->style, *host_);
    return std::make_unique<ImageCaptionSurface>(std::make_unique<docedit::TextComponent>(inner, ctx.stylesheet));
}

}  // namespace blocks
