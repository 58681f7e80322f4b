#include "core/ai/tags/ai_tag_classifier.h"

#include "core/ai/ai_service.h"
#include "core/ai/ai_log.h"
#include "core/tags/tag_service.h"
#include "utils/errors.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <stdexcept>

namespace tessik::detail_ai_tag_classifier {

struct KeywordRow {
    const char* name;
    std::initializer_list<const char16_t*> keywords;
};

const KeywordRow kIconRows[] = {
    {"code", {u"code", u"dev", u"programming", u"react", u"python", u"api", u"开发", u"编程", u"代码"}},
    {"work", {u"work", u"project", u"meeting", u"client", u"工作", u"项目", u"会议", u"客户"}},
    {"school", {u"study", u"learn", u"course", u"exam", u"学习", u"课程", u"考试", u"教育"}},
    {"science", {u"research", u"paper", u"experiment", u"研究", u"论文", u"实验"}},
    {"brush", {u"design", u"art", u"creative", u"draw", u"设计", u"艺术", u"创意", u"绘画"}},
    {"book", {u"read", u"book", u"novel", u"review", u"阅读", u"书", u"读书"}},
    {"fitness", {u"exercise", u"workout", u"gym", u"run", u"运动", u"健身", u"锻炼"}},
    {"health", {u"health", u"medical", u"sleep", u"diet", u"健康", u"医疗", u"饮食"}},
    {"money", {u"finance", u"invest", u"budget", u"tax", u"财务", u"投资", u"预算", u"理财"}},
    {"travel", {u"travel", u"trip", u"flight", u"hotel", u"旅行", u"旅游", u"出行"}},
    {"people", {u"social", u"friend", u"family", u"team", u"社交", u"朋友", u"家人", u"团队"}},
    {"food", {u"food", u"cook", u"recipe", u"restaurant", u"美食", u"烹饪", u"食谱", u"餐厅"}},
    {"music", {u"music", u"song", u"album", u"playlist", u"音乐", u"歌曲"}},
    {"movie", {u"movie", u"film", u"drama", u"series", u"电影", u"影视", u"剧"}},
    {"gaming", {u"game", u"play", u"esport", u"游戏", u"电竞"}},
    {"shopping", {u"buy", u"shop", u"product", u"deal", u"购物", u"商品"}},
    {"task", {u"todo", u"task", u"deadline", u"done", u"任务", u"待办", u"完成"}},
    {"bug", {u"bug", u"fix", u"error", u"debug", u"问题", u"修复", u"错误"}},
    {"lightbulb", {u"idea", u"thought", u"brainstorm", u"想法", u"灵感", u"头脑风暴"}},
};

const KeywordRow kSplitRows[] = {
    {"tech", {u"code", u"dev", u"api", u"bug", u"software", u"react", u"python", u"javascript", u"开发", u"编程", u"代码",
              u"软件", u"接口"}},
    {"work", {u"work", u"meeting", u"project", u"client", u"report", u"task", u"deadline", u"工作", u"会议", u"项目",
              u"客户", u"报告", u"任务"}},
    {"study", {u"study", u"learn", u"course", u"book", u"read", u"note", u"exam", u"学习", u"课程", u"阅读", u"笔记",
               u"考试"}},
    {"personal", {u"diary", u"journal", u"thought", u"idea", u"dream", u"life", u"日记", u"想法", u"生活", u"个人",
                  u"感想"}},
    {"health", {u"health", u"exercise", u"diet", u"sleep", u"medical", u"健康", u"运动", u"饮食", u"睡眠", u"医疗"}},
    {"finance", {u"money", u"invest", u"budget", u"finance", u"tax", u"财务", u"投资", u"预算", u"理财", u"税务"}},
    {"creative", {u"design", u"art", u"music", u"photo", u"write", u"creative", u"设计", u"艺术", u"音乐", u"创意",
                  u"写作"}},
};

constexpr int kPromptTagLimit = 80;
constexpr int kContextPairs = 30;
constexpr int kLargeCluster = 16;

std::optional<QString> firstRowMatching(const auto& rows, const QString& tag) {
    const QString lower = tag.toLower();
    for (const KeywordRow& row : rows) {
        for (const char16_t* k : row.keywords) {
            if (lower.contains(QString::fromUtf16(k))) return QString::fromLatin1(row.name);
        }
    }
    return std::nullopt;
}

// The two tags of a pair key, none unless it splits into exactly two known tags.
std::optional<std::pair<QString, QString>> pairOf(const QString& key, const QSet<QString>& known) {
    const QStringList parts = key.split(QStringLiteral("::"));
    if (parts.size() != 2 || !known.contains(parts[0]) || !known.contains(parts[1])) return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

qint64 pairScore(const QString& tag, const QStringList& members, const AiTagClassifier::CoCounts& co) {
    qint64 score = 0;
    for (const QString& m : members) {
        auto it = co.constFind(tag + QStringLiteral("::") + m);
        if (it == co.constEnd()) it = co.constFind(m + QStringLiteral("::") + tag);
        if (it != co.constEnd()) score += it.value();
    }
    return score;
}

TagDomain domainAt(int n, const QString& prefix, const QString& label, const QString& labelEn,
                   std::optional<QString> icon, QStringList tagIds, DomainSource source, double confidence) {
    TagDomain d;
    d.id = prefix + QString::number(n) + QLatin1Char('_') + QString::number(TagDomain::idHash(label));
    d.label = label;
    d.labelEn = labelEn;
    d.iconName = std::move(icon);
    const ColorPair pair = TagDomain::paletteAt(n % TagDomain::paletteSize());
    d.colorLight = pair.light.rgba();
    d.colorDark = pair.dark.rgba();
    d.tagIds = std::move(tagIds);
    d.source = source;
    d.confidence = confidence;
    d.sortOrder = n;
    return d;
}

// A text field of the answer: absent gives none, another type fails the parse.
std::optional<QString> textField(const Json& obj, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = obj.find(key);
        if (it == obj.end()) continue;
        if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a text");
        return QString::fromStdString(it->get<std::string>());
    }
    return std::nullopt;
}

QStringList tagsField(const Json& obj) {
    const auto it = obj.find("tags");
    if (it == obj.end()) return {};
    if (!it->is_array()) throw std::runtime_error("\"tags\" is not a list");
    QStringList out;
    for (const Json& t : *it) {
        if (!t.is_string()) throw std::runtime_error("a tag is not a text");
        out << QString::fromStdString(t.get<std::string>());
    }
    return out;
}

}  // namespace tessik::detail_ai_tag_classifier

