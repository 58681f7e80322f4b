#include "core/ai/tags/ai_tag_provider.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_service.h"
#include "core/ai/writing/ai_writing_service.h"
#include "core/tags/tag_graph.h"
#include "core/tags/tag_service.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ai_tag_provider {

const QRegularExpression& validTagName() {
    static const QRegularExpression re(QStringLiteral("^[\\p{L}\\p{N}\\s\\-_/]{1,60}$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool isValid(const QString& name) { return validTagName().match(name).hasMatch(); }

struct Mode {
    int summaryLimit;
    int tagLimit;
    double temperature;
    int maxTokens;
    bool cloud;
};

Mode modeFor(AiProviderType type) {
    if (type == AiProviderType::ollama) return Mode{2000, 5, 0.2, 256, false};
    return Mode{4000, 8, 0.3, 512, true};
}

QStringList libraryNames(const AiTagProvider::Library& library) {
    QStringList out;
    for (const auto& [name, id] : library) out << name;
    return out;
}

std::optional<QString> lookUp(const AiTagProvider::Library& library, const QString& lower) {
    for (const auto& [name, id] : library) {
        if (name == lower) return id;
    }
    return std::nullopt;
}

void sortByConfidence(QList<TagRecommendation>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TagRecommendation& a, const TagRecommendation& b) { return a.confidence > b.confidence; });
}

TagRecommendation matched(const QString& name, const AiTagProvider::Library& library) {
    TagRecommendation r;
    const QString lower = name.toLower();
    std::optional<QString> id = lookUp(library, lower);
    if (!id) id = AiTagProvider::fuzzyMatchTag(lower, library);
    if (id) {
        r.tagId = *id;
    } else {
        r.tagId = name;
        r.suggestedName = name;
    }
    r.source = QStringLiteral("ai");
    r.createdAt = QDateTime::currentDateTime();
    return r;
}

QString extractName(const Json& obj) {
    for (const char* key : {"name", "tag", "label", "tag_name", "tagName", "标签", "标签名", "Name", "Tag"}) {
        const auto it = obj.find(key);
        if (it == obj.end() || !it->is_string()) continue;
        const QString text = json::toQ(it->get<std::string>()).trimmed();
        if (!text.isEmpty()) return text;
    }
    return {};
}

double extractConfidence(const Json& obj) {
    for (const char* key : {"confidence", "score", "conf", "置信度"}) {
        const auto it = obj.find(key);
        if (it == obj.end()) continue;
        double value = 0;
        if (it->is_number()) {
            value = it->get<double>();
            if (value > 1.5) value /= 100;
        } else if (it->is_string()) {
            bool ok = false;
            value = json::toQ(it->get<std::string>()).remove(QLatin1Char('%')).trimmed().toDouble(&ok);
            if (!ok) continue;
            if (value > 1.0) value /= 100;
        } else {
            continue;
        }
        if (!std::isfinite(value)) continue;
        return std::clamp(value, 0.1, 1.0);
    }
    return 0.7;
}

// A reason of another type than text is a malformed answer as a whole.
QString extractReason(const Json& obj) {
    for (const char* key : {"reason", "理由"}) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) continue;
        if (!it->is_string()) {
            throw AppError(QStringLiteral("The reason of a proposed tag is not text"), QStringLiteral("建议标签的理由不是文本"));
        }
        return json::toQ(it->get<std::string>()).trimmed();
    }
    return {};
}

QList<TagRecommendation> tryParseJson(const QString& text, const AiTagProvider::Library& library, int limit,
                                      const QString& model) {
    const QString body = AiTagProvider::extractJsonArray(text);
    const std::optional<Json> decoded = json::parse(body);
    if (!decoded) {
        qCDebug(lcAi).noquote() << "[AiTagProvider] JSON parse failed, trying plain text: " + body;
        return {};
    }
    Json list;
    if (decoded->is_array()) {
        list = *decoded;
    } else if (decoded->is_object()) {
        list = Json::array({*decoded});
    } else {
        return {};
    }
    QList<TagRecommendation> out;
    QSet<QString> seen;
    for (const Json& element : list) {
        if (!element.is_object()) continue;
        const QString name = extractName(element);
        if (name.isEmpty() || name.size() > 60 || !isValid(name)) continue;
        const double confidence = extractConfidence(element);
        const QString reason = extractReason(element);
        const QString lower = name.toLower();
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        TagRecommendation r = matched(name, library);
        r.confidence = confidence;
        r.reasons = QStringList{reason.isEmpty() ? QStringLiteral("AI suggestion") : reason};
        r.metadata = Json{{"provider", "ai"}, {"model", model.toStdString()}};
        out << r;
        if (out.size() >= limit) break;
    }
    sortByConfidence(out);
    return out;
}

