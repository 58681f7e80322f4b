#pragma once
// The tags dimension's usage view: tag insights, then recently used,
// frequently used and suggested tags of the listed notes. A chip tap
// expands its tag: it becomes the tag filter (in place of the tag expanded
// before) and its newest notes show under the chip's group.
#include "utils/ordered_map.h"
#include "theme/color_scheme.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
class TagServiceV2;

namespace tag_usage {

struct Lists {
    QStringList recent;
    QStringList hot;
    QStringList suggested;
};
// Recent and frequent: the store's first 15, only tags of the counts.
// Suggested: the counts' tags outside the first 20 recent and the 20 most
// used, most notes first, at most 10.
Lists buildLists(const OrderedMap<QString, int>& counts, const TagServiceV2& store);

// Notes whose display tags hold the tag in any letter case, newest first.
QList<std::shared_ptr<NoteEntry>> matchingNotes(const QString& tag, const QList<std::shared_ptr<NoteEntry>>& notes);

// "5m", "3h", "2d", "1w", "4mo", else "yy/MM"; a time ahead reads "0m".
QString relativeTime(const QDateTime& updated, const QDateTime& now);

// The suggestion chip's count: "· 12" or "· 12篇".
QString suggestedSuffix(int noteCount, bool chinese);

}  // namespace tag_usage

class TagUsageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList insights READ insights NOTIFY changed)
    Q_PROPERTY(bool insightsExpanded READ insightsExpanded NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString expandedTag READ expandedTag NOTIFY changed)

public:
    using ToggleHandler = std::function<void(const QString& tag, bool selected)>;
    using NoteHandler = std::function<void(const std::shared_ptr<NoteEntry>& note)>;
    explicit TagUsageViewModel(QObject* parent = nullptr);

    void setToggleHandler(ToggleHandler handler) { toggle_ = std::move(handler); }
    void setNoteHandler(NoteHandler handler) { open_ = std::move(handler); }
    void setContent(OrderedMap<QString, int> counts, QList<std::shared_ptr<NoteEntry>> notes, QSet<QString> selected,
                    QDateTime now, Brightness brightness);
    // The sidebar left the view: the next one starts with nothing expanded.
    void reset();

    QVariantList sections() const { return sections_; }
    QVariantList insights() const { return insights_; }
    bool insightsExpanded() const { return insightsExpanded_; }
    bool empty() const { return empty_; }
    QString expandedTag() const { return expandedTag_.value_or(QString()); }

    Q_INVOKABLE void tapChip(const QString& tag);
    Q_INVOKABLE void toggleSection(const QString& type);
    Q_INVOKABLE void toggleInsights();
    Q_INVOKABLE void openNote(const QString& file);

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    OrderedMap<QString, int> counts_;
    QList<std::shared_ptr<NoteEntry>> notes_;
    QSet<QString> selected_;
    QDateTime now_;
    Brightness brightness_ = Brightness::light;
    std::optional<QString> expandedTag_;
    QSet<QString> collapsedSections_;
    bool insightsExpanded_ = false;
    QVariantList sections_;
    QVariantList insights_;
    bool empty_ = true;
    ToggleHandler toggle_;
    NoteHandler open_;
};
