#pragma once
// Builders that take over plain paragraphs at the component step only: the
// drop cap of a note's first content paragraph, and first-line indents of
// body paragraphs. Neither changes the document.
#include "widgets/blocks/block_component_frame.h"

namespace blocks {

inline const QString kDropCapHidden = QStringLiteral("qv_drop_cap_hidden");

// True for a paragraph with text carrying any of "h1_body".."h6_body".
bool isHeadingParagraph(const docedit::DocumentNode& node);
// No "blockType", or one whose id contains "paragraph".
bool hasParagraphBlockType(const docedit::DocumentNode& node);
// UTF-16 length of the text's first grapheme (0 for an empty text).
int firstGraphemeLength(const QString& text);

class DropCapParagraphComponent : public FramedComponent {
public:
    DropCapParagraphComponent(const docedit::TextViewModel& vm, const docedit::Stylesheet& stylesheet,
                              BlockHostPtr host, QColor ink);
    ~DropCapParagraphComponent() override;
    qreal layout(qreal width) override;
    QSizeF capBoxSize() const;
    qreal capFontSize() const { return 3.2 * host_->baseFontSize; }
    QString letter() const { return letter_; }

private:
    qreal adjustHeight(qreal h) const override;
    void paintBehind(QPainter* painter, const docedit::PaintContext& ctx) const override;

    std::shared_ptr<docedit::Stylesheet> sheet_;
    BlockHostPtr host_;
    QString letter_;
    QFont capFont_;
    QColor ink_;
    bool empty_ = false;
};

class QVDropCapParagraphBuilder : public docedit::ComponentBuilder {
public:
    QVDropCapParagraphBuilder(BlockHostPtr host, bool enabled, QColor ink)
        : host_(std::move(host)), enabled_(enabled), ink_(ink) {}
    docedit::ViewModelPtr createViewModel(const docedit::Document&, int, const docedit::NodePtr&) const override {
        return nullptr;
    }
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
    // Cached by node count: edits inside paragraphs keep the choice.
    bool isFirstContentParagraph(const docedit::Document& doc, const QString& nodeId) const;

private:
    BlockHostPtr host_;
    bool enabled_;
    QColor ink_;
    mutable std::optional<QString> firstParagraphId_;
    mutable int cachedNodeCount_ = -1;
    mutable const docedit::Document* cachedDoc_ = nullptr;
};

class QVFirstLineIndentParagraphBuilder : public docedit::ComponentBuilder {
public:
    QVFirstLineIndentParagraphBuilder(bool enabled, qreal indentWidth) : enabled_(enabled), indentWidth_(indentWidth) {}
    docedit::ViewModelPtr createViewModel(const docedit::Document&, int, const docedit::NodePtr&) const override {
        return nullptr;
    }
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
    static bool shouldSkip(const docedit::TextViewModel& vm);

private:
    bool enabled_;
    qreal indentWidth_;
};

}  // namespace blocks
