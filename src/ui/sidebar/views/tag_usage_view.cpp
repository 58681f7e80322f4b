#include "ui/sidebar/views/tag_usage_view.h"

#include "core/tags/tag_insights.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"

#include <algorithm>

namespace tessik::detail_tag_usage_view {

QStringList presentIn(const QStringList& tags, const OrderedMap<QString, int>& counts) {
    QStringList out;
    for (const QString& t : tags) {
        if (counts.contains(t)) out << t;
    }
    return out;
}

}  // namespace tessik::detail_tag_usage_view

namespace dtu = tessik::detail_tag_usage_view;

namespace tag_usage {

Lists buildLists(const OrderedMap<QString, int>& counts, const TagServiceV2& store) {
    Lists l;
    l.recent = dtu::presentIn(store.getRecentTags(15), counts);
    l.hot = dtu::presentIn(store.getHotTags(15), counts);
    QSet<QString> known;
    for (const QString& t : store.getRecentTags(20)) known.insert(t);
    for (const QString& t : store.getHotTags(20)) known.insert(t);
    QList<std::pair<QString, int>> rest;
    for (const auto& [tag, count] : counts) {
        if (!known.contains(tag)) rest.append({tag, count});
    }
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (int i = 0; i < rest.size() && i < 10; ++i) l.suggested << rest[i].first;
    return l;
}

QList<std::shared_ptr<NoteEntry>> matchingNotes(const QString& tag, const QList<std::shared_ptr<NoteEntry>>& notes) {
    const QString key = tag.toLower();
    QList<std::shared_ptr<NoteEntry>> out;
    for (const auto& n : notes) {
        const QStringList tags = n->meta().tags();
        if (std::any_of(tags.begin(), tags.end(), [&](const QString& t) { return t.toLower() == key; })) out << n;
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->updatedMs() > b->updatedMs(); });
    return out;
}

QString relativeTime(const QDateTime& updated, const QDateTime& now) {
    const qint64 ms = updated.msecsTo(now);
    const qint64 minutes = ms / 60000;
    if (minutes < 60) return QString::number(std::max<qint64>(0, minutes)) + QLatin1Char('m');
    const qint64 hours = ms / 3600000;
    if (hours < 24) return QString::number(hours) + QLatin1Char('h');
    const qint64 days = ms / 86400000;
    if (days < 7) return QString::number(days) + QLatin1Char('d');
    if (days < 30) return QString::number(days / 7) + QLatin1Char('w');
    if (days < 365) return QString::number(days / 30) + QStringLiteral("mo");
    return updated.toString(QStringLiteral("yy/MM"));
}

QString suggestedSuffix(int noteCount, bool chinese) {
    return QStringLiteral("· ") + QString::number(noteCount) + (chinese ? QStringLiteral("篇") : QString());
}

}  // namespace tag_usage

TagUsageViewModel::TagUsageViewModel(QObject* parent) : QObject(parent) {}

void TagUsageViewModel::setContent(OrderedMap<QString, int> counts, QList<std::shared_ptr<NoteEntry>> notes,
                                   QSet<QString> selected, QDateTime now, Brightness brightness) {
    counts_ = std::move(counts);
    notes_ = std::move(notes);
    selected_ = std::move(selected);
    now_ = std::move(now);
    brightness_ = brightness;
    rebuild();
}

void TagUsageViewModel::reset() {
    expandedTag_.reset();
    collapsedSections_.clear();
    insightsExpanded_ = false;
}

