#include "core/tags/rule_based_provider.h"

#include "core/tags/tag_service.h"
#include "models/tag_clock.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

namespace {

struct KeywordRow {
    const char* keyword;
    QStringList tags;
};

// One keyword a row; the first row pair names this product's UI toolkit and its language.
const QList<KeywordRow>& keywordTable() {
    static const QList<KeywordRow> rows = [] {
        QList<KeywordRow> r;
        auto add = [&](std::initializer_list<const char*> words, const QStringList& tags) {
            for (const char* w : words) r.append({w, tags});
        };
        add({"qt", "cpp", "react", "javascript", "typescript", "python", "api", "database", "sql"},
            {"Tech", "Development"});
        add({"code"}, {"Tech"});
        add({"bug", "error", "fix"}, {"Tech", "Debug"});
        add({"meeting", "project"}, {"Work"});
        add({"deadline"}, {"Work", "Important"});
        add({"task", "todo", "client", "review", "report", "会议", "项目", "任务", "客户", "报告", "工作"}, {"Work"});
        add({"diary", "journal", "thought"}, {"Personal"});
        add({"idea"}, {"Personal", "Ideas"});
        add({"dream", "日记"}, {"Personal"});
        add({"想法"}, {"Personal", "Ideas"});
        add({"感想", "生活", "个人"}, {"Personal"});
        add({"study", "learn", "course"}, {"Learning"});
        add({"book"}, {"Learning", "Reading"});
        add({"read"}, {"Reading"});
        add({"note", "学习", "课程", "笔记"}, {"Learning"});
        add({"阅读", "书"}, {"Reading"});
        add({"health"}, {"Health"});
        add({"exercise", "workout"}, {"Health", "Fitness"});
        add({"diet", "sleep", "健康"}, {"Health"});
        add({"运动", "锻炼"}, {"Health", "Fitness"});
        add({"budget", "expense", "income", "investment", "money", "预算", "支出", "收入", "理财"}, {"Finance"});
        add({"important"}, {"Important"});
        add({"urgent"}, {"Important", "Urgent"});
        add({"priority", "重要"}, {"Important"});
        add({"紧急"}, {"Important", "Urgent"});
        return r;
    }();
    return rows;
}

struct StructureRow {
    const char* pattern;
    QStringList tags;
};

const QList<StructureRow>& structureTable() {
    static const QList<StructureRow> rows = {
        {"```(?:cpp|qt)", {"Tech", "Qt"}},
        {"```(?:js|javascript|ts|typescript)", {"Tech", "JavaScript"}},
        {"```(?:py|python)", {"Tech", "Python"}},
        {"```(?:java|kotlin)", {"Tech", "Java"}},
        {"```(?:sql|mysql|postgres)", {"Tech", "Database"}},
        {"```(?:sh|bash|shell|zsh)", {"Tech", "Shell"}},
        {"```(?:html|css|scss)", {"Tech", "Web"}},
        {"```", {"Tech"}},
        {"\\- \\[[ x]\\]", {"Tasks"}},
        {"- \\[x\\]", {"Done"}},
        {"(?:participants|attendees|与会者|参会人|出席)", {"Meeting"}},
        {"(?:agenda|议程)", {"Meeting"}},
        {"(?:action items|待办事项)", {"Meeting", "Tasks"}},
        {"\\[\\[.+?\\]\\]", {"Reference"}},
        {"https?://", {"Reference", "Web"}},
        {"\\$\\$.+?\\$\\$", {"Math", "Learning"}},
        {"\\$[^$]+\\$", {"Math"}},
        {"^#{1,2}\\s+(?:summary|总结|conclusion|结论)", {"Summary"}},
        {"^#{1,2}\\s+(?:todo|待办|tasks|任务)", {"Tasks"}},
        {"^#{1,2}\\s+(?:reference|参考|links|链接)", {"Reference"}},
    };
    return rows;
}

const QList<std::pair<QString, QStringList>>& staticCoOccurrence() {
    static const QList<std::pair<QString, QStringList>> rows = {
        {"Qt", {"Cpp", "Mobile", "UI"}},
        {"React", {"JavaScript", "Web", "Frontend"}},
        {"Python", {"Data", "ML"}},
        {"API", {"Backend", "Web"}},
        {"Database", {"Backend", "SQL"}},
        {"Meeting", {"Work", "Notes"}},
        {"Project", {"Work", "Planning"}},
        {"Review", {"Work", "Feedback"}},
        {"Course", {"Learning", "Notes"}},
        {"Book", {"Reading", "Notes"}},
        {"Tutorial", {"Learning", "Practice"}},
        {"Journal", {"Personal", "Reflection"}},
        {"Ideas", {"Personal", "Creative"}},
        {"Goals", {"Personal", "Planning"}},
        {"Health", {"Wellness"}},
        {"Fitness", {"Health", "Exercise"}},
        {"Finance", {"Budget", "Planning"}},
    };
    return rows;
}

bool isCjkWord(const QString& word) {
    for (const QChar ch : word) {
        const ushort u = ch.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F)) return true;
    }
    return false;
}