namespace datc = tessik::detail_ai_tag_classifier;

AiTagClassifier::AiTagClassifier(TagServiceV2& store) : AiTagClassifier(store, AiService::instance()) {}
AiTagClassifier::AiTagClassifier(TagServiceV2& store, AiService& ai) : store_(store), ai_(ai) {}

AiTagClassifier::CoCounts AiTagClassifier::coCountsOf(const Json& inferenceCache) {
    CoCounts out;
    if (!inferenceCache.is_object()) return out;
    const auto it = inferenceCache.find("co_counts");
    if (it == inferenceCache.end() || !it->is_object()) return out;
    for (auto e = it->begin(); e != it->end(); ++e) {
        if (e->is_number()) out.insert(QString::fromStdString(e.key()), e->is_number_integer() ? e->get<qint64>() : qint64(e->get<double>()));
    }
    return out;
}

QString AiTagClassifier::buildCoOccurrenceContext(const QStringList& tags, const CoCounts& coCounts) {
    const QSet<QString> known(tags.begin(), tags.end());
    struct Pair {
        QString a, b;
        qint64 count;
    };
    QList<Pair> pairs;
    for (auto it = coCounts.constBegin(); it != coCounts.constEnd(); ++it) {
        if (const auto p = datc::pairOf(it.key(), known)) pairs.append({p->first, p->second, it.value()});
    }
    // Equal counts in key order, so the prompt does not change from run to run.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        if (x.count != y.count) return x.count > y.count;
        return std::tie(x.a, x.b) < std::tie(y.a, y.b);
    });
    QStringList lines;
    for (qsizetype i = 0; i < std::min<qsizetype>(pairs.size(), datc::kContextPairs); ++i) {
        lines << pairs[i].a + QStringLiteral(" ↔ ") + pairs[i].b + QStringLiteral(" (") + QString::number(pairs[i].count) + QLatin1Char(')');
    }
    return lines.join(QLatin1Char('\n'));
}

bool AiTagClassifier::isCjkDominant(const QStringList& tags) {
    qint64 all = 0;
    qint64 cjk = 0;
    for (const QString& t : tags) {
        for (const char32_t c : t.toUcs4()) {
            ++all;
            if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) ++cjk;
        }
    }
    return all > 0 && double(cjk) / double(all) > 0.3;
}