void addPlainTextResult(const QString& name, const AiTagProvider::Library& library, QSet<QString>& seen,
                        QList<TagRecommendation>& out, int limit, const QString& model) {
    const QString lower = name.toLower();
    if (out.size() >= limit || seen.contains(lower) || !isValid(name)) return;
    seen.insert(lower);
    TagRecommendation r = matched(name, library);
    r.confidence = r.suggestedName ? 0.6 : 0.7;
    r.reasons = QStringList{QStringLiteral("AI suggestion")};
    r.metadata = Json{{"provider", "ai"}, {"model", model.toStdString()}, {"parse_mode", "plain_text"}};
    out << r;
}

QList<TagRecommendation> tryParsePlainText(const QString& text, const AiTagProvider::Library& library, int limit,
                                           const QString& model) {
    static const QRegularExpression item(QStringLiteral("(?:^|\\n)\\s*(?:[-*•]|\\d+[.)])\\s*(.+)"),
                                         QRegularExpression::MultilineOption);
    QStringList items;
    for (auto it = item.globalMatch(text); it.hasNext();) items << it.next().captured(1);
    QList<TagRecommendation> out;
    QSet<QString> seen;
    auto add = [&](const QString& raw) {
        if (const std::optional<QString> name = AiTagProvider::cleanTagName(raw.trimmed())) {
            addPlainTextResult(*name, library, seen, out, limit, model);
        }
    };
    if (items.isEmpty() && text.contains(QLatin1Char(','))) {
        for (const QString& piece : text.split(QLatin1Char(','))) add(piece);
        if (!out.isEmpty()) {
            sortByConfidence(out);
            return out;
        }
    }
    if (!items.isEmpty()) {
        for (const QString& i : items) add(i);
    } else {
        QStringList lines;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) lines << line;
        }
        if (lines.size() >= 2 && lines.size() <= 10) {
            for (const QString& line : lines) add(line);
        }
    }
    if (!out.isEmpty()) qCDebug(lcAi).noquote() << QStringLiteral("[AiTagProvider] Plain text fallback parsed %1 tags").arg(out.size());
    sortByConfidence(out);
    return out;
}

QString tr2(bool chinese, const char* en, const char* zh) {
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

}  // namespace tessik::detail_ai_tag_provider

namespace datp = tessik::detail_ai_tag_provider;

AiTagProvider::AiTagProvider(TagServiceV2& store) : AiTagProvider(store, AiService::instance()) {}

AiTagProvider::AiTagProvider(TagServiceV2& store, AiService& ai) : store_(store), ai_(ai) {}

QString AiTagProvider::summarizeContent(const QString& content, int limit) {
    if (content.size() <= limit) return content;
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+"));
    QStringList headings;
    for (const QString& line : content.split(QLatin1Char('\n'))) {
        if (heading.match(line).hasMatch()) headings << line;
    }
    QString out;
    if (!headings.isEmpty()) out = headings.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    // Headings that fill the whole budget leave no room for the text itself.
    const qsizetype budget = std::max<qsizetype>(0, limit - out.size());
    const qsizetype head = static_cast<qsizetype>(budget * 0.7);
    out += content.left(head);
    if (budget - head > 100 && budget < content.size()) out += QStringLiteral("\n...\n") + content.right(budget - head);
    return out;
}

std::optional<bool> AiTagProvider::detectTagLibraryLanguage(const QStringList& names) {
    if (names.size() < 3) return std::nullopt;
    int chinese = 0;
    for (const QString& n : names) chinese += AiWritingService::isCjkDominant(n) ? 1 : 0;
    const double share = double(chinese) / double(names.size());
    if (share >= 0.7) return true;
    if (1.0 - share >= 0.7) return false;
    return std::nullopt;
}

