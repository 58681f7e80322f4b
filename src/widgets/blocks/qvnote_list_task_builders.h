#pragma once
// List items and tasks: a marker box (ordinal, bullet or checkbox) beside
// the item's text, indented by level. Ordinals and bullet depths of the
// whole document come from one pass per document revision.
#include "widgets/blocks/block_component_frame.h"

#include <QtGui/QFont>

namespace blocks {

struct ListItemViewModel : docedit::TextViewModel {
    bool ordered = false;
    ListItemOverrides overrides;
    // Part of the item's look: a new numbering style must not find the old
    // marker equal and keep it.
    OrderedListHierarchyStyle style = OrderedListHierarchyStyle::simple;
    bool equals(const docedit::ViewModel& o) const override;
};

struct TaskViewModel : docedit::TextViewModel {
    std::optional<TaskReminderData> reminder;
    bool equals(const docedit::ViewModel& o) const override;
};

// Sizes of the marker box for a line of `lineHeight` px.
qreal bulletSize(qreal lineHeight);
qreal checkboxSize(qreal lineHeight);

// The row of a marker and the item's text.
class MarkedItemComponent : public FramedComponent {
public:
    enum class Kind { bullet, ordinal, task };
    MarkedItemComponent(std::unique_ptr<docedit::Component> text, Kind kind, const docedit::TextViewModel& vm,
                        BlockHostPtr host, const docedit::Stylesheet& stylesheet, QQuickItem* view);
    qreal layout(qreal width) override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF& p) const override;

    QString markerText() const { return markerText_; }
    BulletShape bulletShape() const { return shape_; }
    QColor markerColor() const { return color_; }
    QRectF markerBox() const;
    QRectF checkboxRect() const;
    // The due date control at the end of a task's first line; empty without one.
    QRectF dueChipRect() const;
    QString dueChipText() const { return dueText_; }
    QVariantList itemMapControls() const override;
    qreal indentWidth() const;

private:
    void paintBehind(QPainter* painter, const docedit::PaintContext& ctx) const override;

    Kind kind_;
    QString nodeId_;
    docedit::NodePtr node_;
    bool checked_ = false;
    int indent_ = 0;
    BlockHostPtr host_;
    QQuickItem* view_;
    QFont font_;
    QColor color_;
    qreal lineHeight_ = 20;
    qreal boxWidth_ = 28;
    QString markerText_;
    BulletShape shape_ = BulletShape::filledCircle;
    bool hovered_ = false;
    bool pressed_ = false;
    // The due date control of a task.
    bool hasDueChip_ = false;
    QString dueText_;
    bool overdue_ = false;
    qreal dueChipWidth_ = 0;
    bool duePressed_ = false;
    bool dueHovered_ = false;
};

class QVListItemComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
    void adjustViewModel(const docedit::Document& doc, docedit::ViewModel& vm) const override;

private:
    const QHash<QString, ListItemOverrides>& overridesFor(const docedit::Document& doc) const;

    mutable const docedit::Document* cachedDoc_ = nullptr;
    mutable quint64 cachedRevision_ = ~quint64(0);
    mutable quint64 cachedStartGeneration_ = ~quint64(0);
    mutable QHash<QString, ListItemOverrides> cached_;
};

class QVTaskComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
    void adjustViewModel(const docedit::Document& doc, docedit::ViewModel& vm) const override;
};

// Whether a view model reaches the list and task builders in the order: the
// rule, image and caption kinds ahead of them keep their own padding.
bool reachesListBuilders(const docedit::ViewModel& vm);

}  // namespace blocks
