#include "widgets/rich_doc_editor/framework/components.h"

#include "widgets/common/band_fill.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>

#include <algorithm>

namespace docedit {

QQmlEngine* ComponentContext::qmlEngine() const {
    for (QQuickItem* at = view; at; at = at->parentItem()) {
        if (QQmlEngine* engine = ::qmlEngine(at)) return engine;
    }
    if (view && view->window()) return ::qmlEngine(view->window()->contentItem());
    return nullptr;
}

bool ViewModel::equals(const ViewModel& o) const {
    return typeid(*this) == typeid(o) && nodeId == o.nodeId && node == o.node && style == o.style;
}

bool TextViewModel::equals(const ViewModel& o) const {
    auto t = dynamic_cast<const TextViewModel*>(&o);
    return t && ViewModel::equals(o) && marker == t->marker && checkbox == t->checkbox && checked == t->checked &&
           indent == t->indent && firstLineIndent == t->firstLineIndent;
}

bool BlockViewModel::equals(const ViewModel& o) const {
    auto b = dynamic_cast<const BlockViewModel*>(&o);
    return b && ViewModel::equals(o) && label == b->label && height == b->height && rule == b->rule;
}

// ---- TextComponent -------------------------------------------------------

TextComponent::TextComponent(const TextViewModel& vm, const Stylesheet& stylesheet)
    : vm_(vm), stylesheet_(stylesheet) {
    const QString& s = vm_.text.text();
    const int n = int(s.size());
    QTextCharFormat base;
    base.setFont(vm_.style.font);
    base.setForeground(vm_.style.color);

    QString laid;
    laid.reserve(n);
    docToLayout_.resize(n + 1);
    QList<QTextLayout::FormatRange> formats;
    const auto runs = vm_.text.runs();
    for (const auto& run : runs) {
        QTextCharFormat f = stylesheet_.inlineStyler ? stylesheet_.inlineStyler(run.attributions, base) : base;
        const bool hidden = f.property(kHiddenRunProperty).toBool();
        const int runStart = int(laid.size());
        for (int i = run.start; i < run.end; ++i) {
            docToLayout_[i] = int(laid.size());
            if (hidden) continue;
            if (run.placeholder) {
                // A no-break space stretched to the placeholder's width keeps its room in the line.
                QSizeF size = stylesheet_.placeholders.size ? stylesheet_.placeholders.size(*run.placeholder, f)
                                                            : QSizeF(12, 12);
                QTextCharFormat pf = f;
                QFontMetricsF fm(f.font());
                pf.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                pf.setFontLetterSpacing(std::max<qreal>(0, size.width() - fm.horizontalAdvance(QChar(0xA0))));
                placeholders_.append({int(laid.size()), run.placeholder, f, size});
                formats.append({int(laid.size()), 1, pf});
                laid.append(QChar(0xA0));
                continue;
            }
            // QTextLayout breaks lines only at a line separator; code keeps its "\n".
            laid.append(s.at(i) == u'\n' ? QChar(QChar::LineSeparator) : s.at(i));
        }
        if (!run.placeholder && !hidden && laid.size() > runStart)
            formats.append({runStart, int(laid.size()) - runStart, f});
    }
    docToLayout_[n] = int(laid.size());
    layoutToDoc_.resize(laid.size() + 1);
    for (int i = n - 1; i >= 0; --i) layoutToDoc_[docToLayout_[i]] = i;
    layoutToDoc_[laid.size()] = n;
    // Layout positions right after a hidden run map to the first visible character behind it.
    for (int i = 0; i < n; ++i) {
        if (i + 1 <= n && docToLayout_[i] == docToLayout_[i + 1]) continue;
        layoutToDoc_[docToLayout_[i]] = i;
    }

    layout_.setText(laid);
    layout_.setFont(vm_.style.font);
    layout_.setFormats(formats);
    layout_.setCacheEnabled(true);
}

int TextComponent::toLayout(int docOffset) const {
    return docToLayout_[std::clamp(docOffset, 0, int(docToLayout_.size()) - 1)];
}

int TextComponent::toDoc(int layoutOffset) const {
    return layoutToDoc_[std::clamp(layoutOffset, 0, int(layoutToDoc_.size()) - 1)];
}

qreal TextComponent::layout(qreal width) {
    const auto& st = vm_.style;
    width_ = width;
    const bool hasMarker = !vm_.marker.isEmpty() || vm_.checkbox;
    gutter_ = vm_.indent * st.indentWidth + (hasMarker ? st.indentWidth : 0);
    qreal textWidth = width - st.padding.left() - st.padding.right() - gutter_;
    if (st.maxWidth > 0) textWidth = std::min(textWidth, st.maxWidth);
    textWidth = std::max<qreal>(textWidth, 20);
    QTextOption opt(st.alignment);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(opt);
    // A line is as high as the largest line spacing its runs' fonts ask for,
    // times the block's factor. Glyphs drawn from a fallback font (Chinese in
    // a Latin face) would make QTextLine taller: lined paper would drift.
    struct RunMetrics {
        int start, end;
        QFontMetricsF metrics;
    };
    QList<RunMetrics> runs;
    for (const QTextLayout::FormatRange& fr : layout_.formats())
        runs.append({fr.start, fr.start + fr.length, QFontMetricsF(fr.format.font().resolve(st.font))});
    const QFontMetricsF blockMetrics(st.font);
    qsizetype firstRun = 0;
    layout_.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) break;
        const qreal indent = layout_.lineCount() == 1 ? std::min(vm_.firstLineIndent, textWidth - 1) : 0;
        line.setLineWidth(textWidth - indent);
        const int from = line.textStart();
        const int to = from + std::max(1, line.textLength());
        // Runs are in text order and so are lines: skip those already passed.
        while (firstRun < runs.size() && runs[firstRun].end <= from) ++firstRun;
        const QFontMetricsF* tallest = nullptr;
        for (qsizetype i = firstRun; i < runs.size() && runs[i].start < to; ++i) {
            if (runs[i].end <= from) continue;
            if (!tallest || runs[i].metrics.lineSpacing() > tallest->lineSpacing()) tallest = &runs[i].metrics;
        }
        if (!tallest) tallest = &blockMetrics;
        const qreal step = tallest->lineSpacing() * st.lineHeight;
        // The baseline where that font's glyphs, centred in the step, put it.
        const qreal baseline = (step - tallest->ascent() - tallest->descent()) / 2 + tallest->ascent();
        line.setPosition(QPointF(indent, y + baseline - line.ascent()));
        y += step;
    }
    layout_.endLayout();
    origin_ = QPointF(st.padding.left() + gutter_, st.padding.top());
    height_ = st.padding.top() + y + st.padding.bottom();
    return height_;
}

