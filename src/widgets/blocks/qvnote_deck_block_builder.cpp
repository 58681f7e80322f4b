#include "widgets/blocks/qvnote_deck_block_builder.h"

#include "core/blocks/block_kinds.h"
#include "core/doc_codec/meta_values.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace blocks {

namespace detail_qvnote_deck_block_builder {
constexpr qreal kInset = 20;
constexpr qreal kPlay = 28;
constexpr qreal kChevron = 22;
constexpr qreal kRadius = 8;

bool chineseNow() { return interfaceIsChinese(); }
}  // namespace detail_qvnote_deck_block_builder

bool DeckCardViewModel::equals(const docedit::ViewModel& o) const {
    auto d = dynamic_cast<const DeckCardViewModel*>(&o);
    return d && nodeId == d->nodeId && slideCount == d->slideCount && paperColorHex == d->paperColorHex &&
           textLength == d->textLength;
}

int deckSlideCount(const QVariant& deckData) {
    // Held as the stored JSON, or as a map when built in place.
    const std::optional<Json> deck = doc_codec::metaObject(deckData);
    if (!deck) return 0;
    const auto slides = deck->find("slides");
    return slides != deck->end() && slides->is_array() ? int(slides->size()) : 0;
}

QString deckSlideCountText(int count, bool chinese) {
    if (chinese) return QStringLiteral("%1 张幻灯片").arg(count);
    return count == 1 ? QStringLiteral("1 slide") : QStringLiteral("%1 slides").arg(count);
}

QString deckCardSubtitle(int count, bool chinese) {
    return deckSlideCountText(count, chinese) + QStringLiteral(" · ") +
           (chinese ? QStringLiteral("打开演示") : QStringLiteral("Open presentation"));
}

DeckCardColors deckCardColors(const QString& paperColorHex) {
    const QColor card = QVcolorWithFallback(paperColorHex, Qt::white);
    return {card, QVgetHighContrastInkColor(card)};
}

docedit::ViewModelPtr QVDeckBlockBuilder::createViewModel(const docedit::Document&, int, const docedit::NodePtr& node) const {
    const auto* paragraph = dynamic_cast<const docedit::ParagraphNode*>(node.get());
    if (!paragraph || qvBlockTypeOf(*node) != QLatin1String("deck")) return nullptr;
    auto vm = std::make_shared<DeckCardViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->slideCount = deckSlideCount(node->meta(QStringLiteral("deckData")));
    vm->paperColorHex = host_->paperColorHex;
    const int len = paragraph->text().length();
    vm->textLength = len == 0 ? 1 : len;
    return vm;
}

std::unique_ptr<docedit::Component> QVDeckBlockBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                        const docedit::ViewModel& vm) const {
    auto deck = dynamic_cast<const DeckCardViewModel*>(&vm);
    if (!deck) return nullptr;
    return std::make_unique<DeckCardComponent>(*deck, host_, ctx.view);
}

DeckCardComponent::DeckCardComponent(const DeckCardViewModel& vm, BlockHostPtr host, QQuickItem* view)
    : vm_(vm), host_(std::move(host)), view_(view) {}

qreal DeckCardComponent::layout(qreal width) {
    width_ = width;
    return height();
}

QString DeckCardComponent::titleText() const {
    return detail_qvnote_deck_block_builder::chineseNow() ? QStringLiteral("演示文稿") : QStringLiteral("Presentation");
}

QString DeckCardComponent::subtitleText() const {
    return deckCardSubtitle(vm_.slideCount, detail_qvnote_deck_block_builder::chineseNow());
}

