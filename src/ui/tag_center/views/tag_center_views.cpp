#include "ui/tag_center/views/tag_center_views.h"

#include "core/tags/tag_service.h"
#include "utils/bilingual.h"
#include "utils/json_variant.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <random>

namespace tag_center_views {

QStringList filtered(const TagGraph& graph, const QString& query) {
    const QString q = query.toLower();
    QStringList out;
    for (const TagNodePtr& n : graph.nodes()) {
        if (q.isEmpty() || n->name.toLower().contains(q)) out << n->tagId;
    }
    return out;
}

QStringList listOrder(const TagGraph& graph, const QString& query, SortOption sort, bool ascending) {
    QStringList ids = filtered(graph, query);
    QHash<QString, QString> names;
    QHash<QString, int> children;
    for (const QString& id : ids) {
        names.insert(id, graph.getNode(id)->name.toLower());
        if (sort == SortOption::children) children.insert(id, int(graph.getEffectiveChildren(id).size()));
    }
    std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
        if (sort == SortOption::name) {
            const int c = QString::compare(names.value(a), names.value(b), Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        }
        return ascending ? children.value(a) < children.value(b) : children.value(a) > children.value(b);
    });
    return ids;
}

QStringList cardOrder(const TagGraph& graph, const QString& query) {
    QStringList ids = filtered(graph, query);
    std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
        return QString::compare(graph.getNode(a)->name, graph.getNode(b)->name, Qt::CaseSensitive) < 0;
    });
    return ids;
}

QString lastUsedText(qint64 usedMs, qint64 nowMs) {
    const qint64 age = nowMs - usedMs;
    const qint64 minutes = age / 60000;
    if (minutes < 1) return bilingual(QStringLiteral("Just now"), QStringLiteral("刚刚"));
    if (minutes < 60) return bilingual(QStringLiteral("%1 m ago").arg(minutes), QStringLiteral("%1 分钟前").arg(minutes));
    const qint64 hours = minutes / 60;
    if (hours < 24) return bilingual(QStringLiteral("%1 h ago").arg(hours), QStringLiteral("%1 小时前").arg(hours));
    const qint64 days = hours / 24;
    if (days < 7) return bilingual(QStringLiteral("%1 days ago").arg(days), QStringLiteral("%1天前").arg(days));
    const QDate d = QDateTime::fromMSecsSinceEpoch(usedMs).date();
    return QStringLiteral("%1/%2").arg(d.month()).arg(d.day());
}

QString cardTooltip(const TagServiceV2& store, const QString& tagId, qint64 nowMs) {
    const TagGraph& graph = store.graph();
    const TagNodePtr node = graph.getNode(tagId);
    if (!node) return QString();
    QStringList lines;
    const QStringList children = graph.getEffectiveChildren(tagId);
    QStringList names;
    for (const QString& c : children) {
        if (names.size() == 8) break;
        if (const TagNodePtr n = store.getTag(c)) names << n->name;
    }
    if (!names.isEmpty()) {
        QString joined = names.join(QStringLiteral(", "));
        if (children.size() > 8) joined += QStringLiteral(", +%1").arg(children.size() - 8);
        lines << bilingual(QStringLiteral("Includes: "), QStringLiteral("包含: ")) + joined;
    }
    if (!node->parents.isEmpty()) {
        QStringList parents;
        for (const QString& p : node->parents) {
            if (const TagNodePtr n = store.getTag(p)) parents << n->name;
        }
        if (!parents.isEmpty()) lines << bilingual(QStringLiteral("Belongs to: "), QStringLiteral("所属: ")) + parents.join(QStringLiteral(", "));
    } else if (const std::optional<QString> inferred = graph.getInferredParent(tagId)) {
        if (const TagNodePtr n = store.getTag(*inferred)) {
            lines << bilingual(QStringLiteral("Belongs to: %1 (inferred)").arg(n->name),
                               QStringLiteral("所属: %1 (推断)").arg(n->name));
        }
    }
    if (node->lastUsedAt) lines << lastUsedText(*node->lastUsedAt, nowMs);
    return lines.join(QLatin1Char('\n'));
}

QString variantWord(const QString& variantName) {
    if (variantName.isEmpty()) return variantName;
    return variantName.left(1).toUpper() + variantName.mid(1);
}

QList<CloudChip> cloudChips(const TagGraph& graph, const QString& query, const OrderedMap<QString, int>& noteCounts) {
    QList<CloudChip> chips;
    double heaviest = 1.0;
    for (const QString& id : filtered(graph, query)) {
        const double w = 0.5 * noteCounts.value(id, 0) + 1.0 + 0.3 * double(graph.getChildren(id).size());
        heaviest = std::max(heaviest, w);
        chips.append(CloudChip{id, w, 0});
    }
    std::mt19937 random(42);
    for (qsizetype i = chips.size() - 1; i > 0; --i) {
        const qsizetype j = qsizetype(random() % quint32(i + 1));
        std::swap(chips[i], chips[j]);
    }
    for (CloudChip& c : chips) c.scale = 0.5 * c.weight / heaviest + 0.85;
    return chips;
}

QVariantMap styleMap(const TagServiceV2& store, const QString& tagId, double fontScaleFactor) {
    return styleMap(store.getStyle(tagId), fontScaleFactor);
}

QVariantMap styleMap(const TagStyle& style, double fontScaleFactor) {
    Json j = style.toJson();
    if (fontScaleFactor != 1.0) {
        const double own = j.contains("font_scale") && j["font_scale"].is_number() ? j["font_scale"].get<double>() : 1.0;
        j["font_scale"] = own * fontScaleFactor;
    }
    return json::toVariant(j).toMap();
}

}  // namespace tag_center_views