QString AiTagClassifier::buildUserPrompt(const QStringList& tags, const QString& context, bool chinese) {
    const QStringList listed = tags.mid(0, datc::kPromptTagLimit);
    const QString count = QString::number(listed.size());
    QString out;
    if (chinese) {
        out += QStringLiteral("需要分类的标签（共 ") + count + QStringLiteral(" 个）：\n");
        out += listed.join(QStringLiteral("、")) + QLatin1Char('\n');
        if (!context.isEmpty()) out += QStringLiteral("\n标签共现关系（经常一起出现的标签对）：\n") + context + QLatin1Char('\n');
    } else {
        out += QStringLiteral("Tags to classify (") + count + QStringLiteral(" total):\n");
        out += listed.join(QStringLiteral(", ")) + QLatin1Char('\n');
        if (!context.isEmpty()) out += QStringLiteral("\nTag co-occurrence pairs (frequently appear together):\n") + context + QLatin1Char('\n');
    }
    return out;
}

QString AiTagClassifier::buildSystemPrompt(bool chinese) {
    const QString icons = QStringLiteral(
        "code, work, school, science, brush, book, fitness, health, money, travel, people, home, music, photo, food, "
        "sports, build, settings, star, flag, folder, cloud, device, analytics, psychology, language, inventory, article, "
        "chat, movie, gaming, shopping, calendar, task, bug, lightbulb, label");
    if (chinese) {
        return QStringLiteral(
                   "你是知识管理专家。你的任务是将用户的标签分到自然的领域分组中。\n\n"
                   "规则：\n"
                   "1. 根据标签之间的语义关系创建 3-15 个领域\n"
                   "2. 每个标签只属于一个领域\n"
                   "3. 领域名称要具体、有意义（例如用“软件开发”而不是“科技”）\n"
                   "4. 不要创建“其他”或“未分类”这样的笼统分组\n"
                   "5. 不太合适的标签放进最接近的领域\n"
                   "6. 只输出 JSON，不要解释\n\n"
                   "输出格式（严格 JSON 数组）：\n"
                   "[\n"
                   "  {\"label\": \"中文名\", \"labelEn\": \"English Name\", \"icon\": \"material_icon_name\", \"tags\": [\"标签1\",\"标签2\"]},\n"
                   "  ...\n"
                   "]\n\n"
                   "可用图标: ") +
               icons;
    }
    return QStringLiteral(
               "You are a knowledge management expert. Your task is to classify a user's tags into natural domain clusters.\n\n"
               "RULES:\n"
               "1. Create 3-15 domains based on the semantic relationships of the tags\n"
               "2. Every tag belongs to exactly one domain\n"
               "3. Domain names must be specific and meaningful (e.g. \"Software Development\" rather than \"Tech\")\n"
               "4. Do not create a generic catch-all domain such as \"Other\" or \"Miscellaneous\"\n"
               "5. A tag that fits badly goes to the closest domain\n"
               "6. Output JSON only, no explanation\n\n"
               "OUTPUT FORMAT (strict JSON array):\n"
               "[\n"
               "  {\"label\": \"中文名\", \"labelEn\": \"English Name\", \"icon\": \"material_icon_name\", \"tags\": [\"tag1\",\"tag2\"]},\n"
               "  ...\n"
               "]\n\n"
               "Available icons: ") +
           icons;
}

std::optional<QString> AiTagClassifier::fuzzyMatch(const QString& name, const QStringList& tags) {
    const QString wanted = name.toLower().trimmed();
    // An empty name would be "contained" in every tag and take the first one.
    if (wanted.isEmpty()) return std::nullopt;
    for (const QString& t : tags) {
        if (t.toLower() == wanted) return t;
    }
    for (const QString& t : tags) {
        const QString lower = t.toLower();
        if (lower.contains(wanted) || wanted.contains(lower)) return t;
    }
    return std::nullopt;
}