// Whole-word patterns by lower-case word, compiled once per process.
const QRegularExpression& wholeWordPattern(const QString& word) {
    static QHash<QString, QRegularExpression> cache;
    const QString key = word.toLower();
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The word is text, never pattern: tag names such as "c++" or "a.b" match literally.
        it = cache.insert(
            key, QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(key) + QStringLiteral("\\b"),
                                    QRegularExpression::CaseInsensitiveOption));
    }
    return *it;
}

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

TagRecommendation rule(const QString& tagId, double confidence, QStringList reasons, Json metadata) {
    TagRecommendation r;
    r.tagId = tagId;
    r.confidence = confidence;
    r.source = QStringLiteral("rule");
    r.reasons = std::move(reasons);
    r.metadata = std::move(metadata);
    r.createdAt = tag_clock::now();
    return r;
}

// Tag name to the keywords or patterns that hit it, in creation order.
struct Accumulator {
    QStringList hits;
    qint64 count = 0;
};

}  // namespace

bool RuleBasedProvider::matchesWord(const QString& text, const QString& word) {
    if (isCjkWord(word)) return text.contains(word);
    return wholeWordPattern(word).match(text).hasMatch();
}

QCoro::Task<QList<TagRecommendation>> RuleBasedProvider::suggest(QString content, QStringList existingTags,
                                                                 QString title) {
    co_return recommend(content, existingTags, title);
}

QList<TagRecommendation> RuleBasedProvider::recommend(const QString& content, const QStringList& existing,
                                                      const QString& title) const {
    const QString text = title.toLower() + QLatin1Char(' ') + content.toLower();
    QList<TagRecommendation> all;
    all += matchKeywords(text, existing);
    all += matchTagLibrary(text, existing);
    all += matchHierarchy(existing);
    all += matchStructure(content, existing);
    all += matchDataCoOccurrence(existing);
    all += matchStaticCoOccurrence(existing);
    std::stable_sort(all.begin(), all.end(), [](const TagRecommendation& a, const TagRecommendation& b) {
        return a.confidence > b.confidence;
    });
    QList<TagRecommendation> out;
    QSet<QString> kept;
    for (const TagRecommendation& r : all) {
        if (kept.contains(r.tagId) || existing.contains(r.tagId)) continue;
        kept.insert(r.tagId);
        out.append(r);
    }
    return out;
}

QList<TagRecommendation> RuleBasedProvider::matchKeywords(const QString& text, const QStringList& existing) const {
    OrderedMap<QString, Accumulator> acc;
    for (const KeywordRow& row : keywordTable()) {
        const QString keyword = QString::fromUtf8(row.keyword).toLower();
        if (!matchesWord(text, keyword)) continue;
        for (const QString& tag : row.tags) {
            if (existing.contains(tag)) continue;
            Accumulator& a = acc[tag];
            if (!a.hits.contains(keyword)) a.hits.append(keyword);
        }
    }
    QList<TagRecommendation> out;
    for (const auto& [tag, a] : acc) {
        const double confidence = std::min(0.95, 0.5 + 0.1 * double(a.hits.size()));
        QStringList reasons;
        for (const QString& k : a.hits) reasons.append(QStringLiteral("Contains keyword ") + quoted(k));
        Json meta = Json::object();
        meta["keywords"] = json::fromStringList(a.hits);
        out.append(rule(tag, confidence, reasons, meta));
    }
    return out;
}

QList<TagRecommendation> RuleBasedProvider::matchTagLibrary(const QString& text, const QStringList& existing) const {
    const TagGraph& graph = store_.graph();
    const qint64 total = graph.totalNotes();
    const qint64 nowMs = tag_clock::nowMs();
    QList<TagRecommendation> out;
    for (const TagNodePtr& node : graph.nodes()) {
        if (existing.contains(node->tagId)) continue;
        if (out.size() >= 5) break;
        if (node->name.size() < 2) continue;
        QStringList candidates{node->name};
        candidates += node->aliases;
        std::optional<QString> matched;
        for (const QString& c : candidates) {
            if (c.size() < 2) continue;
            if (matchesWord(text, c.toLower())) {
                matched = c;
                break;
            }
        }
        if (!matched) continue;
        double confidence = 0.65;
        if (total > 10) {
            const double ratio = double(graph.tagCounts().value(node->tagId, 0)) / double(total);
            confidence = ratio > 0.3 ? 0.45 : 0.65;
        }
        if (node->lastUsedAt) {
            const qint64 days = (nowMs - *node->lastUsedAt) / 86400000;
            if (days <= 7) confidence = std::min(0.85, confidence + 0.05);
        }
        Json meta = Json::object();
        meta["library_match"] = matched->toStdString();
        meta["tag_id"] = node->tagId.toStdString();
        out.append(rule(node->tagId, confidence,
                        {QStringLiteral("Tag name ") + quoted(*matched) + QStringLiteral(" found in content")}, meta));
    }
    return out;
}

