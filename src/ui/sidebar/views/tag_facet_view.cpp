#include "ui/sidebar/views/tag_facet_view.h"

#include "core/library/library_entries.h"
#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/tag_domain/domain_preview_dialog.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <algorithm>

namespace tessik::detail_tag_facet_view {

struct SemanticRow {
    SemanticColor color;
    const char* en;
    const char* zh;
    const char* icon;
};

// Section order is the row order; other colours fall to "Uncategorized".
const SemanticRow kSemanticRows[] = {
    {SemanticColor::work, "Work", "工作", "work"},
    {SemanticColor::learning, "Learning", "学习", "school"},
    {SemanticColor::creative, "Creative", "创意", "palette"},
    {SemanticColor::personal, "Personal", "个人", "person"},
    {SemanticColor::health, "Health", "健康", "favorite_border"},
    {SemanticColor::finance, "Finance", "财务", "account_balance_wallet"},
    {SemanticColor::travel, "Travel", "旅行", "flight"},
    {SemanticColor::social, "Social", "社交", "people"},
};

tag_facets::Group uncategorized(Brightness brightness) {
    tag_facets::Group g;
    g.key = QStringLiteral("uncategorized");
    g.label = bilingual(QStringLiteral("Uncategorized"), QStringLiteral("未分类"));
    g.icon = QStringLiteral("label_outline");
    g.accent = QColor::fromRgba(brightness == Brightness::light ? 0xFF4B5563 : 0xFF9CA3AF);
    return g;
}

void finish(tag_facets::Group& g, const OrderedMap<QString, int>& counts, const QSet<QString>& selected) {
    tag_facets::sortByCharacterCode(g.tags);
    for (const QString& t : g.tags) {
        g.countSum += counts.value(t, 0);
        if (selected.contains(t)) g.anySelected = true;
    }
}

}  // namespace tessik::detail_tag_facet_view

namespace dtf = tessik::detail_tag_facet_view;

namespace tag_facets {

void sortByCharacterCode(QStringList& tags) { std::sort(tags.begin(), tags.end()); }

QList<Group> build(const OrderedMap<QString, int>& counts, const QSet<QString>& selected,
                   const TagDomainService& domains, const TagServiceV2& store, Brightness brightness) {
    QList<Group> out;
    const QStringList keys = counts.keys();
    if (domains.hasDomains()) {
        for (const TagDomain& d : domains.domains()) {
            Group g;
            g.key = d.id;
            g.label = d.label;
            g.icon = d.resolveIcon();
            g.accent = d.resolveColor(brightness);
            for (const QString& t : d.tagIds) {
                if (counts.contains(t) && !g.tags.contains(t)) g.tags << t;
            }
            if (g.tags.isEmpty()) continue;
            dtf::finish(g, counts, selected);
            out << g;
        }
        Group rest = dtf::uncategorized(brightness);
        const QSet<QString> loose = domains.uncategorizedTags(keys);
        for (const QString& t : keys) {
            if (loose.contains(t)) rest.tags << t;
        }
        if (!rest.tags.isEmpty()) {
            dtf::finish(rest, counts, selected);
            out << rest;
        }
        return out;
    }
    QList<Group> bySemantic;
    for (const dtf::SemanticRow& row : dtf::kSemanticRows) {
        Group g;
        g.key = enumName(row.color);
        g.label = bilingual(QString::fromUtf8(row.en), QString::fromUtf8(row.zh));
        g.icon = QString::fromLatin1(row.icon);
        const ColorPair pair = semanticPalette(row.color);
        g.accent = brightness == Brightness::light ? pair.light : pair.dark;
        bySemantic << g;
    }
    Group rest = dtf::uncategorized(brightness);
    for (const QString& t : keys) {
        const std::optional<SemanticColor> c = store.getStyle(t).semantic;
        auto it = std::find_if(std::begin(dtf::kSemanticRows), std::end(dtf::kSemanticRows),
                               [&](const dtf::SemanticRow& r) { return c && r.color == *c; });
        if (it == std::end(dtf::kSemanticRows)) {
            rest.tags << t;
        } else {
            bySemantic[int(it - std::begin(dtf::kSemanticRows))].tags << t;
        }
    }
    for (Group& g : bySemantic) {
        if (g.tags.isEmpty()) continue;
        dtf::finish(g, counts, selected);
        out << g;
    }
    if (!rest.tags.isEmpty()) {
        dtf::finish(rest, counts, selected);
        out << rest;
    }
    return out;
}

OrderedMap<QString, int> tagCounts(const QList<std::shared_ptr<NoteEntry>>& notes) {
    OrderedMap<QString, int> counts;
    const QStringList& labels = library::dateFilterLabels();
    for (const auto& n : notes) {
        const QStringList tags = n->meta().tags();
        for (qsizetype i = 0; i < tags.size(); ++i) {
            const QString& t = tags[i];
            // A note names a handful of tags: a look back beats a set per note.
            if (std::find(tags.begin(), tags.begin() + i, t) != tags.begin() + i || labels.contains(t)) continue;
            counts[t] += 1;
        }
    }
    return counts;
}

}  // namespace tag_facets

