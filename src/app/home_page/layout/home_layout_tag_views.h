#pragma once
// The tags dimension's category and frequent views, the topics dimension's
// board and timeline with its dialogs, and the explorer's tag filter as
// those views and the filter panel's tag card show it. The views reach it as
// the layout's `tagViews`.
#include "app/home_page/layout/layout_rules.h"
#include "app/home_page/library/note_tiles.h"
#include "ui/sidebar/views/tag_facet_view.h"
#include "ui/sidebar/views/tag_usage_view.h"
#include "ui/topic/topic_board.h"
#include "ui/topic/topic_timeline.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class HomeLayoutContext;
class QQuickItem;

class HomeLayoutTagViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    Q_PROPERTY(TagFacetViewModel* tagFacets READ tagFacets CONSTANT)
    Q_PROPERTY(TagUsageViewModel* tagUsage READ tagUsage CONSTANT)
    Q_PROPERTY(TopicBoardModel* topicBoard READ topicBoard CONSTANT)
    Q_PROPERTY(TopicTimelineModel* topicTimeline READ topicTimeline CONSTANT)
    Q_PROPERTY(bool tagsEmpty READ tagsEmpty NOTIFY listsChanged)
    Q_PROPERTY(QVariantMap tagFilterResults READ tagFilterResults NOTIFY listsChanged)
    Q_PROPERTY(QVariantMap tagFilterCard READ tagFilterCard NOTIFY listsChanged)

public:
    explicit HomeLayoutTagViews(HomeLayoutContext& context);

    TagFacetViewModel* tagFacets() { return &tagFacets_; }
    TagUsageViewModel* tagUsage() { return &tagUsage_; }
    TopicBoardModel* topicBoard() { return &topicBoard_; }
    TopicTimelineModel* topicTimeline() { return &topicTimeline_; }
    // No listed note has a tag: the tag views give way to a notice.
    bool tagsEmpty() const { return tagsEmpty_; }
    // Under the tag views while tags are filtered: {count, label, notes:
    // [{file, title}]}; empty without a tag filter.
    QVariantMap tagFilterResults() const { return tagFilterResults_; }
    Q_INVOKABLE void clearTagFilter();
    // A tag view's chip: the tag joins the filter (one use recorded) or leaves it.
    void toggleFilterTag(const QString& tag, bool selected);
    // The filter panel's tag card: {chips: [coloured chips], more: N (names
    // past the six), moreTooltip, active}; no chips without tags.
    QVariantMap tagFilterCard() const;
    // A card chip: the exact name joins or leaves the filter (no use recorded).
    Q_INVOKABLE void toggleCardTag(const QString& name);
    // The card's "more" chip: the sheet over `context`; its Apply replaces
    // the whole tag filter. Nothing opens with six names or fewer.
    Q_INVOKABLE void openAllTagsSheet(QQuickItem* context);
    QCoro::Task<void> runAllTagsSheet(QQuickItem* context);
    using AllTagsSheet =
        std::function<QCoro::Task<std::optional<QStringList>>(QStringList candidates, QStringList selection)>;
    void setAllTagsSheetForTests(AllTagsSheet sheet) { allTagsSheet_ = std::move(sheet); }

    // A discovered topic: the tag joins every listed note of the ids that
    // lacks it, in the index and the stored documents; how many changed.
    QCoro::Task<int> applyDiscoveredTopic(QString tag, QStringList noteIds);
    // "Create Topic"'s answer: a snack for a name, nothing for a blank one.
    void newTopicChosen(const QString& text);
    // The board's plus button: the dialog over `context`, then its answer.
    Q_INVOKABLE void newTopic(QQuickItem* context);
    // The board's compass: "Discover Topics" over the board's notes; a
    // cluster applied there becomes a tag on its notes.
    Q_INVOKABLE void discoverTopics(QQuickItem* context);

    // The view shown, when it is one of these, from the notes shown.
    void refreshViews(layout_rules::ListView view, const note_tiles::Context& ctx);

Q_SIGNALS:
    // After each refresh of the layout's lists.
    void listsChanged();

private:
    HomeLayoutContext& context_;
    TagFacetViewModel tagFacets_;
    TagUsageViewModel tagUsage_;
    TopicBoardModel topicBoard_;
    TopicTimelineModel topicTimeline_;
    bool tagsEmpty_ = false;
    QVariantMap tagFilterResults_;
    AllTagsSheet allTagsSheet_;
    layout_rules::ListView lastView_ = layout_rules::ListView::titles;
};
