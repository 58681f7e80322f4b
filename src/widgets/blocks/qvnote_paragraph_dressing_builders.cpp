#include "widgets/blocks/qvnote_paragraph_dressing_builders.h"

#include "core/blocks/block_kinds.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <typeinfo>

namespace blocks {

namespace detail_qvnote_paragraph_dressing_builders {

bool isPlainTextModel(const docedit::ViewModel& vm) {
    return typeid(vm) == typeid(docedit::TextViewModel) && dynamic_cast<const docedit::ParagraphNode*>(vm.node.get());
}

bool carriesHeadingBody(const docedit::AttributedText& text) {
    if (text.isEmpty()) return false;
    for (const auto& span : text.spans()) {
        const QString id = span.attribution ? span.attribution->id() : QString();
        if (id.size() == 7 && id.startsWith(u'h') && id.endsWith(QLatin1String("_body")) && id.at(1) >= u'1' &&
            id.at(1) <= u'6')
            return true;
    }
    return false;
}

}  // namespace detail_qvnote_paragraph_dressing_builders

bool isHeadingParagraph(const docedit::DocumentNode& node) {
    const auto* t = dynamic_cast<const docedit::TextNode*>(&node);
    return t && detail_qvnote_paragraph_dressing_builders::carriesHeadingBody(t->text());
}

bool hasParagraphBlockType(const docedit::DocumentNode& node) {
    if (!node.metadata().contains(QStringLiteral("blockType"))) return true;
    const docedit::AttributionPtr type = node.metaAttribution(QStringLiteral("blockType"));
    return !type || type->id().contains(QLatin1String("paragraph"));
}

int firstGraphemeLength(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? int(next) : 1;
}

// ---- Drop cap -----------------------------------------------------------------------

DropCapParagraphComponent::DropCapParagraphComponent(const docedit::TextViewModel& vm,
                                                     const docedit::Stylesheet& stylesheet, BlockHostPtr host,
                                                     QColor ink)
    : FramedComponent(nullptr, {}), sheet_(std::make_shared<docedit::Stylesheet>(stylesheet)), host_(std::move(host)),
      ink_(ink) {
    const QString& s = vm.text.text();
    empty_ = s.isEmpty();
    const int n = firstGraphemeLength(s);
    letter_ = s.left(n);
    docedit::TextViewModel inner = vm;
    inner.style.padding = QMarginsF(0, 0, 0, 0);
    if (n > 0) inner.text.addAttribution(docedit::named(kDropCapHidden), 0, n - 1);
    // The capped letter stays in the text for caret and selection, but takes no room.
    auto styler = stylesheet.inlineStyler;
    sheet_->inlineStyler = [styler](const docedit::AttributionList& attrs, const QTextCharFormat& base) {
        QTextCharFormat f = styler ? styler(attrs, base) : base;
        if (docedit::containsAttributionId(attrs, kDropCapHidden)) f.setProperty(docedit::kHiddenRunProperty, true);
        return f;
    };
    // The cap's own style: the first character's, enlarged.
    QTextCharFormat base;
    base.setFont(vm.style.font);
    const QTextCharFormat first = stylesheet.inlineStyler && !empty_ ? stylesheet.inlineStyler(vm.text.attributionsAt(0), base)
                                                                     : base;
    capFont_ = first.font();
    if (!host_->fontFamily.isEmpty()) capFont_.setFamilies({host_->fontFamily});
    capFont_.setPixelSize(std::max(1, int(std::lround(capFontSize()))));
    if (first.font().weight() == QFont::Normal) capFont_.setWeight(QFont::DemiBold);
    capFont_.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    inner_ = std::make_unique<docedit::TextComponent>(inner, *sheet_);
}

DropCapParagraphComponent::~DropCapParagraphComponent() { inner_.reset(); }

QSizeF DropCapParagraphComponent::capBoxSize() const {
    return QSizeF(capFontSize() * 0.85 + 8, host_->baseFontSize * 1.6 * 3);
}

qreal DropCapParagraphComponent::layout(qreal width) {
    setInsets(QMarginsF(empty_ ? 0 : capBoxSize().width(), 0, 0, 8));
    return FramedComponent::layout(width);
}

qreal DropCapParagraphComponent::adjustHeight(qreal h) const {
    if (empty_) return 24;
    return std::max(h, capBoxSize().height() + 8);
}

void DropCapParagraphComponent::paintBehind(QPainter* painter, const docedit::PaintContext& ctx) const {
    if (empty_) return;
    const QRectF box(QPointF(0, 0), capBoxSize());
    const bool selected = ctx.selection && ctx.selection->first.isText() && ctx.selection->first.offset == 0 &&
                          !(ctx.selection->first == ctx.selection->second);
    if (selected) painter->fillRect(box, host_->selectionColor);
    painter->save();
    painter->setFont(capFont_);
    painter->setPen(ink_);
    const QFontMetricsF fm(capFont_);
    // A line of 0.85 × the cap's size, the letter at the top left.
    const qreal line = 0.85 * capFontSize();
    painter->drawText(QPointF(0, (line - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), letter_);
    painter->restore();
}

bool QVDropCapParagraphBuilder::isFirstContentParagraph(const docedit::Document& doc, const QString& nodeId) const {
    if (cachedDoc_ != &doc || cachedNodeCount_ != doc.nodeCount()) {
        firstParagraphId_.reset();
        cachedNodeCount_ = doc.nodeCount();
        cachedDoc_ = &doc;
    }
    if (!firstParagraphId_) {
        for (const auto& n : doc.nodes()) {
            const auto* p = docedit::nodeAs<docedit::ParagraphNode>(n);
            if (!p || !hasParagraphBlockType(*n) || p->text().text().trimmed().isEmpty() || isHeadingParagraph(*n)) continue;
            firstParagraphId_ = n->id();
            break;
        }
        if (!firstParagraphId_) return false;
    }
    return *firstParagraphId_ == nodeId;
}

std::unique_ptr<docedit::Component> QVDropCapParagraphBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                               const docedit::ViewModel& vm) const {
    using namespace detail_qvnote_paragraph_dressing_builders;
    if (!enabled_ || !isPlainTextModel(vm)) return nullptr;
    const docedit::NodePtr node = ctx.document.nodeById(vm.nodeId);
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || !hasParagraphBlockType(*node) || !isFirstContentParagraph(ctx.document, vm.nodeId)) return nullptr;
    if (p->text().text().trimmed().isEmpty()) return nullptr;
    return std::make_unique<DropCapParagraphComponent>(static_cast<const docedit::TextViewModel&>(vm), ctx.stylesheet,
                                                       host_, ink_);
}

// ---- First-line indent -----------------------------------------------------------------

bool QVFirstLineIndentParagraphBuilder::shouldSkip(const docedit::TextViewModel& vm) {
    if (vm.node && !hasParagraphBlockType(*vm.node)) return true;
    return detail_qvnote_paragraph_dressing_builders::carriesHeadingBody(vm.text);
}

std::unique_ptr<docedit::Component> QVFirstLineIndentParagraphBuilder::createComponent(
    const docedit::ComponentContext& ctx, const docedit::ViewModel& vm) const {
    if (!enabled_ || indentWidth_ <= 0 || !detail_qvnote_paragraph_dressing_builders::isPlainTextModel(vm)) return nullptr;
    const auto& text = static_cast<const docedit::TextViewModel&>(vm);
    if (shouldSkip(text)) return nullptr;
    docedit::TextViewModel indented = text;
    indented.firstLineIndent = indentWidth_;
    return std::make_unique<docedit::TextComponent>(indented, ctx.stylesheet);
}

}  // namespace blocks
