#include "ui/topic/topic_timeline.h"

#include "core/ai/ai_service.h"
#include "core/ai/topic/topic_insight_service.h"
#include "models/note_model.h"
#include "ui/topic/topic_board.h"
#include "utils/errors.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace topic_timeline {

PeriodStarts periodStarts(const QDateTime& now) {
    const QDate today = now.date();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    PeriodStarts s;
    s.thisWeek = QDateTime(monday, QTime(0, 0));
    s.lastWeek = QDateTime(monday.addDays(-7), QTime(0, 0));
    s.thisMonth = QDateTime(firstOfMonth, QTime(0, 0));
    s.lastMonth = QDateTime(firstOfMonth.addMonths(-1), QTime(0, 0));
    return s;
}

std::array<qint64, 4> startsMs(const PeriodStarts& s) {
    return {s.thisWeek.toMSecsSinceEpoch(), s.lastWeek.toMSecsSinceEpoch(), s.thisMonth.toMSecsSinceEpoch(),
            s.lastMonth.toMSecsSinceEpoch()};
}

Period periodOf(qint64 updatedMs, const std::array<qint64, 4>& startsMs) {
    int period = 0;
    while (period < 4 && startsMs[period] >= updatedMs) ++period;
    return Period(period);
}

QString periodLabel(Period period, bool chinese) {
    switch (period) {
    case Period::thisWeek: return chinese ? QStringLiteral("本周") : QStringLiteral("This Week");
    case Period::lastWeek: return chinese ? QStringLiteral("上周") : QStringLiteral("Last Week");
    case Period::thisMonth: return chinese ? QStringLiteral("本月") : QStringLiteral("This Month");
    case Period::lastMonth: return chinese ? QStringLiteral("上月") : QStringLiteral("Last Month");
    case Period::older: return chinese ? QStringLiteral("更早") : QStringLiteral("Older");
    }
    return QString();
}

bool systemChinese() { return QLocale::system().language() == QLocale::Chinese; }

QList<Group> buildGroups(const QList<std::shared_ptr<NoteEntry>>& notes, const QDateTime& now) {
    // Compared as milliseconds: a local time made for each comparison looked
    // the time zone up each time, 60 ms for 10,000 notes.
    auto sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->updatedMs() > b->updatedMs(); });
    const std::array<qint64, 4> starts = startsMs(periodStarts(now));
    QList<Group> all;
    for (Period p : {Period::thisWeek, Period::lastWeek, Period::thisMonth, Period::lastMonth, Period::older}) {
        all.append(Group{p, {}, std::nullopt, false});
    }
    for (const auto& n : sorted) all[int(periodOf(n->updatedMs(), starts))].notes << n;
    QList<Group> out;
    for (Group& g : all) {
        if (!g.notes.isEmpty()) out << std::move(g);
    }
    return out;
}

}  // namespace topic_timeline

namespace tl = topic_timeline;

TopicTimelineRows::TopicTimelineRows(const TopicTimelineModel& owner) : owner_(owner) {}

int TopicTimelineRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QHash<int, QByteArray> TopicTimelineRows::roleNames() const {
    return {{kindRole, "kind"},
            {groupRole, "group"},
            {noteIndexRole, "noteIndex"},
            {lastRole, "last"},
            {noteCountRole, "noteCount"},
            {labelRole, "label"},
            {summaryRole, "summary"},
            {hasSummaryRole, "hasSummary"},
            {summarizingRole, "summarizing"},
            {buttonTextRole, "buttonText"},
            {fileRole, "file"},
            {titleRole, "title"},
            {dateRole, "date"},
            {roleColorRole, "roleColor"}};
}

QVariant TopicTimelineRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row row = rows_[index.row()];
    const tl::Group& g = owner_.groups_[row.group];
    switch (role) {
    case kindRole: return row.note < 0 ? QStringLiteral("header") : QStringLiteral("note");
    case groupRole: return row.group;
    case noteIndexRole: return row.note;
    case lastRole: return row.note == g.notes.size() - 1;
    case noteCountRole: return int(g.notes.size());
    case labelRole: return tl::periodLabel(g.period, owner_.chinese());
    case summaryRole: return g.summary.value_or(QString());
    case hasSummaryRole: return g.summary.has_value();
    case summarizingRole: return g.summarizing;
    case buttonTextRole: return owner_.chinese() ? QStringLiteral("AI 总结") : QStringLiteral("AI Summary");
    default: break;
    }
    // A header has no note: empty values of the roles' types.
    if (row.note < 0) return role == roleColorRole ? QVariant(QColor()) : QVariant(QString());
    const NoteEntry& n = *g.notes[row.note];
    switch (role) {
    case fileRole: return n.file();
    case titleRole: return n.title();
    case dateRole: return n.updated().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case roleColorRole:
        return QColor::fromRgba(topic_board::laneOf(AiTopicService::instance().classify(n).role).color);
    default: return QString();
    }
}

