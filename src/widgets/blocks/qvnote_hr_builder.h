#pragma once
// Horizontal rules: paragraphs marked "hr", carrying "hr_line" or whose text
// is a Markdown rule line. Drawn as a 1 px line in a 24 px band, tinted while
// selected, with a delete button while hovered or selected; the caret sits
// before the rule (left half) or after it (right half).
#include "core/doc_editor/editor.h"
#include "widgets/blocks/block_component_frame.h"

namespace blocks {

struct HrViewModel : docedit::ViewModel {
    QString paperColorHex;
    QString fontColorHex;
    qreal thickness = 1.0;
    qreal verticalPadding = 10.0;
    int textLength = 1;
    bool equals(const docedit::ViewModel& o) const override;
};

// The line colour: the font colour text ("#RRGGBB" or eight digits) over
// `fallback`, at 0.3 opacity when light enough, else 0.55. Also returns the
// unfaded colour the tint and button use.
struct HrColors {
    QColor base;
    QColor line;
};
HrColors hrColors(const QString& fontColorHex, const QColor& fallback);
// Padding above and below the 24 px band.
qreal hrVerticalPadding(const std::optional<EditorTypography>& typography);

class HrComponent : public docedit::Component {
public:
    HrComponent(const HrViewModel& vm, BlockHostPtr host, QQuickItem* view);
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter* painter, const docedit::PaintContext& ctx) const override;
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const override;
    docedit::NodePosition positionEntering(qreal x, bool fromAbove) const override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF& p) const override;

    QRectF deleteButtonRect() const;
    bool deleteButtonVisible() const { return hovered_ || selected_; }
    qreal bandTop() const { return padding_; }

private:
    int offsetFor(const docedit::NodePosition& p) const;

    HrViewModel vm_;
    BlockHostPtr host_;
    QQuickItem* view_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal padding_ = 10;
    bool hovered_ = false;
    mutable bool selected_ = false;
    mutable FadeFlag tint_;
    mutable FadeFlag button_;
};

// The rule's delete: the caret goes to the start of the next node, else the
// end of the previous one, else into a new empty paragraph; then the rule
// goes. An id not in the document changes nothing; false then.
bool deleteHrNodeById(docedit::Editor& editor, const QString& nodeId);

class QVHrComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

}  // namespace blocks
