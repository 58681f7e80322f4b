#include "widgets/blocks/qvnote_math_block_builder.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <cmath>

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/math/formula_painter.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QDateTime>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace blocks {

namespace detail_qvnote_math_block_builder {

const QColor kErrorRed(0xD3, 0x2F, 0x2F);
constexpr qreal kPadTopBottom = 2;

QFont messageFont(const BlockBuilderHost& host, qreal px, bool italic = false) {
    QFont f;
    if (!host.fontFamily.isEmpty()) f.setFamily(host.fontFamily);
    // Pixel sizes are whole: a fractional one (0.7 of the formula's em) goes
    // through points so it is not rounded.
    if (std::abs(px - std::round(px)) < 1e-6) {
        f.setPixelSize(std::max(1, qRound(px)));
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        f.setPointSizeF(std::max(0.5, px * 72.0 / dpi));
    }
    f.setItalic(italic);
    return f;
}

}  // namespace detail_qvnote_math_block_builder

bool MathBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto m = dynamic_cast<const MathBlockViewModel*>(&o);
    return m && nodeId == m->nodeId && latex == m->latex && textLength == m->textLength;
}

QString mathBlockSource(const QString& latex) {
    QString s = latex;
    s.remove(QChar(0x200B));
    return s.trimmed();
}

std::pair<qreal, qreal> mathBlockFrameOpacities(const QColor& paper) {
    const qreal accent = QVrelativeLuminance(paper) >= 0.3 ? 0.24 : 0.4;
    return {0.3 * accent, 0.8 * accent};
}

docedit::ViewModelPtr QVMathBlockComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                   const docedit::NodePtr& node) const {
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || !node->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("math_block"))) return nullptr;
    auto vm = std::make_shared<MathBlockViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->latex = p->text().text();
    vm->textLength = vm->latex.isEmpty() ? 1 : int(vm->latex.size());
    return vm;
}

std::unique_ptr<docedit::Component> QVMathBlockComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                                 const docedit::ViewModel& vm) const {
    auto m = dynamic_cast<const MathBlockViewModel*>(&vm);
    if (!m) return nullptr;
    return std::make_unique<MathBlockComponent>(*m, host_, ctx.view);
}

MathBlockComponent::MathBlockComponent(const MathBlockViewModel& vm, BlockHostPtr host, QQuickItem* view)
    : vm_(vm), host_(std::move(host)), view_(view), source_(mathBlockSource(vm.latex)) {}

QFont MathBlockComponent::errorFont() const {
    return detail_qvnote_math_block_builder::messageFont(*host_, errorPixelSize());
}

QString MathBlockComponent::errorText() const {
    if (source_.isEmpty() || !host_->formulas) return QString();
    const std::optional<TypesetFormula> f = host_->formulas->formula(source_, MathMode::Display);
    if (!f || f->ok()) return QString();
    if (f->status == TypesetFormula::Status::TexError) return QStringLiteral("LaTeX: ") + f->message();
    return bilingual(QStringLiteral("Error: "), QStringLiteral("错误：")) + f->message();
}

qreal MathBlockComponent::layout(qreal width) {
    using namespace detail_qvnote_math_block_builder;
    width_ = width;
    const std::optional<EditorTypography> t = host_->typographyNow();
    margin_ = t ? (t->lined ? 0 : t->ruleUnitPx / 2) : 4;
    qreal content = QFontMetricsF(messageFont(*host_, 13)).height();
    const QString error = errorText();
    if (!error.isEmpty()) {
        content = QFontMetricsF(errorFont()).height();
    } else if (!source_.isEmpty() && host_->formulas) {
        content = host_->formulas->box(source_, MathMode::Display, formulaEm()).size.height();
    } else if (!source_.isEmpty()) {
        content = QFontMetricsF(messageFont(*host_, formulaEm())).height();
    }
    height_ = 2 * margin_ + 2 * kPadTopBottom + content;
    if (t) height_ = snapBlockToRuleUnit(height_, *t);
    return height_;
}

QRectF MathBlockComponent::frameRect() const { return QRectF(0, margin_, width_, std::max(0.0, height_ - 2 * margin_)); }

