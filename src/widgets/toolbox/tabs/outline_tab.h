#pragma once
// The toolbox's Outline tab: the note's headings nested by level, with a
// level filter, collapsing and the heading that holds the caret, or the
// note's to-do items. Nothing of its state is stored.
#include "utils/outline_utils.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

struct OutlineTabInputs {
    QList<OutlineItem> headings;
    int caretOffset = -1;  // negative: none
    std::function<void(int position)> onJumpToHeading;
    std::function<void(const QString& text)> onJumpToTask;
    QString paperColorHex;
    QList<OutlineTaskItem> tasks;
    QColor themePrimary = QColor(0x5B, 0x75, 0x53);
};

class OutlineTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the editor pane")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList taskRows READ taskRows NOTIFY changed)
    Q_PROPERTY(int levelFilter READ levelFilter WRITE setLevelFilter NOTIFY changed)
    Q_PROPERTY(bool showTasks READ showTasks WRITE setShowTasks NOTIFY changed)
    Q_PROPERTY(bool anyCollapsed READ anyCollapsed NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY changed)
    // "none", "noHeadings", "noMatch" or "noTasks".
    Q_PROPERTY(QString emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)

public:
    explicit OutlineTabState(OutlineTabInputs inputs, QObject* parent = nullptr);
    // New inputs keep the segment, the filter and the collapsed headings.
    void setInputs(OutlineTabInputs inputs);

    // The headings the filter lets through, nested and flattened.
    QVariantList rows() const;
    QList<FlatRow> visibleRows() const;
    QVariantList taskRows() const;
    // The last filtered heading at or before the caret; none before the first.
    std::optional<int> activeOffset() const;
    int levelFilter() const { return levelFilter_; }
    // 0 shows every level; 2, 3, 4 show H1 to that level.
    void setLevelFilter(int level);
    bool showTasks() const { return showTasks_; }
    void setShowTasks(bool tasks);
    bool anyCollapsed() const { return !collapsed_.isEmpty(); }
    const QSet<int>& collapsed() const { return collapsed_; }
    QString counterText() const;
    QString filterLabel() const;
    QString emptyState() const;
    Q_INVOKABLE QVariantList filterEntries() const;

    Q_INVOKABLE void toggleCollapsed(int position);
    // Collapse All when nothing is collapsed (every heading with children,
    // at every depth, of the filtered tree), else Expand All.
    Q_INVOKABLE void collapseOrExpandAll();
    Q_INVOKABLE void jumpToHeading(int position);
    Q_INVOKABLE void jumpToTask(const QString& text);
    Q_INVOKABLE QString bilingualText(const QString& en, const QString& zh) const;

    bool dark() const;
    QColor ink() const;
    QColor accent() const;
    // Level colours, level 1 to 6 (clamped), for the palette.
    Q_INVOKABLE QColor levelColor(int level) const;

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    OutlineTabInputs inputs_;
    QList<OutlineItem> filtered_;
    std::vector<OutlineNode> tree_;
    QSet<int> collapsed_;
    int levelFilter_ = 0;
    bool showTasks_ = false;
};
