#include "widgets/blocks/qvnote_code_block_builder.h"

#include "core/blocks/block_kinds.h"
#include "utils/color_utils.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace blocks {

namespace detail_qvnote_code_block_builder {

constexpr qreal kRadius = 10;

QFont chipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

template <class VM>
std::shared_ptr<VM> paragraphModel(const docedit::NodePtr& node) {
    auto p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return nullptr;
    auto vm = std::make_shared<VM>();
    vm->nodeId = p->id();
    vm->node = node;
    vm->text = p->text();
    return vm;
}

docedit::TextViewModel innerText(const docedit::TextViewModel& vm) {
    docedit::TextViewModel inner;
    inner.nodeId = vm.nodeId;
    inner.node = vm.node;
    inner.text = vm.text;
    inner.style = vm.style;
    inner.style.padding = QMarginsF(0, 0, 0, 0);
    inner.style.backgroundColor = Qt::transparent;
    return inner;
}

}  // namespace detail_qvnote_code_block_builder

bool CodeBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto c = dynamic_cast<const CodeBlockViewModel*>(&o);
    return c && TextViewModel::equals(o) && language == c->language;
}

bool BlockquoteViewModel::equals(const docedit::ViewModel& o) const {
    return dynamic_cast<const BlockquoteViewModel*>(&o) && TextViewModel::equals(o);
}

QMarginsF codeBlockPadding(const std::optional<EditorTypography>& t) {
    if (!t || t->ruleUnitPx <= 0) return QMarginsF(16, 12, 16, 12);
    const qreal side = 0.6 * t->ruleUnitPx;
    const qreal vertical = (t->lined ? 1.0 : 1.5) * t->ruleUnitPx;
    return QMarginsF(side, vertical, side, vertical);
}

// ---- Code block -------------------------------------------------------------------

CodeBlockSurface::CodeBlockSurface(std::unique_ptr<docedit::Component> text, std::optional<QString> language,
                                   BlockHostPtr host)
    : FramedComponent(std::move(text), {}), language_(std::move(language)), host_(std::move(host)) {}

qreal CodeBlockSurface::layout(qreal width) {
    setInsets(codeBlockPadding(host_->typographyNow()));
    return FramedComponent::layout(width);
}

qreal CodeBlockSurface::adjustHeight(qreal h) const {
    const auto t = host_->typographyNow();
    return t ? snapBlockToRuleUnit(h, *t) : h;
}

QRectF CodeBlockSurface::chipRect() const {
    if (!language_) return {};
    const QFontMetricsF fm(detail_qvnote_code_block_builder::chipFont(QFont()));
    const qreal w = fm.horizontalAdvance(language_->toUpper()) + 14;
    const qreal h = fm.height() + 4;
    return QRectF(width_ - w - 8, 6, w, h);
}

void CodeBlockSurface::paintBehind(QPainter* painter, const docedit::PaintContext&) const {
    using namespace detail_qvnote_code_block_builder;
    const QColor c = blockInkColor(*host_);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(0, 0, width_, height_).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(QVwithOpacity(c, 0.2), 1));
    painter->setBrush(QVwithOpacity(c, 0.1));
    painter->drawRoundedRect(box, kRadius, kRadius);
    // The chip is a label only: below the text, taking no pointer input.
    if (language_) {
        const QRectF chip = chipRect();
        painter->setPen(QPen(QVwithOpacity(c, 0.18), 1));
        painter->setBrush(QVwithOpacity(c, 0.1));
        painter->drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        painter->setPen(c);
        painter->setFont(chipFont(QFont()));
        painter->drawText(chip, Qt::AlignCenter, language_->toUpper());
    }
    painter->restore();
}

docedit::ViewModelPtr QVCodeBlockComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                   const docedit::NodePtr& node) const {
    if (!docedit::nodeAs<docedit::ParagraphNode>(node) || blockTypeIdOf(*node) != QLatin1String("code_block")) return nullptr;
    auto vm = detail_qvnote_code_block_builder::paragraphModel<CodeBlockViewModel>(node);
    vm->language = codeBlockLanguageOf(*node);
    return vm;
}

std::unique_ptr<docedit::Component> QVCodeBlockComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                                 const docedit::ViewModel& vm) const {
    auto code = dynamic_cast<const CodeBlockViewModel*>(&vm);
    if (!code) return nullptr;
    auto inner = std::make_unique<docedit::TextComponent>(detail_qvnote_code_block_builder::innerText(*code), ctx.stylesheet);
    return std::make_unique<CodeBlockSurface>(std::move(inner), code->language, host_);
}

// ---- Quote --------------------------------------------------------------------------

BlockquoteStripe::BlockquoteStripe(std::unique_ptr<docedit::Component> text, const docedit::BlockStyle& style,
                                   BlockHostPtr host)
    : FramedComponent(std::move(text), QMarginsF(22, 8, 12, 8)), background_(style.backgroundColor),
      radius_(style.borderRadius), host_(std::move(host)) {}

void BlockquoteStripe::paintBehind(QPainter* painter, const docedit::PaintContext&) const {
    if (background_.alpha() == 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background_);
    painter->drawRoundedRect(QRectF(0, 0, width_, height_), radius_, radius_);
    painter->restore();
}

void BlockquoteStripe::paintAbove(QPainter* painter, const docedit::PaintContext&) const {
    const qreal h = height_ - 16;
    if (h <= 0) return;
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width_, height_), radius_, radius_);
    painter->setClipPath(clip);
    painter->fillRect(QRectF(8, 8, kStripeWidth, h), QVwithOpacity(blockInkColor(*host_), kStripeOpacity));
    painter->restore();
}

docedit::ViewModelPtr QVBlockquoteComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                    const docedit::NodePtr& node) const {
    if (blockTypeIdOf(*node) != QLatin1String("blockquote")) return nullptr;
    return detail_qvnote_code_block_builder::paragraphModel<BlockquoteViewModel>(node);
}

std::unique_ptr<docedit::Component> QVBlockquoteComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                                  const docedit::ViewModel& vm) const {
    auto quote = dynamic_cast<const BlockquoteViewModel*>(&vm);
    if (!quote) return nullptr;
    auto inner = std::make_unique<docedit::TextComponent>(detail_qvnote_code_block_builder::innerText(*quote), ctx.stylesheet);
    return std::make_unique<BlockquoteStripe>(std::move(inner), quote->style, host_);
}

}  // namespace blocks