QList<TagRecommendation> RuleBasedProvider::matchHierarchy(const QStringList& existing) const {
    const TagGraph& graph = store_.graph();
    QList<TagRecommendation> out;
    for (const QString& t : existing) {
        for (const QString& a : graph.getAncestors(t)) {
            if (existing.contains(a)) continue;
            Json meta = Json::object();
            meta["inherited_from"] = t.toStdString();
            meta["relationship"] = "parent";
            out.append(rule(a, 0.6, {QStringLiteral("Parent of ") + quoted(t) + QStringLiteral(" tag")}, meta));
        }
        for (const QString& p : store_.getParents(t)) {
            for (const QString& c : graph.getChildren(p)) {
                if (c == t || existing.contains(c)) continue;
                Json meta = Json::object();
                meta["sibling_of"] = t.toStdString();
                meta["common_parent"] = p.toStdString();
                out.append(rule(c, 0.4,
                                {QStringLiteral("Sibling of ") + quoted(t) + QStringLiteral(" (under ") + quoted(p) +
                                 QLatin1Char(')')},
                                meta));
            }
        }
    }
    return out;
}

QList<TagRecommendation> RuleBasedProvider::matchStructure(const QString& content, const QStringList& existing) const {
    OrderedMap<QString, Accumulator> acc;
    // Compiled once: recommendations run for every note that is tagged.
    static const QList<QRegularExpression> compiled = [] {
        QList<QRegularExpression> out;
        for (const StructureRow& row : structureTable()) {
            out.append(QRegularExpression(QString::fromUtf8(row.pattern), QRegularExpression::CaseInsensitiveOption |
                                                                             QRegularExpression::MultilineOption));
        }
        return out;
    }();
    for (qsizetype r = 0; r < structureTable().size(); ++r) {
        const StructureRow& row = structureTable()[r];
        const QRegularExpression& re = compiled[r];
        const QString source = re.pattern();
        qint64 matches = 0;
        auto it = re.globalMatch(content);
        while (it.hasNext()) {
            it.next();
            ++matches;
        }
        if (matches == 0) continue;
        for (const QString& tag : row.tags) {
            if (existing.contains(tag)) continue;
            Accumulator& a = acc[tag];
            a.hits.append(source);
            a.count += matches;
        }
    }
    QList<TagRecommendation> out;
    for (const auto& [tag, a] : acc) {
        const double confidence = std::min(0.85, 0.5 + 0.05 * double(a.count));
        QStringList reasons;
        for (const QString& p : a.hits) reasons.append(QStringLiteral("Document structure: ") + p);
        Json meta = Json::object();
        meta["structure_patterns"] = json::fromStringList(a.hits);
        meta["match_count"] = a.count;
        out.append(rule(tag, confidence, reasons, meta));
    }
    return out;
}

QList<TagRecommendation> RuleBasedProvider::matchDataCoOccurrence(const QStringList& existing) const {
    const TagGraph& graph = store_.graph();
    QList<TagRecommendation> out;
    if (graph.totalNotes() < 5) return out;
    QSet<QString> recommended;
    for (const QString& a : existing) {
        const qint64 countA = graph.tagCounts().value(a, 0);
        if (countA < 2) continue;
        for (const auto& [key, count] : graph.coCounts()) {
            const QStringList parts = key.split(QStringLiteral("::"));
            if (parts.size() != 2) continue;
            QString b;
            if (parts[0] == a) {
                b = parts[1];
            } else if (parts[1] == a) {
                b = parts[0];
            } else {
                continue;
            }
            if (existing.contains(b) || recommended.contains(b) || !graph.getNode(b)) continue;
            const double p = double(count) / double(countA);
            if (p < 0.2) continue;
            recommended.insert(b);
            Json meta = Json::object();
            meta["data_co_occurrence_with"] = a.toStdString();
            meta["p_b_given_a"] = p;
            meta["co_count"] = count;
            meta["count_a"] = countA;
            const int percent = static_cast<int>(std::trunc(100 * p));
            out.append(rule(
                b, std::clamp(0.8 * p, 0.3, 0.85),
                {QStringLiteral("Often used with ") + quoted(a) + QStringLiteral(" (%1% co-occurrence)").arg(percent)},
                meta));
        }
    }
    return out;
}

QList<TagRecommendation> RuleBasedProvider::matchStaticCoOccurrence(const QStringList& existing) const {
    QList<TagRecommendation> out;
    QSet<QString> recommended;
    for (const QString& e : existing) {
        for (const auto& [key, companions] : staticCoOccurrence()) {
            if (key != e) continue;
            for (const QString& c : companions) {
                if (existing.contains(c) || recommended.contains(c)) continue;
                recommended.insert(c);
                Json meta = Json::object();
                meta["static_co_occurrence_with"] = e.toStdString();
                out.append(rule(c, 0.55, {QStringLiteral("Often appears with ") + quoted(e)}, meta));
            }
        }
    }
    return out;
}
