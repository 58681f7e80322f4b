#pragma once
// Code blocks and quotes keep the framework's text and get a frame: a tinted
// rounded box with an optional language chip, or a thin stripe at the left.
#include "widgets/blocks/block_component_frame.h"

namespace blocks {

struct CodeBlockViewModel : docedit::TextViewModel {
    std::optional<QString> language;
    bool equals(const docedit::ViewModel& o) const override;
};

struct BlockquoteViewModel : docedit::TextViewModel {
    bool equals(const docedit::ViewModel& o) const override;
};

// Inner padding of a code block: 0.6 rule unit at the sides, one rule unit
// above and below on lined paper, 1.5 otherwise; 16/12 without typography.
QMarginsF codeBlockPadding(const std::optional<EditorTypography>& typography);

class CodeBlockSurface : public FramedComponent {
public:
    CodeBlockSurface(std::unique_ptr<docedit::Component> text, std::optional<QString> language, BlockHostPtr host);
    qreal layout(qreal width) override;
    const std::optional<QString>& language() const { return language_; }
    QRectF chipRect() const;

private:
    qreal adjustHeight(qreal h) const override;
    void paintBehind(QPainter* painter, const docedit::PaintContext& ctx) const override;

    std::optional<QString> language_;
    BlockHostPtr host_;
};

class BlockquoteStripe : public FramedComponent {
public:
    BlockquoteStripe(std::unique_ptr<docedit::Component> text, const docedit::BlockStyle& style, BlockHostPtr host);
    static constexpr qreal kStripeWidth = 3;
    static constexpr qreal kStripeOpacity = 0.34;

private:
    void paintBehind(QPainter* painter, const docedit::PaintContext& ctx) const override;
    void paintAbove(QPainter* painter, const docedit::PaintContext& ctx) const override;

    QColor background_;
    qreal radius_ = 0;
    BlockHostPtr host_;
};

class QVCodeBlockComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

class QVBlockquoteComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

}  // namespace blocks
