#pragma once
// Display formulas: paragraphs whose "blockType" is the "math_block"
// attribution, drawn as their typeset LaTeX on the page's paper. The caret
// stands before the formula (left half) or after it (right half); a second
// press within 400 ms (by the presses' own times) opens the formula editor
// through the host.
#include "utils/tap_time.h"
#include "widgets/blocks/block_component_frame.h"

#include <QtGui/QFont>

#include <optional>
#include <utility>

namespace blocks {

struct MathBlockViewModel : docedit::ViewModel {
    QString latex;  // the node's text, untrimmed
    int textLength = 1;
    bool equals(const docedit::ViewModel& o) const override;
};

// What the block typesets: the LaTeX without U+200B, trimmed; empty shows
// the placeholder.
QString mathBlockSource(const QString& latex);
// Fill and border opacity of a selected block's frame over this paper.
std::pair<qreal, qreal> mathBlockFrameOpacities(const QColor& paper);

class MathBlockComponent : public docedit::Component {
public:
    static constexpr qint64 kDoublePressMs = 400;

    MathBlockComponent(const MathBlockViewModel& vm, BlockHostPtr host, QQuickItem* view = nullptr);
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter* painter, const docedit::PaintContext& ctx) const override;
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const override;
    docedit::NodePosition positionEntering(qreal x, bool fromAbove) const override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;

    // The formula's em in px: the base font size × 1.2.
    qreal formulaEm() const { return host_->baseFontSize * 1.2; }
    // An error is set at 0.7 of that (11.76 px on a 14 px base).
    qreal errorPixelSize() const { return formulaEm() * 0.7; }
    QFont errorFont() const;
    bool showsPlaceholder() const { return source_.isEmpty(); }
    // The error shown instead of the formula; empty while it typesets or
    // when it is fine.
    QString errorText() const;

private:
    int offsetFor(const docedit::NodePosition& p) const;
    QRectF frameRect() const;

    MathBlockViewModel vm_;
    BlockHostPtr host_;
    QQuickItem* view_ = nullptr;
    mutable FadeFlag frame_;
    QString source_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal margin_ = 4;
    std::optional<TapTime> lastPress_;
};

class QVMathBlockComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

}  // namespace blocks