void AiTagClassifier::distributeRemainingTags(const QStringList& remaining, QList<TagDomain>& domains,
                                              const CoCounts& coCounts) {
    if (domains.isEmpty()) return;
    for (const QString& r : remaining) {
        qsizetype best = -1;
        qint64 bestScore = 0;
        for (qsizetype i = 0; i < domains.size(); ++i) {
            const qint64 score = datc::pairScore(r, domains[i].tagIds, coCounts);
            if (score >= 1 && score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        if (best < 0) {
            best = 0;
            for (qsizetype i = 1; i < domains.size(); ++i) {
                if (domains[i].tagIds.size() > domains[best].tagIds.size()) best = i;
            }
        }
        domains[best].tagIds << r;
    }
}

QList<TagDomain> AiTagClassifier::parseAiResponse(const QString& text, const QStringList& tags, const CoCounts& coCounts) {
    try {
        QString body = text.trimmed();
        static const QRegularExpression fence(QStringLiteral("```(?:json)?\\s*\\n?([\\s\\S]*?)\\n?```"));
        const QRegularExpressionMatch m = fence.match(body);
        if (m.hasMatch()) body = m.captured(1).trimmed();
        const qsizetype open = body.indexOf(QLatin1Char('['));
        const qsizetype close = body.lastIndexOf(QLatin1Char(']'));
        if (open >= 0 && open < close) body = body.mid(open, close - open + 1);
        const std::optional<Json> decoded = json::parse(body);
        if (!decoded) throw std::runtime_error("the answer is not JSON");
        if (!decoded->is_array()) throw std::runtime_error("the answer is not a list");
        QList<TagDomain> domains;
        QSet<QString> taken;
        for (const Json& element : *decoded) {
            if (!element.is_object()) continue;
            const QString label = datc::textField(element, {"label", "name", "名称"}).value_or(QString());
            const QString labelEn = datc::textField(element, {"labelEn", "label_en", "name_en"}).value_or(label);
            std::optional<QString> icon = datc::textField(element, {"icon", "iconName"});
            const QStringList answered = datc::tagsField(element);
            if (answered.isEmpty()) continue;
            QStringList joined;
            for (const QString& a : answered) {
                const std::optional<QString> tag = fuzzyMatch(a, tags);
                if (!tag || taken.contains(*tag)) continue;
                taken.insert(*tag);
                joined << *tag;
            }
            if (joined.isEmpty()) continue;
            domains << datc::domainAt(int(domains.size()), QStringLiteral("domain_"), label, labelEn, std::move(icon),
                                      joined, DomainSource::ai, 0.85);
        }
        QStringList remaining;
        for (const QString& t : tags) {
            if (!taken.contains(t)) remaining << t;
        }
        if (!remaining.isEmpty() && !domains.isEmpty()) distributeRemainingTags(remaining, domains, coCounts);
        return domains;
    } catch (const std::exception& e) {
        qCInfo(lcAi).noquote() << QStringLiteral("[AiTagClassifier] Parse error: ") + QString::fromUtf8(e.what());
        qCInfo(lcAi).noquote() << QStringLiteral("[AiTagClassifier] Raw response: ") + text;
    }
    return {};
}

std::optional<QString> AiTagClassifier::keywordCategory(const QString& tag) {
    return datc::firstRowMatching(datc::kSplitRows, tag);
}

QString AiTagClassifier::inferIcon(const QStringList& members) {
    for (const QString& m : members) {
        if (const std::optional<QString> icon = datc::firstRowMatching(datc::kIconRows, m)) return *icon;
    }
    return QStringLiteral("label");
}

QList<QStringList> AiTagClassifier::splitLargeCluster(const QStringList& members) {
    QStringList order;
    QHash<QString, QStringList> byCategory;
    for (const QString& m : members) {
        const QString c = keywordCategory(m).value_or(QStringLiteral("_default"));
        if (!byCategory.contains(c)) order << c;
        byCategory[c] << m;
    }
    if (order.size() < 2) return {members};
    QList<QStringList> out;
    for (const QString& c : order) out << byCategory.value(c);
    return out;
}

QList<QStringList> AiTagClassifier::findClusters(const QStringList& tags, const CoCounts& coCounts) {
    const QSet<QString> known(tags.begin(), tags.end());
    QHash<QString, QStringList> adjacency;
    for (auto it = coCounts.constBegin(); it != coCounts.constEnd(); ++it) {
        if (it.value() < 2) continue;
        if (const auto p = datc::pairOf(it.key(), known)) {
            adjacency[p->first] << p->second;
            adjacency[p->second] << p->first;
        }
    }
    QHash<QString, QString> parent;
    std::function<QString(const QString&)> find = [&](const QString& x) -> QString {
        auto it = parent.find(x);
        if (it == parent.end()) {
            parent.insert(x, x);
            return x;
        }
        if (it.value() != x) {
            const QString root = find(it.value());
            parent[x] = root;
            return root;
        }
        return x;
    };
    for (const QString& t : tags) {
        for (const QString& n : adjacency.value(t)) {
            const QString a = find(t);
            const QString b = find(n);
            if (a != b) parent[a] = b;
        }
    }
    QStringList roots;
    QHash<QString, QStringList> groups;
    for (const QString& t : tags) {
        const QString r = find(t);
        if (!groups.contains(r)) roots << r;
        groups[r] << t;
    }
    QList<QStringList> clusters;
    QList<QString> singles;
    for (const QString& r : roots) {
        const QStringList g = groups.value(r);
        const QList<QStringList> parts = g.size() >= datc::kLargeCluster ? splitLargeCluster(g) : QList<QStringList>{g};
        for (const QStringList& part : parts) {
            if (part.size() >= 2) {
                clusters << part;
            } else if (part.size() == 1) {
                singles << part.front();
            }
        }
    }
    for (const QString& s : singles) {
        if (clusters.isEmpty()) {
            clusters << QStringList{s};
            continue;
        }
        qsizetype best = 0;
        qint64 bestScore = -1;
        for (qsizetype i = 0; i < clusters.size(); ++i) {
            const qint64 score = datc::pairScore(s, clusters[i], coCounts);
            if (score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        clusters[best] << s;
    }
    return clusters;
}

QList<TagDomain> AiTagClassifier::classifyWithRules(const QStringList& tags, const Json& inferenceCache) {
    const CoCounts co = coCountsOf(inferenceCache);
    QHash<QString, qint64> tagCounts;
    if (inferenceCache.is_object()) {
        if (const auto it = inferenceCache.find("tag_counts"); it != inferenceCache.end() && it->is_object()) {
            for (auto e = it->begin(); e != it->end(); ++e) {
                if (e->is_number()) tagCounts.insert(QString::fromStdString(e.key()), e->is_number_integer() ? e->get<qint64>() : qint64(e->get<double>()));
            }
        }
    }
    QList<TagDomain> out;
    for (const QStringList& cluster : findClusters(tags, co)) {
        if (cluster.isEmpty()) continue;
        QStringList byUse = cluster;
        std::stable_sort(byUse.begin(), byUse.end(),
                         [&](const QString& a, const QString& b) { return tagCounts.value(a) > tagCounts.value(b); });
        const QString label = byUse.front();
        out << datc::domainAt(int(out.size()), QStringLiteral("rule_"), label, label, inferIcon(cluster), cluster,
                              DomainSource::rule, 0.6);
    }
    return out;
}

QCoro::Task<QList<TagDomain>> AiTagClassifier::classifyWithAi(QStringList names) {
    QStringList tags;
    for (const QString& n : names) tags << InputSanitizer::sanitizeTagName(n);
    const QString context = buildCoOccurrenceContext(tags, coCountsOf(store_.graph().exportInferenceCache()));
    const bool chinese = isCjkDominant(tags);
    AiRequest request;
    request.systemPrompt = buildSystemPrompt(chinese);
    request.userPrompt = buildUserPrompt(tags, context, chinese);
    request.temperature = 0.3;
    request.maxTokens = 2000;
    auto asking = ai_.complete(std::move(request));
    const AiResult answer = co_await std::move(asking);
    // The counts are read again: the graph may have changed while the model thought.
    co_return parseAiResponse(answer.text, tags, coCountsOf(store_.graph().exportInferenceCache()));
}

QCoro::Task<ClassificationResult> AiTagClassifier::classify() {
    QStringList names;
    for (const TagNodePtr& node : store_.graph().nodes()) names << node->name;
    if (names.size() < 3) {
        ClassificationResult few;
        few.message = QStringLiteral("Not enough tags (need ≥3)");
        co_return few;
    }
    if (ai_.provider()) {
        try {
            auto asking = classifyWithAi(names);
            QList<TagDomain> domains = co_await std::move(asking);
            if (!domains.isEmpty()) co_return ClassificationResult{std::move(domains), ClassificationSource::ai, std::nullopt};
        } catch (...) {
            qCInfo(lcAi).noquote() << QStringLiteral("[AiTagClassifier] AI classification failed: ") +
                                             AiService::sanitizeError(failureMessage(std::current_exception()));
        }
    }
    co_return ClassificationResult{classifyWithRules(names, store_.graph().exportInferenceCache()), ClassificationSource::rule,
                                   std::nullopt};
}