int TextComponent::lineIndexAt(int layoutPos) const {
    const int count = layout_.lineCount();
    for (int i = 0; i < count; ++i) {
        const QTextLine l = layout_.lineAt(i);
        if (layoutPos < l.textStart() + l.textLength() || i == count - 1) return i;
    }
    return 0;
}

void TextComponent::paint(QPainter* painter, const PaintContext& ctx) const {
    if (vm_.style.backgroundColor.alpha() > 0) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(vm_.style.backgroundColor);
        painter->drawRoundedRect(QRectF(0, 0, width_, height_), vm_.style.borderRadius, vm_.style.borderRadius);
        painter->restore();
    }
    if (ctx.selection) {
        const QColor c = ctx.stylesheet ? ctx.stylesheet->selectionColor : QColor(0, 0, 0, 77);
        for (const auto& r : selectionRects(ctx.selection->first, ctx.selection->second)) band_fill::fillRect(painter, r, c);
    }
    if (!vm_.marker.isEmpty() || vm_.checkbox) {
        const QTextLine first = layout_.lineAt(0);
        const QRectF markerBox(vm_.indent * vm_.style.indentWidth + vm_.style.padding.left(),
                               origin_.y() + first.y(), vm_.style.indentWidth, first.height());
        painter->save();
        painter->setPen(vm_.style.color);
        painter->setFont(vm_.style.font);
        if (vm_.checkbox) {
            const qreal s = std::min<qreal>(14, first.height() - 4);
            QRectF box(markerBox.left() + 2, markerBox.center().y() - s / 2, s, s);
            painter->drawRect(box);
            if (vm_.checked) painter->drawText(box, Qt::AlignCenter, QStringLiteral("✓"));
        } else {
            painter->drawText(markerBox, Qt::AlignLeft | Qt::AlignVCenter, vm_.marker);
        }
        painter->restore();
    }
    layout_.draw(painter, origin_);
    for (const auto& slot : placeholders_) {
        if (!stylesheet_.placeholders.paint) continue;
        const QTextLine line = layout_.lineAt(lineIndexAt(slot.layoutPos));
        const qreal x = line.cursorToX(slot.layoutPos);
        const QRectF r(origin_.x() + x, origin_.y() + line.y() + (line.height() - slot.size.height()) / 2,
                       slot.size.width(), slot.size.height());
        stylesheet_.placeholders.paint(painter, r, *slot.placeholder, slot.format);
    }
    if (ctx.composing) {
        const auto a = NodePosition::text(ctx.composing->first);
        const auto b = NodePosition::text(ctx.composing->second);
        painter->save();
        QPen pen(vm_.style.color);
        pen.setWidthF(1.5);
        painter->setPen(pen);
        for (const auto& r : selectionRects(a, b)) painter->drawLine(r.bottomLeft() - QPointF(0, 1), r.bottomRight() - QPointF(0, 1));
        painter->restore();
    }
    if (ctx.caret && ctx.paintCaret) {
        QRectF r = rectForPosition(*ctx.caret);
        r.setWidth(2);
        band_fill::fillRect(painter, r, ctx.stylesheet ? ctx.stylesheet->caretColor : QColor(Qt::black));
    }
}

