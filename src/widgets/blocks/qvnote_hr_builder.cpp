#include "widgets/blocks/qvnote_hr_builder.h"

#include "core/blocks/block_kinds.h"
#include "core/doc_editor/edit_requests.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace blocks {

namespace detail_qvnote_hr_builder {
constexpr qreal kBand = 24;
constexpr qreal kIcon = 14;
constexpr qreal kIconPad = 4;
}  // namespace detail_qvnote_hr_builder

bool HrViewModel::equals(const docedit::ViewModel& o) const {
    auto h = dynamic_cast<const HrViewModel*>(&o);
    return h && nodeId == h->nodeId && paperColorHex == h->paperColorHex && fontColorHex == h->fontColorHex &&
           textLength == h->textLength;
}

HrColors hrColors(const QString& fontColorHex, const QColor& fallback) {
    QColor c = fallback;
    QString t = fontColorHex.trimmed();
    if (!t.isEmpty()) {
        if (t.startsWith(u'#')) t.remove(0, 1);
        if (t.size() == 6) t.prepend(QStringLiteral("FF"));
        bool ok = false;
        const quint32 v = t.size() == 8 ? t.toUInt(&ok, 16) : 0;
        if (ok) c = QColor::fromRgba(v);
    }
    return {c, QVwithOpacity(c, QVrelativeLuminance(c) >= 0.35 ? 0.3 : 0.55)};
}

qreal hrVerticalPadding(const std::optional<EditorTypography>& t) {
    if (!t) return 10;
    const qreal k = t->lined ? 1 : 2;
    return std::max<qreal>(0, (k * t->ruleUnitPx - detail_qvnote_hr_builder::kBand) / 2);
}

docedit::ViewModelPtr QVHrComponentBuilder::createViewModel(const docedit::Document&, int,
                                                            const docedit::NodePtr& node) const {
    if (!isRuleParagraph(*node)) return nullptr;
    auto vm = std::make_shared<HrViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->paperColorHex = host_->paperColorHex;
    vm->fontColorHex = host_->fontColorHex;
    const int len = docedit::asText(node)->text().length();
    vm->textLength = len == 0 ? 1 : len;
    return vm;
}

std::unique_ptr<docedit::Component> QVHrComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                          const docedit::ViewModel& vm) const {
    auto hr = dynamic_cast<const HrViewModel*>(&vm);
    if (!hr) return nullptr;
    return std::make_unique<HrComponent>(*hr, host_, ctx.view);
}

bool deleteHrNodeById(docedit::Editor& editor, const QString& nodeId) {
    const docedit::Document& doc = editor.document();
    const int index = doc.indexOf(nodeId);
    if (index < 0) return false;
    docedit::RequestBatch batch;
    std::optional<docedit::DocumentPosition> caret;
    if (const docedit::NodePtr next = doc.nodeAt(index + 1)) {
        caret = docedit::DocumentPosition{next->id(), next->beginningPosition()};
    } else if (const docedit::NodePtr previous = doc.nodeAt(index - 1)) {
        caret = docedit::DocumentPosition{previous->id(), previous->endPosition()};
    } else {
        auto empty = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText());
        batch << docedit::request<docedit::InsertNodeAfterRequest>(nodeId, empty);
        caret = docedit::DocumentPosition{empty->id(), empty->beginningPosition()};
    }
    batch << docedit::request<docedit::ChangeSelectionRequest>(docedit::DocumentSelection::collapsed(*caret),
                                                               docedit::reason::kUserInteraction);
    batch << docedit::request<docedit::DeleteNodeRequest>(nodeId);
    editor.execute(batch);
    return true;
}

HrComponent::HrComponent(const HrViewModel& vm, BlockHostPtr host, QQuickItem* view)
    : vm_(vm), host_(std::move(host)), view_(view) {}

qreal HrComponent::layout(qreal width) {
    width_ = width;
    padding_ = hrVerticalPadding(host_->typographyNow());
    height_ = padding_ * 2 + std::max(detail_qvnote_hr_builder::kBand, vm_.thickness);
    return height_;
}

QRectF HrComponent::deleteButtonRect() const {
    using namespace detail_qvnote_hr_builder;
    const qreal size = kIcon + 2 * kIconPad;
    return QRectF(width_ - size, padding_, size, size);
}

void HrComponent::paint(QPainter* painter, const docedit::PaintContext& ctx) const {
    using namespace detail_qvnote_hr_builder;
    selected_ = ctx.selection.has_value() || ctx.caret.has_value();
    tint_.set(selected_);
    button_.set(hovered_ || selected_);
    const HrColors colors = hrColors(vm_.fontColorHex, blockInkColor(*host_));
    const QRectF band(0, padding_, width_, std::max(kBand, vm_.thickness));
    painter->save();
    if (const qreal t = tint_.value(view_); t > 0) painter->fillRect(band, QVwithOpacity(colors.base, 0.18 * t));
    painter->fillRect(QRectF(0, band.center().y() - vm_.thickness / 2, width_, vm_.thickness), colors.line);
    if (const qreal b = button_.value(view_); b > 0) {
        const QRectF r = deleteButtonRect().adjusted(kIconPad, kIconPad, -kIconPad, -kIconPad);
        QPen pen(QVwithOpacity(colors.base, 0.8 * b), 1.6, Qt::SolidLine, Qt::RoundCap);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(pen);
        const qreal in = 3.5;
        painter->drawLine(r.topLeft() + QPointF(in, in), r.bottomRight() - QPointF(in, in));
        painter->drawLine(r.topRight() + QPointF(-in, in), r.bottomLeft() + QPointF(in, -in));
    }
    if (ctx.caret && ctx.paintCaret) {
        QRectF r = rectForPosition(*ctx.caret);
        r.setWidth(2);
        painter->fillRect(r, ctx.stylesheet ? ctx.stylesheet->caretColor : QColor(Qt::black));
    }
    painter->restore();
}

int HrComponent::offsetFor(const docedit::NodePosition& p) const {
    if (!p.isText()) return 0;
    return std::clamp(p.offset, 0, vm_.textLength);
}

QRectF HrComponent::rectForPosition(const docedit::NodePosition& p) const {
    return QRectF(offsetFor(p) > 0 ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition HrComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(p.x() < width_ / 2 ? 0 : vm_.textLength);
}

QList<QRectF> HrComponent::selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition HrComponent::positionEntering(qreal, bool) const {
    return docedit::NodePosition::text(vm_.textLength);
}

bool HrComponent::pointerEvent(const docedit::ComponentPointerEvent& e) {
    using Type = docedit::ComponentPointerEvent::Type;
    if (e.type == Type::Move || e.type == Type::Leave) {
        const bool over = e.type == Type::Move;
        if (over == hovered_) return false;
        hovered_ = over;
        button_.set(hovered_ || selected_);
        return true;
    }
    // An invisible button takes nothing: the press only places the caret.
    if (e.type == Type::Press && deleteButtonVisible() && deleteButtonRect().contains(e.pos)) {
        if (host_->deleteHrNode) host_->deleteHrNode(vm_.nodeId);
        return true;
    }
    return false;
}

Qt::CursorShape HrComponent::cursorAt(const QPointF& p) const {
    return deleteButtonVisible() && deleteButtonRect().contains(p) ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

}  // namespace blocks