void TopicTimelineRows::regroup(QList<tl::Group>& groups, QList<tl::Group> next) {
    beginResetModel();
    groups = std::move(next);
    rows_.clear();
    headerRows_.clear();
    for (int g = 0; g < groups.size(); ++g) {
        headerRows_ << int(rows_.size());
        rows_.append({g, -1});
        for (int i = 0; i < groups[g].notes.size(); ++i) rows_.append({g, i});
    }
    endResetModel();
}

void TopicTimelineRows::groupChanged(int group) {
    if (group < 0 || group >= headerRows_.size()) return;
    const int first = headerRows_[group];
    const int last = first + int(owner_.groups_[group].notes.size());
    // The notes' rows too: the rail beside them follows the summary's height.
    Q_EMIT dataChanged(index(first), index(last), {summaryRole, hasSummaryRole, summarizingRole});
}

void TopicTimelineRows::notesChanged() {
    if (rows_.isEmpty()) return;
    Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {titleRole, dateRole, roleColorRole});
}

TopicTimelineModel::TopicTimelineModel(QObject* parent) : QObject(parent) {
    connect(&AiTopicService::instance(), &AiTopicService::classificationsChanged, this, [this] {
        rows_.notesChanged();
        Q_EMIT changed();
    });
}

TopicTimelineModel::~TopicTimelineModel() { *alive_ = false; }

void TopicTimelineModel::reset() {
    built_ = false;
    rows_.regroup(groups_, {});
    builtFrom_.clear();
    ++generation_;
}

void TopicTimelineModel::setContent(QString topic, QList<std::shared_ptr<NoteEntry>> notes, QDateTime now) {
    QList<std::pair<QString, qint64>> from;
    for (const auto& n : notes) from.append({n->id(), n->updatedMs()});
    std::sort(from.begin(), from.end());
    notes_ = std::move(notes);
    if (built_ && topic == topic_ && from == builtFrom_) {
        rows_.notesChanged();
        Q_EMIT changed();
        return;
    }
    QList<tl::Group> next = tl::buildGroups(notes_, now);
    // A period that holds the same notes keeps what was said about it.
    for (tl::Group& g : next) {
        if (topic != topic_) break;
        for (const tl::Group& old : groups_) {
            if (old.period == g.period && old.notes == g.notes) {
                g.summary = old.summary;
            }
        }
    }
    topic_ = std::move(topic);
    builtFrom_ = std::move(from);
    rows_.regroup(groups_, std::move(next));
    built_ = true;
    ++generation_;
    Q_EMIT changed();
}

bool TopicTimelineModel::aiConfigured() const { return AiService::instance().provider() != nullptr; }

void TopicTimelineModel::summarize(int group) {
    if (group < 0 || group >= groups_.size() || groups_[group].summarizing) return;
    groups_[group].summarizing = true;
    rows_.groupChanged(group);
    Q_EMIT changed();
    runSummary(group, generation_);
}

QCoro::Task<void> TopicTimelineModel::runSummary(int group, quint64 generation) {
    std::weak_ptr<bool> alive = alive_;
    const tl::Group& g = groups_[group];
    const bool zh = chinese();
    const QString label = tl::periodLabel(g.period, zh);
    QList<NoteDigest> digests;
    for (const auto& n : g.notes) digests << digestOf(*n, AiTopicService::instance().classify(*n).role);
    QString summary;
    try {
        const QString text = co_await TopicInsightService::instance().phaseSummary(label, std::move(digests), topic_);
        summary = text.isEmpty() ? (zh ? QStringLiteral("未生成总结。") : QStringLiteral("No summary generated.")) : text;
    } catch (...) {
        summary = (zh ? QStringLiteral("失败: ") : QStringLiteral("Failed: ")) + failureMessage(std::current_exception());
    }
    // A summary for groups that were rebuilt meanwhile is not shown.
    if (alive.expired() || generation != generation_ || group >= groups_.size()) co_return;
    groups_[group].summary = summary;
    groups_[group].summarizing = false;
    rows_.groupChanged(group);
    Q_EMIT changed();
}

void TopicTimelineModel::openNote(const QString& file) {
    for (const auto& n : notes_) {
        if (n->isFile(file)) {
            if (open_) open_(n);
            return;
        }
    }
}