QRectF TextComponent::rectForPosition(const NodePosition& p) const {
    if (layout_.lineCount() == 0) return QRectF(origin_, QSizeF(1, 16));
    const int lpos = p.isText() ? toLayout(p.offset) : (p.edge == BlockEdge::Upstream ? 0 : int(layout_.text().size()));
    int li = lineIndexAt(lpos);
    // At a wrap the same offset ends one line and starts the next; upstream affinity keeps it on the first.
    if (p.isText() && p.affinity == TextAffinity::Upstream && li > 0 && layout_.lineAt(li).textStart() == lpos) --li;
    const QTextLine line = layout_.lineAt(li);
    const qreal x = line.cursorToX(lpos);
    return QRectF(origin_.x() + x, origin_.y() + line.y(), 1, line.height());
}

NodePosition TextComponent::positionAt(const QPointF& p) const {
    if (layout_.lineCount() == 0) return NodePosition::text(0);
    const QPointF local = p - origin_;
    int li = layout_.lineCount() - 1;
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine l = layout_.lineAt(i);
        if (local.y() < l.y() + l.height()) {
            li = i;
            break;
        }
    }
    const QTextLine line = layout_.lineAt(li);
    int lpos = line.xToCursor(local.x());
    const bool endOfWrappedLine = li + 1 < layout_.lineCount() && lpos == line.textStart() + line.textLength();
    return NodePosition::text(toDoc(lpos), endOfWrappedLine ? TextAffinity::Upstream : TextAffinity::Downstream);
}

QList<QRectF> TextComponent::selectionRects(const NodePosition& from, const NodePosition& to) const {
    QList<QRectF> out;
    const int total = int(layout_.text().size());
    const int a = from.isText() ? toLayout(from.offset) : (from.edge == BlockEdge::Upstream ? 0 : total);
    const int b = to.isText() ? toLayout(to.offset) : (to.edge == BlockEdge::Upstream ? 0 : total);
    if (b <= a) {
        if (total == 0 && !(from == to)) out.append(QRectF(origin_, QSizeF(8, height_ - origin_.y())));
        return out;
    }
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine l = layout_.lineAt(i);
        const int ls = l.textStart();
        const int le = ls + l.textLength();
        if (le <= a || ls >= b) continue;
        const qreal x1 = l.cursorToX(std::max(a, ls));
        const qreal x2 = l.cursorToX(std::min(b, le));
        out.append(QRectF(origin_.x() + std::min(x1, x2), origin_.y() + l.y(), std::max<qreal>(std::abs(x2 - x1), 4),
                          l.height()));
    }
    return out;
}

std::optional<NodePosition> TextComponent::positionAbove(const NodePosition& p, qreal x) const {
    const int li = lineIndexAt(p.isText() ? toLayout(p.offset) : 0);
    if (li == 0) return std::nullopt;
    return NodePosition::text(toDoc(layout_.lineAt(li - 1).xToCursor(x - origin_.x())));
}

