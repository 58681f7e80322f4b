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

Period periodOf(const QDateTime& updated, const PeriodStarts& s) {
    if (s.thisWeek < updated) return Period::thisWeek;
    if (s.lastWeek < updated) return Period::lastWeek;
    if (s.thisMonth < updated) return Period::thisMonth;
    if (s.lastMonth < updated) return Period::lastMonth;
    return Period::older;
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
    auto sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->updated() > b->updated(); });
    const PeriodStarts starts = periodStarts(now);
    QList<Group> all;
    for (Period p : {Period::thisWeek, Period::lastWeek, Period::thisMonth, Period::lastMonth, Period::older}) {
        all.append(Group{p, {}, std::nullopt, false});
    }
    for (const auto& n : sorted) all[int(periodOf(n->updated(), starts))].notes << n;
    QList<Group> out;
    for (Group& g : all) {
        if (!g.notes.isEmpty()) out << std::move(g);
    }
    return out;
}

}  // namespace topic_timeline

namespace tl = topic_timeline;

TopicTimelineModel::TopicTimelineModel(QObject* parent) : QObject(parent) {
    connect(&AiTopicService::instance(), &AiTopicService::classificationsChanged, this, &TopicTimelineModel::changed);
}

TopicTimelineModel::~TopicTimelineModel() { *alive_ = false; }

void TopicTimelineModel::reset() {
    built_ = false;
    groups_.clear();
    builtFrom_.clear();
    ++generation_;
}

void TopicTimelineModel::setContent(QString topic, QList<std::shared_ptr<NoteEntry>> notes, QDateTime now) {
    QList<std::pair<QString, qint64>> from;
    for (const auto& n : notes) from.append({n->id(), n->updated().toMSecsSinceEpoch()});
    std::sort(from.begin(), from.end());
    notes_ = std::move(notes);
    if (built_ && topic == topic_ && from == builtFrom_) {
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
    groups_ = std::move(next);
    built_ = true;
    ++generation_;
    Q_EMIT changed();
}

QVariantList TopicTimelineModel::groupRows() const {
    QVariantList out;
    const bool zh = chinese();
    const AiTopicService& topics = AiTopicService::instance();
    for (const tl::Group& g : groups_) {
        QVariantList rows;
        for (const auto& n : g.notes) {
            const TopicRole role = topics.classify(*n).role;
            rows << QVariantMap{{QStringLiteral("file"), n->file()},
                                {QStringLiteral("title"), n->title()},
                                {QStringLiteral("date"), n->updated().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                                {QStringLiteral("roleColor"), QColor::fromRgba(topic_board::laneOf(role).color)}};
        }
        out << QVariantMap{{QStringLiteral("label"), tl::periodLabel(g.period, zh)},
                           {QStringLiteral("count"), int(g.notes.size())},
                           {QStringLiteral("summary"), g.summary.value_or(QString())},
                           {QStringLiteral("hasSummary"), g.summary.has_value()},
                           {QStringLiteral("summarizing"), g.summarizing},
                           {QStringLiteral("buttonText"), zh ? QStringLiteral("AI 总结") : QStringLiteral("AI Summary")},
                           {QStringLiteral("notes"), rows}};
    }
    return out;
}

bool TopicTimelineModel::aiConfigured() const { return AiService::instance().provider() != nullptr; }

void TopicTimelineModel::summarize(int group) {
    if (group < 0 || group >= groups_.size() || groups_[group].summarizing) return;
    groups_[group].summarizing = true;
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
    Q_EMIT changed();
}

void TopicTimelineModel::openNote(const QString& file) {
    for (const auto& n : notes_) {
        if (n->file() == file) {
            if (open_) open_(n);
            return;
        }
    }
}