void DeckCardComponent::paint(QPainter* painter, const docedit::PaintContext& ctx) const {
    using namespace detail_qvnote_deck_block_builder;
    const DeckCardColors colors = deckCardColors(vm_.paperColorHex);
    const QRectF card = cardRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter->fillPath(outline, colors.card);
    if (pressed_) painter->fillPath(outline, QVwithOpacity(colors.ink, 0.03));
    else if (hovered_) painter->fillPath(outline, QVwithOpacity(colors.ink, 0.04));
    painter->setPen(QPen(QVwithOpacity(colors.ink, 0.15), 1));
    painter->drawPath(outline);

    // The play icon: a triangle in a circle outline.
    const qreal cy = card.center().y();
    const QRectF play(kInset, cy - kPlay / 2, kPlay, kPlay);
    const QColor playInk = QVwithOpacity(colors.ink, 0.55);
    painter->setPen(QPen(playInk, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(play.adjusted(2, 2, -2, -2));
    QPainterPath triangle;
    const QPointF c = play.center();
    triangle.moveTo(c + QPointF(-3.5, -6));
    triangle.lineTo(c + QPointF(6.5, 0));
    triangle.lineTo(c + QPointF(-3.5, 6));
    triangle.closeSubpath();
    painter->fillPath(triangle, playInk);

    // The chevron at the far end.
    const QRectF chevron(card.right() - kInset - kChevron, cy - kChevron / 2, kChevron, kChevron);
    painter->setPen(QPen(QVwithOpacity(colors.ink, 0.45), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF m = chevron.center();
    painter->drawPolyline(QList<QPointF>{m + QPointF(-3, -6), m + QPointF(3, 0), m + QPointF(-3, 6)});

    // The title and the count, one line each, cut with an ellipsis.
    const qreal textLeft = play.right() + 16;
    const qreal textWidth = std::max<qreal>(0, chevron.left() - 12 - textLeft);
    QFont title(host_->fontFamily.isEmpty() ? painter->font().family() : host_->fontFamily);
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    QFont sub = title;
    sub.setPixelSize(13);
    sub.setWeight(QFont::Normal);
    const QFontMetricsF tm(title);
    const QFontMetricsF sm(sub);
    const qreal block = tm.height() + 2 + sm.height();
    const qreal top = cy - block / 2;
    painter->setFont(title);
    painter->setPen(QVwithOpacity(colors.ink, 0.85));
    painter->drawText(QPointF(textLeft, top + tm.ascent()), tm.elidedText(titleText(), Qt::ElideRight, textWidth));
    painter->setFont(sub);
    painter->setPen(QVwithOpacity(colors.ink, 0.55));
    painter->drawText(QPointF(textLeft, top + tm.height() + 2 + sm.ascent()), sm.elidedText(subtitleText(), Qt::ElideRight, textWidth));

    if (ctx.caret && ctx.paintCaret) {
        QRectF r = rectForPosition(*ctx.caret);
        r.setWidth(2);
        painter->fillRect(r, ctx.stylesheet ? ctx.stylesheet->caretColor : QColor(Qt::black));
    }
    painter->restore();
}

QRectF DeckCardComponent::rectForPosition(const docedit::NodePosition& p) const {
    const bool after = p.isText() && p.offset > 0;
    return QRectF(after ? width_ : 0, kGap, 1, kCardHeight);
}

docedit::NodePosition DeckCardComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(p.x() < width_ / 2 ? 0 : vm_.textLength);
}

QList<QRectF> DeckCardComponent::selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {cardRect()};
}

docedit::NodePosition DeckCardComponent::positionEntering(qreal, bool) const {
    return docedit::NodePosition::text(vm_.textLength);
}

bool DeckCardComponent::pointerEvent(const docedit::ComponentPointerEvent& e) {
    using Type = docedit::ComponentPointerEvent::Type;
    const bool inside = cardRect().contains(e.pos);
    if (e.type == Type::Move || e.type == Type::Leave) {
        const bool over = e.type == Type::Move && inside;
        if (over == hovered_) return false;
        hovered_ = over;
        return true;
    }
    if (e.button != Qt::LeftButton) return false;
    // The whole card is the button: the paragraph under it takes no click.
    if (e.type == Type::Press) {
        if (!inside) return false;
        pressed_ = true;
        return true;
    }
    const bool clicked = std::exchange(pressed_, false) && inside;
    if (clicked && host_->openDeck) host_->openDeck();
    return clicked;
}

QVariantList DeckCardComponent::itemMapControls() const {
    const QRectF r = cardRect();
    return {QVariantMap{{QStringLiteral("name"), QStringLiteral("deckCard")},
                        {QStringLiteral("x"), r.x()},
                        {QStringLiteral("y"), r.y()},
                        {QStringLiteral("width"), r.width()},
                        {QStringLiteral("height"), r.height()},
                        {QStringLiteral("text"), subtitleText()}}};
}

Qt::CursorShape DeckCardComponent::cursorAt(const QPointF& p) const {
    return cardRect().contains(p) ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

}  // namespace blocks