TagFacetViewModel::TagFacetViewModel(QObject* parent) : QObject(parent) {}

void TagFacetViewModel::setContent(OrderedMap<QString, int> counts, QSet<QString> selected, Brightness brightness) {
    counts_ = std::move(counts);
    selected_ = std::move(selected);
    brightness_ = brightness;
    rebuild();
}

void TagFacetViewModel::rebuild() {
    const TagServiceV2& store = TagServiceV2::instance();
    const QList<tag_facets::Group> groups =
        tag_facets::build(counts_, selected_, TagDomainService::instance(), store, brightness_);
    groups_.clear();
    for (const tag_facets::Group& g : groups) {
        QVariantList chips;
        for (const QString& t : g.tags) {
            chips << QVariantMap{{QStringLiteral("tag"), t},
                                 {QStringLiteral("count"), counts_.value(t, 0)},
                                 {QStringLiteral("selected"), selected_.contains(t)},
                                 {QStringLiteral("color"), store.getStyle(t).getPrimaryColor(brightness_)}};
        }
        groups_ << QVariantMap{{QStringLiteral("key"), g.key},
                               {QStringLiteral("label"), g.label},
                               {QStringLiteral("icon"), g.icon},
                               {QStringLiteral("accent"), g.accent},
                               {QStringLiteral("tagCount"), int(g.tags.size())},
                               {QStringLiteral("countSum"), g.countSum},
                               {QStringLiteral("anySelected"), g.anySelected},
                               {QStringLiteral("expanded"), !collapsed_.contains(g.key)},
                               {QStringLiteral("chips"), chips}};
    }
    empty_ = groups.isEmpty() && counts_.isEmpty();
    Q_EMIT changed();
}

void TagFacetViewModel::tapChip(const QString& tag) {
    if (toggle_) toggle_(tag, !selected_.contains(tag));
}

void TagFacetViewModel::toggleGroup(const QString& key) {
    if (!collapsed_.remove(key)) collapsed_.insert(key);
    rebuild();
}

bool TagFacetViewModel::hasDomains() const { return TagDomainService::instance().hasDomains(); }

void TagFacetViewModel::classify(QQuickItem* context) {
    if (classifying_) return;
    QCoro::connect(runClassification(context), this, [] {});
}

QCoro::Task<void> TagFacetViewModel::runClassification(QQuickItem* context) {
    if (classifying_) co_return;
    std::weak_ptr<bool> alive = alive_;
    QPointer<QQuickItem> at(context);
    classifying_ = true;
    Q_EMIT changed();
    const QString failed = bilingual(QStringLiteral("Classification failed"), QStringLiteral("分类失败"));
    try {
        ClassificationResult result;
        if (classifier_) {
            auto asking = classifier_();
            result = co_await std::move(asking);
        } else {
            AiTagClassifier classifier(TagServiceV2::instance());
            auto asking = classifier.classify();
            result = co_await std::move(asking);
        }
        if (alive.expired()) co_return;
        if (result.message || result.domains.isEmpty()) {
            if (snack_) snack_(result.message.value_or(failed));
        } else {
            QSet<QString> assigned;
            for (const TagDomain& d : result.domains) assigned.unite(QSet<QString>(d.tagIds.begin(), d.tagIds.end()));
            QSet<QString> uncategorized;
            for (const QString& t : counts_.keys()) {
                if (!assigned.contains(t)) uncategorized.insert(t);
            }
            const QString source = result.source == ClassificationSource::ai ? QStringLiteral("AI") : QStringLiteral("Rule");
            std::optional<QList<TagDomain>> accepted;
            auto reviewing = preview_ ? preview_(at.data(), result.domains, source, uncategorized)
                                      : showDomainPreviewDialog(at.data(), result.domains, source, uncategorized);
            accepted = co_await std::move(reviewing);
            if (alive.expired()) co_return;
            if (accepted) {
                auto saving = TagDomainService::instance().setDomains(*accepted);
                co_await std::move(saving);
                if (alive.expired()) co_return;
                rebuild();
            }
        }
    } catch (...) {
        if (alive.expired()) co_return;
        if (snack_) snack_(failed + QStringLiteral(": ") + failureMessage(std::current_exception()));
    }
    classifying_ = false;
    Q_EMIT changed();
}