void MathBlockComponent::paint(QPainter* painter, const docedit::PaintContext& ctx) const {
    using namespace detail_qvnote_math_block_builder;
    const QColor ink = blockInkColor(*host_);
    const QColor paper = paperColorOf(*host_);
    const QRectF frame = frameRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (host_->typographyNow()) painter->fillRect(frame, paper);
    const QString error = errorText();
    if (source_.isEmpty()) {
        // A formula sign and the hint, centred.
        const QFont sign = messageFont(*host_, 18);
        const QFont hint = messageFont(*host_, 13, true);
        const QString text = bilingual(QStringLiteral("Click to edit formula"), QStringLiteral("点击编辑公式"));
        const qreal signW = QFontMetricsF(sign).horizontalAdvance(QStringLiteral("∑"));
        const qreal textW = QFontMetricsF(hint).horizontalAdvance(text);
        const qreal x = (width_ - signW - 6 - textW) / 2;
        painter->setFont(sign);
        painter->setPen(QVwithOpacity(ink, 0.3));
        painter->drawText(QRectF(x, frame.top(), signW, frame.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          QStringLiteral("∑"));
        painter->setFont(hint);
        painter->setPen(QVwithOpacity(ink, 0.4));
        painter->drawText(QRectF(x + signW + 6, frame.top(), textW + 1, frame.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, text);
    } else if (!error.isEmpty()) {
        painter->setFont(errorFont());
        painter->setPen(kErrorRed);
        painter->drawText(frame, Qt::AlignCenter | Qt::TextWordWrap, error);
    } else if (host_->formulas) {
        const FormulaPainter::Box box = host_->formulas->box(source_, MathMode::Display, formulaEm());
        const qreal x = std::max(0.0, (width_ - box.size.width()) / 2);
        const qreal top = frame.top() + (frame.height() - box.size.height()) / 2;
        painter->setClipRect(frame);
        host_->formulas->paint(painter, QPointF(x, top + box.ascent), source_, MathMode::Display, formulaEm(), ink);
    } else {
        painter->setFont(messageFont(*host_, formulaEm()));
        painter->setPen(ink);
        painter->drawText(frame, Qt::AlignCenter, source_);
    }
    painter->setClipping(false);
    frame_.set(ctx.selection.has_value() || ctx.caret.has_value());
    if (const qreal shown = frame_.value(view_); shown > 0) {
        auto [fill, border] = mathBlockFrameOpacities(paper);
        fill *= shown;
        border *= shown;
        QPainterPath path;
        path.addRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        painter->fillPath(path, QVwithOpacity(ink, fill));
        painter->setPen(QPen(QVwithOpacity(ink, border), 1.5));
        painter->drawPath(path);
    }
    if (ctx.caret && ctx.paintCaret) {
        QRectF r = rectForPosition(*ctx.caret);
        r.setWidth(2);
        painter->fillRect(r, ctx.stylesheet ? ctx.stylesheet->caretColor : QColor(Qt::black));
    }
    painter->restore();
}

int MathBlockComponent::offsetFor(const docedit::NodePosition& p) const {
    if (!p.isText()) return 0;
    return std::clamp(p.offset, 0, vm_.textLength);
}

QRectF MathBlockComponent::rectForPosition(const docedit::NodePosition& p) const {
    return QRectF(offsetFor(p) > 0 ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition MathBlockComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(p.x() < width_ / 2 ? 0 : vm_.textLength);
}

QList<QRectF> MathBlockComponent::selectionRects(const docedit::NodePosition& from,
                                                 const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition MathBlockComponent::positionEntering(qreal, bool) const {
    return docedit::NodePosition::text(vm_.textLength);
}

bool MathBlockComponent::pointerEvent(const docedit::ComponentPointerEvent& e) {
    if (e.type != docedit::ComponentPointerEvent::Type::Press || e.button != Qt::LeftButton) return false;
    // By when the user pressed, so that a view busy between the two presses
    // still pairs them; a press made up without a time goes by the host's clock.
    const TapTime at = TapTime::of(e.timestampMs, host_->nowMs ? host_->nowMs() : QDateTime::currentMSecsSinceEpoch());
    const std::optional<qint64> since = lastPress_ ? at.since(*lastPress_) : std::nullopt;
    if (since && *since < kDoublePressMs) {
        lastPress_.reset();
        if (width_ > 0 && host_->editMathBlock) host_->editMathBlock(vm_.nodeId, vm_.latex, QRectF(0, 0, width_, height_));
        return true;
    }
    // The first press places the caret, as on any block.
    lastPress_ = at;
    return false;
}

}  // namespace blocks