std::optional<NodePosition> TextComponent::positionBelow(const NodePosition& p, qreal x) const {
    const int li = lineIndexAt(p.isText() ? toLayout(p.offset) : 0);
    if (li + 1 >= layout_.lineCount()) return std::nullopt;
    return NodePosition::text(toDoc(layout_.lineAt(li + 1).xToCursor(x - origin_.x())));
}

NodePosition TextComponent::positionEntering(qreal x, bool fromAbove) const {
    if (layout_.lineCount() == 0) return NodePosition::text(0);
    const QTextLine l = layout_.lineAt(fromAbove ? 0 : layout_.lineCount() - 1);
    return NodePosition::text(toDoc(l.xToCursor(x - origin_.x())));
}

std::optional<NodePosition> TextComponent::lineStart(const NodePosition& p) const {
    if (layout_.lineCount() == 0) return NodePosition::text(0);
    const QTextLine l = layout_.lineAt(lineIndexAt(p.isText() ? toLayout(p.offset) : 0));
    return NodePosition::text(toDoc(l.textStart()));
}

std::optional<NodePosition> TextComponent::lineEnd(const NodePosition& p) const {
    if (layout_.lineCount() == 0) return NodePosition::text(0);
    const int li = lineIndexAt(p.isText() ? toLayout(p.offset) : 0);
    const QTextLine l = layout_.lineAt(li);
    int end = l.textStart() + l.textLength();
    // A wrapped line ends before the space it broke at.
    if (li + 1 < layout_.lineCount() && end > l.textStart() && layout_.text().at(end - 1).isSpace()) --end;
    return NodePosition::text(toDoc(end), li + 1 < layout_.lineCount() ? TextAffinity::Upstream
                                                                      : TextAffinity::Downstream);
}

// ---- BlockComponent ------------------------------------------------------

qreal BlockComponent::layout(qreal width) {
    width_ = width;
    return height();
}

QRectF BlockComponent::box() const {
    const auto& pd = vm_.style.padding;
    return QRectF(pd.left(), pd.top(), std::max<qreal>(0, width_ - pd.left() - pd.right()), vm_.height);
}

void BlockComponent::paint(QPainter* painter, const PaintContext& ctx) const {
    const QRectF b = box();
    if (ctx.selection && ctx.selection->first != ctx.selection->second) {
        band_fill::fillRect(painter, b, ctx.stylesheet ? ctx.stylesheet->selectionColor : QColor(0, 0, 0, 77));
    }
    painter->save();
    const QColor ink(0, 0, 0, 90);
    painter->setPen(ink);
    if (vm_.rule) {
        painter->drawLine(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()));
    } else {
        band_fill::frameRect(painter, b, ink);
        painter->setFont(vm_.style.font);
        painter->drawText(b, Qt::AlignCenter, vm_.label);
    }
    painter->restore();
    if (ctx.caret && ctx.paintCaret) {
        QRectF r = rectForPosition(*ctx.caret);
        r.setWidth(2);
        band_fill::fillRect(painter, r, ctx.stylesheet ? ctx.stylesheet->caretColor : QColor(Qt::black));
    }
}

QRectF BlockComponent::rectForPosition(const NodePosition& p) const {
    const QRectF b = box();
    const bool down = !p.isText() ? p.edge == BlockEdge::Downstream : p.offset > 0;
    return QRectF(down ? b.right() : b.left(), b.top(), 1, b.height());
}

NodePosition BlockComponent::positionAt(const QPointF& p) const {
    return p.x() < box().center().x() ? NodePosition::upstream() : NodePosition::downstream();
}

QList<QRectF> BlockComponent::selectionRects(const NodePosition& from, const NodePosition& to) const {
    if (from == to) return {};
    return {box()};
}

NodePosition BlockComponent::positionEntering(qreal x, bool) const {
    return x < box().center().x() ? NodePosition::upstream() : NodePosition::downstream();
}

// ---- default builders ----------------------------------------------------