void TagUsageViewModel::rebuild() {
    const TagServiceV2& store = TagServiceV2::instance();
    const tag_usage::Lists lists = tag_usage::buildLists(counts_, store);
    sections_.clear();
    insights_.clear();
    empty_ = lists.recent.isEmpty() && lists.hot.isEmpty() && lists.suggested.isEmpty();
    if (empty_) {
        Q_EMIT changed();
        return;
    }
    QList<TaggedNote> tagged;
    tagged.reserve(notes_.size());
    for (const auto& n : notes_) {
        std::weak_ptr<NoteEntry> weak = n;
        tagged << TaggedNote{n->file(), [weak] {
                                 auto note = weak.lock();
                                 return note ? note->meta().tags() : QStringList();
                             }};
    }
    for (const TagInsight& insight : TagInsightEngine::analyze(tagged, counts_, store)) {
        insights_ << QVariantMap{{QStringLiteral("type"), int(insight.type)}, {QStringLiteral("text"), insight.text()}};
    }
    const bool zh = interfaceIsChinese();
    struct Section {
        const char* type;
        QString title;
        const char* icon;
        const QStringList* tags;
    };
    const Section defs[] = {
        {"recent", bilingual(QStringLiteral("Recent"), QStringLiteral("最近使用")), "history", &lists.recent},
        {"hot", bilingual(QStringLiteral("Frequently Used"), QStringLiteral("高频标签")), "local_fire_department", &lists.hot},
        {"recommended", bilingual(QStringLiteral("Suggested"), QStringLiteral("推荐标签")), "auto_awesome", &lists.suggested},
    };
    for (const Section& s : defs) {
        if (s.tags->isEmpty()) continue;
        const QString type = QString::fromLatin1(s.type);
        const bool hot = type == QLatin1String("hot");
        qint64 usageMax = 1;
        if (hot) {
            for (const QString& t : *s.tags) usageMax = std::max(usageMax, store.getTagUsageCount(t));
        }
        QVariantList chips;
        bool anySelected = false;
        bool holdsExpanded = false;
        for (const QString& t : *s.tags) {
            const int count = counts_.value(t, 0);
            const qint64 usage = store.getTagUsageCount(t);
            const bool expanded = expandedTag_ == t;
            anySelected = anySelected || selected_.contains(t);
            holdsExpanded = holdsExpanded || expanded;
            QString suffix;
            double bar = -1;  // none
            if (type == QLatin1String("recent") && count > 0) suffix = QString::number(count);
            if (hot && usage > 0) {
                suffix = QString::number(usage);
                bar = std::clamp(double(usage) / double(usageMax), 0.0, 1.0);
            }
            if (type == QLatin1String("recommended") && count > 0) suffix = tag_usage::suggestedSuffix(count, zh);
            chips << QVariantMap{{QStringLiteral("tag"), t},
                                 {QStringLiteral("expanded"), expanded},
                                 {QStringLiteral("highlighted"), expanded || selected_.contains(t)},
                                 {QStringLiteral("suffix"), suffix},
                                 {QStringLiteral("bar"), bar},
                                 {QStringLiteral("color"), store.getStyle(t).getPrimaryColor(brightness_)}};
        }
        QVariantMap preview;
        if (holdsExpanded) {
            const auto matches = tag_usage::matchingNotes(*expandedTag_, notes_);
            QVariantList rows;
            for (int i = 0; i < matches.size() && i < 5; ++i) {
                const auto& n = matches[i];
                rows << QVariantMap{{QStringLiteral("file"), n->file()},
                                    {QStringLiteral("title"), n->title().isEmpty()
                                                                  ? bilingual(QStringLiteral("(Untitled)"), QStringLiteral("(无标题)"))
                                                                  : n->title()},
                                    {QStringLiteral("time"), tag_usage::relativeTime(n->updated(), now_)}};
            }
            preview = {{QStringLiteral("rows"), rows},
                       {QStringLiteral("more"), matches.size() > 5
                                                    ? bilingual(QStringLiteral("See all %1 notes →"), QStringLiteral("查看全部 %1 篇 →"))
                                                          .arg(matches.size())
                                                    : QString()}};
        }
        sections_ << QVariantMap{{QStringLiteral("type"), type},
                                 {QStringLiteral("title"), s.title},
                                 {QStringLiteral("icon"), QString::fromLatin1(s.icon)},
                                 {QStringLiteral("tagCount"), int(s.tags->size())},
                                 {QStringLiteral("anySelected"), anySelected},
                                 {QStringLiteral("expanded"), !collapsedSections_.contains(type)},
                                 {QStringLiteral("chips"), chips},
                                 {QStringLiteral("preview"), preview}};
    }
    Q_EMIT changed();
}

void TagUsageViewModel::tapChip(const QString& tag) {
    // The page's handler records the use of a tag it adds; recording here
    // as well counted every expansion twice.
    if (expandedTag_ == tag) {
        expandedTag_.reset();
        if (toggle_) toggle_(tag, false);
    } else {
        if (expandedTag_ && toggle_) toggle_(*expandedTag_, false);
        expandedTag_ = tag;
        if (toggle_) toggle_(tag, true);
    }
    rebuild();
}

void TagUsageViewModel::toggleSection(const QString& type) {
    if (!collapsedSections_.remove(type)) collapsedSections_.insert(type);
    rebuild();
}

void TagUsageViewModel::toggleInsights() {
    insightsExpanded_ = !insightsExpanded_;
    Q_EMIT changed();
}

void TagUsageViewModel::openNote(const QString& file) {
    for (const auto& n : notes_) {
        if (n->isFile(file)) {
            if (open_) open_(n);
            return;
        }
    }
}