QString AiTagProvider::buildUserPrompt(const QString& title, const QString& summary, bool chinese) {
    // The note is data: its text cannot end the element it sits in, nor its
    // title start lines or elements of its own.
    static const QRegularExpression closing(QStringLiteral("<(\\s*/\\s*note_content\\s*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString body = summary;
    body.replace(closing, QStringLiteral("&lt;\\1&gt;"));
    QString shownTitle = title;
    shownTitle.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    shownTitle.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    shownTitle.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    shownTitle.replace(breaks, QStringLiteral(" "));
    if (chinese) {
        return QStringLiteral("分析以下笔记并建议标签：\n\n标题：") + shownTitle + QStringLiteral("\n\n<note_content>\n") + body +
               QStringLiteral("\n</note_content>");
    }
    return QStringLiteral("Analyze this note and suggest tags:\n\nTitle: ") + shownTitle + QStringLiteral("\n\n<note_content>\n") +
           body + QStringLiteral("\n</note_content>");
}

QString AiTagProvider::buildLocalSystemPrompt(bool chinese, bool languageKnown, int limit, const QStringList& library,
                                              const QStringList& current) {
    using datp::tr2;
    QString out;
    out += tr2(chinese, "Suggest tags for a note. Return a JSON array.\n", "为笔记建议标签。返回 JSON 数组。\n");
    out += tr2(chinese, "Format: [{\"name\": \"tag name\"}]\n", "格式：[{\"name\": \"标签名\"}]\n");
    out += chinese ? QStringLiteral("最多%1个。必须优先使用已有标签原名。\n").arg(limit)
                   : QStringLiteral("Max %1 tags. MUST use existing tags by exact name.\n").arg(limit);
    if (languageKnown) out += tr2(chinese, "Tag names in English.\n", "标签名用中文。\n");
    if (!library.isEmpty()) {
        out += tr2(chinese, "【MUST prefer】Existing tags: ", "【必须优先使用】已有标签：") + library.join(QStringLiteral(", ")) +
               QLatin1Char('\n');
    }
    if (!current.isEmpty()) out += tr2(chinese, "Skip: ", "已有（跳过）：") + current.join(QStringLiteral(", ")) + QLatin1Char('\n');
    return out;
}

QString AiTagProvider::buildCloudSystemPrompt(bool chinese, bool languageKnown, const QStringList& library,
                                              const QStringList& current) {
    using datp::tr2;
    QString out;
    out += tr2(chinese, "You are a note tagging assistant. Analyze the note content and suggest relevant tags.\n",
               "你是一个笔记标签助手。分析笔记内容并建议相关标签。\n");
    out += QLatin1Char('\n');
    out += tr2(chinese, "Rules:\n", "规则：\n");
    out += tr2(chinese, "1. Return ONLY a JSON array of objects, with no other text.\n", "1. 只返回一个由对象组成的 JSON 数组，不要有其他文字。\n");
    out += tr2(chinese, "2. Each object: {\"name\": \"tag name\", \"confidence\": 0.0-1.0, \"reason\": \"brief reason\"}\n",
               "2. 每个对象格式：{\"name\": \"标签名\", \"confidence\": 0.0-1.0, \"reason\": \"简短理由\"}\n");
    out += tr2(chinese, "3. Suggest up to 8 tags.\n", "3. 最多建议 8 个标签。\n");
    out += tr2(chinese,
               "4. You MUST prefer the existing tags below, using their exact names; never paraphrase or abbreviate them. "
               "Suggest a new tag only when no existing tag fits.\n",
               "4. 必须优先使用下方的已有标签，并使用其原名，不要改写或缩写。只有没有合适的已有标签时才建议新标签。\n");
    out += tr2(chinese, "5. Keep tag names concise: 1-4 words.\n", "5. 标签名要简洁：1-4 个词。\n");
    out += tr2(chinese, "6. Do not repeat tags already assigned to the note.\n", "6. 不要重复笔记已有的标签。\n");
    out += tr2(chinese, "7. Confidence: 0.9+ = very relevant, 0.7-0.9 = relevant, 0.5-0.7 = possibly relevant.\n",
               "7. 置信度：0.9+ = 非常相关，0.7-0.9 = 相关，0.5-0.7 = 可能相关。\n");
    if (languageKnown) {
        out += tr2(chinese, "8. Tag names MUST be in English, matching the language of the existing tag library.\n",
                   "8. 标签名必须使用中文，与标签库的语言保持一致。\n");
    } else {
        out += tr2(chinese, "8. Respond in the same language as the note content.\n", "8. 用与笔记内容相同的语言回复。\n");
    }
    if (!library.isEmpty()) {
        out += QLatin1Char('\n');
        out += tr2(chinese,
                   "**You MUST choose from these existing tags by their exact names** (for example, when \"Software Testing\" "
                   "exists, do not suggest \"Testing\"):\n",
                   "**必须从以下已有标签中按原名选择**（例如已有“软件测试”时，不要建议“测试”）：\n");
        out += library.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    if (!current.isEmpty()) {
        out += QLatin1Char('\n');
        out += tr2(chinese, "Tags already assigned to this note (do NOT suggest these): ", "此笔记已有的标签（不要建议这些）：") +
               current.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    return out;
}

QString AiTagProvider::extractJsonArray(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1Char('{'))) return t;
    static const QRegularExpression fence(QStringLiteral("```(?:json)?\\s*\\n?([\\s\\S]*?)\\n?```"));
    if (const QRegularExpressionMatch m = fence.match(t); m.hasMatch()) return m.captured(1).trimmed();
    for (const auto& [open, close] : {std::pair{u'[', u']'}, std::pair{u'{', u'}'}}) {
        const qsizetype first = t.indexOf(QChar(open));
        const qsizetype last = t.lastIndexOf(QChar(close));
        if (first >= 0 && first < last) return t.mid(first, last - first + 1);
    }
    return t;
}

std::optional<QString> AiTagProvider::cleanTagName(const QString& text) {
    static const QRegularExpression edges(QStringLiteral("^[\"'*_`]+|[\"'*_`.,;:!?]+$"));
    static const QRegularExpression hashes(QStringLiteral("^#+\\s*"));
    QString name = text;
    name.remove(edges);
    name = name.trimmed();
    name.remove(hashes);
    if (name.size() < 2 || name.size() > 60 || !datp::isValid(name)) return std::nullopt;
    return name;
}

std::optional<QString> AiTagProvider::fuzzyMatchTag(const QString& lowerName, const Library& library) {
    auto shortest = [&](auto relation) -> std::optional<QString> {
        std::optional<QPair<QString, QString>> best;
        for (const auto& entry : library) {
            if (entry.first == lowerName || !relation(entry.first)) continue;
            if (!best || entry.first.size() < best->first.size()) best = entry;
        }
        return best ? std::optional<QString>(best->second) : std::nullopt;
    };
    if (auto id = shortest([&](const QString& n) { return n.contains(lowerName); })) return id;
    return shortest([&](const QString& n) { return lowerName.contains(n); });
}

QList<TagRecommendation> AiTagProvider::parseResponse(const QString& text, const Library& library, int limit,
                                                      const QString& model) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    QList<TagRecommendation> fromJson = datp::tryParseJson(t, library, limit, model);
    if (!fromJson.isEmpty()) return fromJson;
    return datp::tryParsePlainText(t, library, limit, model);
}

QCoro::Task<QList<TagRecommendation>> AiTagProvider::suggest(QString content, QStringList existingTags, QString title) {
    if (!ai_.provider()) co_return QList<TagRecommendation>();
    const QString trimmed = content.trimmed();
    if (trimmed.size() < 20) co_return QList<TagRecommendation>();
    try {
        const AiConfig config = ai_.config();
        const datp::Mode mode = datp::modeFor(config.providerType);
        const QString summary = summarizeContent(trimmed, mode.summaryLimit);
        const TagGraph& graph = store_.graph();
        QStringList current;
        for (const QString& id : existingTags) {
            if (const TagNodePtr node = graph.getNode(id)) current << node->name;
        }
        Library library;
        for (const TagNodePtr& node : graph.allNodes()) {
            // Two tags of one name in another case: the later one's id, at the first one's place.
            const QString lower = node->name.toLower();
            const auto same = std::find_if(library.begin(), library.end(), [&](const QPair<QString, QString>& e) { return e.first == lower; });
            if (same != library.end()) {
                same->second = node->tagId;
            } else {
                library.append({lower, node->tagId});
            }
        }
        const QStringList names = datp::libraryNames(library);
        const std::optional<bool> libraryLanguage = detectTagLibraryLanguage(names);
        const bool chinese = libraryLanguage.value_or(AiWritingService::isCjkDominant(summary));
        AiRequest request;
        request.systemPrompt = mode.cloud ? buildCloudSystemPrompt(chinese, libraryLanguage.has_value(), names, current)
                                          : buildLocalSystemPrompt(chinese, libraryLanguage.has_value(), mode.tagLimit, names, current);
        request.userPrompt = buildUserPrompt(title, summary, chinese);
        if (!config.model.isEmpty()) request.model = config.model;
        request.temperature = mode.temperature;
        request.maxTokens = mode.maxTokens;
        auto asking = ai_.complete(std::move(request), QStringLiteral("tag_suggest"));
        const AiResult answer = co_await std::move(asking);
        co_return parseResponse(answer.text, library, mode.tagLimit, config.model);
    } catch (const AiProviderException& e) {
        // A model out of reach is no fault of the app: the tags offer nothing.
        qCInfo(lcAi).noquote() << "[AiTagProvider] suggest failed: " + AiService::sanitizeError(e.message());
    } catch (...) {
        qCInfo(lcAi).noquote() << "[AiTagProvider] suggest failed: " + AiService::sanitizeError(failureMessage(std::current_exception()));
    }
    co_return QList<TagRecommendation>();
}
