#pragma once
// The Topics dimension's timeline: one topic's notes in five calendar
// periods (this week from Monday, last week, this month, last month, older),
// each with a one-sentence AI summary on request. Period labels and the
// summary texts follow the operating system's language.
#include "core/ai/topic/ai_topic_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

namespace topic_timeline {

enum class Period { thisWeek, lastWeek, thisMonth, lastMonth, older };

struct PeriodStarts {
    QDateTime thisWeek;
    QDateTime lastWeek;
    QDateTime thisMonth;
    QDateTime lastMonth;
};
PeriodStarts periodStarts(const QDateTime& now);
// The starts as milliseconds since the epoch, in the order above.
std::array<qint64, 4> startsMs(const PeriodStarts& starts);
// The first period, in the order above, whose start lies strictly before
// the update time (milliseconds since the epoch).
Period periodOf(qint64 updatedMs, const std::array<qint64, 4>& startsMs);
QString periodLabel(Period period, bool chinese);
// Whether the operating system's language is Chinese.
bool systemChinese();

struct Group {
    Period period;
    QList<std::shared_ptr<NoteEntry>> notes;  // newest first
    std::optional<QString> summary;
    bool summarizing = false;
};
QList<Group> buildGroups(const QList<std::shared_ptr<NoteEntry>>& notes, const QDateTime& now);

}  // namespace topic_timeline

class TopicTimelineModel;

// The timeline as one list: each period's header row, then a row per note,
// so that a view makes only the rows in sight.
class TopicTimelineRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1,  // "header" or "note"
        groupRole,
        noteIndexRole,  // the note's place in its group
        lastRole,   // the group's last note
        noteCountRole,  // the group's notes
        labelRole,
        summaryRole,
        hasSummaryRole,
        summarizingRole,
        buttonTextRole,
        fileRole,
        titleRole,
        dateRole,
        roleColorRole,
    };
    explicit TopicTimelineRows(const TopicTimelineModel& owner);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void regroup(QList<topic_timeline::Group>& groups, QList<topic_timeline::Group> next);
    void groupChanged(int group);
    void notesChanged();

private:
    struct Row {
        int group;
        int note;  // -1: the header
    };
    const TopicTimelineModel& owner_;
    QList<Row> rows_;
    QList<int> headerRows_;
};

class TopicTimelineModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool aiConfigured READ aiConfigured NOTIFY changed)
    Q_PROPERTY(QString topic READ topic NOTIFY changed)

public:
    using NoteHandler = std::function<void(const std::shared_ptr<NoteEntry>&)>;
    explicit TopicTimelineModel(QObject* parent = nullptr);
    ~TopicTimelineModel() override;

    void setOpenHandler(NoteHandler open) { open_ = std::move(open); }
    // Regroups when the topic, the note ids or an update time changed; a
    // group whose period and notes stayed keeps its summary.
    void setContent(QString topic, QList<std::shared_ptr<NoteEntry>> notes, QDateTime now);
    void setChinese(std::optional<bool> chinese) { chinese_ = chinese; }
    void reset();

    QAbstractItemModel* rows() { return &rows_; }
    bool aiConfigured() const;
    QString topic() const { return topic_; }
    const QList<topic_timeline::Group>& groups() const { return groups_; }

    Q_INVOKABLE void summarize(int group);
    Q_INVOKABLE void openNote(const QString& file);

Q_SIGNALS:
    void changed();

private:
    friend class TopicTimelineRows;
    bool chinese() const { return chinese_.value_or(topic_timeline::systemChinese()); }
    QCoro::Task<void> runSummary(int group, quint64 generation);

    QString topic_;
    QList<std::shared_ptr<NoteEntry>> notes_;
    // What the groups were built from: note id and update time.
    QList<std::pair<QString, qint64>> builtFrom_;
    bool built_ = false;
    QList<topic_timeline::Group> groups_;
    quint64 generation_ = 0;
    std::optional<bool> chinese_;
    NoteHandler open_;
    TopicTimelineRows rows_{*this};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