namespace {

template <class VM>
std::unique_ptr<Component> makeComponent(const ComponentContext& ctx, const ViewModel& vm);

template <>
std::unique_ptr<Component> makeComponent<TextViewModel>(const ComponentContext& ctx, const ViewModel& vm) {
    auto t = dynamic_cast<const TextViewModel*>(&vm);
    return t ? std::make_unique<TextComponent>(*t, ctx.stylesheet) : nullptr;
}

template <>
std::unique_ptr<Component> makeComponent<BlockViewModel>(const ComponentContext&, const ViewModel& vm) {
    auto b = dynamic_cast<const BlockViewModel*>(&vm);
    return b ? std::make_unique<BlockComponent>(*b) : nullptr;
}

// A builder made of two functions, for the framework's plain kinds.
template <class VM>
class SimpleBuilder : public ComponentBuilder {
public:
    using Make = std::function<std::shared_ptr<VM>(const Document&, int, const NodePtr&)>;
    explicit SimpleBuilder(Make make) : make_(std::move(make)) {}
    ViewModelPtr createViewModel(const Document& doc, int index, const NodePtr& node) const override {
        return make_(doc, index, node);
    }
    std::unique_ptr<Component> createComponent(const ComponentContext& ctx, const ViewModel& vm) const override {
        return makeComponent<VM>(ctx, vm);
    }

private:
    Make make_;
};

template <class N>
std::shared_ptr<TextViewModel> textModel(const NodePtr& node) {
    auto n = nodeAs<N>(node);
    if (!n) return nullptr;
    auto vm = std::make_shared<TextViewModel>();
    vm->nodeId = n->id();
    vm->node = node;
    vm->text = n->text();
    return vm;
}

int ordinalOf(const Document& doc, int index, const ListItemNode& item) {
    int n = 1;
    for (int i = index - 1; i >= 0; --i) {
        auto prev = nodeAs<ListItemNode>(doc.nodeAt(i));
        if (!prev || prev->indent() < item.indent()) break;
        if (prev->indent() > item.indent()) continue;
        if (prev->type() != ListItemType::Ordered) break;
        ++n;
    }
    return n;
}

}  // namespace

QList<BuilderPtr> defaultComponentBuilders() {
    QList<BuilderPtr> out;
    out << std::make_shared<SimpleBuilder<TextViewModel>>(
        [](const Document&, int, const NodePtr& node) { return textModel<ParagraphNode>(node); });
    out << std::make_shared<SimpleBuilder<TextViewModel>>([](const Document& doc, int index, const NodePtr& node) {
        auto vm = textModel<ListItemNode>(node);
        if (!vm) return vm;
        auto li = nodeAs<ListItemNode>(node);
        vm->indent = li->indent();
        vm->marker = li->type() == ListItemType::Ordered ? QStringLiteral("%1.").arg(ordinalOf(doc, index, *li))
                                                         : QStringLiteral("•");
        return vm;
    });
    out << std::make_shared<SimpleBuilder<TextViewModel>>([](const Document&, int, const NodePtr& node) {
        auto vm = textModel<TaskNode>(node);
        if (!vm) return vm;
        auto task = nodeAs<TaskNode>(node);
        vm->indent = task->indent();
        vm->checkbox = true;
        vm->checked = task->isComplete();
        return vm;
    });
    out << std::make_shared<SimpleBuilder<BlockViewModel>>(
        [](const Document&, int, const NodePtr& node) -> std::shared_ptr<BlockViewModel> {
            auto img = nodeAs<ImageNode>(node);
            if (!img) return nullptr;
            auto vm = std::make_shared<BlockViewModel>();
            vm->nodeId = node->id();
            vm->node = node;
            vm->label = img->altText().isEmpty() ? img->imageUrl() : img->altText();
            vm->height = 160;
            return vm;
        });
    out << std::make_shared<SimpleBuilder<BlockViewModel>>(
        [](const Document&, int, const NodePtr& node) -> std::shared_ptr<BlockViewModel> {
            if (!nodeAs<HorizontalRuleNode>(node)) return nullptr;
            auto vm = std::make_shared<BlockViewModel>();
            vm->nodeId = node->id();
            vm->node = node;
            vm->rule = true;
            vm->height = 16;
            return vm;
        });
    return out;
}

BuilderPtr fallbackComponentBuilder() {
    return std::make_shared<SimpleBuilder<BlockViewModel>>(
        [](const Document&, int, const NodePtr& node) -> std::shared_ptr<BlockViewModel> {
            auto vm = std::make_shared<BlockViewModel>();
            vm->nodeId = node->id();
            vm->node = node;
            vm->label = node->kind();
            return vm;
        });
}

}  // namespace docedit
