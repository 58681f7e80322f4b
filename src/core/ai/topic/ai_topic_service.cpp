#include "core/ai/topic/ai_topic_service.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_service.h"
#include "core/ai/topic/topic_prompts.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <array>

namespace tessik::detail_ai_topic_service {

struct KeywordRule {
    TopicRole role;
    std::array<const char*, 5> words;
};

const QString kCacheKey = QStringLiteral("derived/ai_topic_cache");
const QString kCacheSchema = QStringLiteral("ai_topic_cache_v1");
constexpr int kBatchLimit = 50;
constexpr int kChunk = 5;
constexpr int kReasonLimit = 50;

QString sourceName(TopicClassificationSource s) {
    switch (s) {
    case TopicClassificationSource::user: return QStringLiteral("user");
    case TopicClassificationSource::ai: return QStringLiteral("ai");
    case TopicClassificationSource::rule: return QStringLiteral("rule");
    }
    return QStringLiteral("rule");
}

TopicClassification aiResult(const QString& noteId, const Json& obj, bool clampAndCut, const QString& model, qint64 nowMs) {
    TopicClassification c;
    c.noteId = noteId;
    c.role = topicRoleFromName(obj.contains("role") && obj["role"].is_string() ? json::str(obj, "role") : QString())
                 .value_or(TopicRole::other);
    c.confidence = obj.contains("confidence") && obj["confidence"].is_number() ? obj["confidence"].get<double>() : 0.5;
    c.reason = obj.contains("reason") && obj["reason"].is_string() ? json::str(obj, "reason") : QString();
    if (clampAndCut) {
        c.confidence = std::clamp(c.confidence, 0.0, 1.0);
        if (c.reason.size() > kReasonLimit) c.reason = c.reason.left(kReasonLimit);
    }
    c.source = TopicClassificationSource::ai;
    c.modelName = model;
    c.time = QDateTime::fromMSecsSinceEpoch(nowMs);
    return c;
}

QString extractArray(const QString& reply) {
    const QString t = reply.trimmed();
    if (t.startsWith(QLatin1Char('['))) return t;
    static const QRegularExpression fence(QStringLiteral("```(?:json)?\\s*\\n?([\\s\\S]*?)\\n?```"));
    if (const QRegularExpressionMatch m = fence.match(t); m.hasMatch()) return m.captured(1).trimmed();
    const qsizetype open = t.indexOf(QLatin1Char('['));
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && open < close) return t.mid(open, close - open + 1);
    return t;
}

// First list with a hit decides; the order is part of the rule.
const KeywordRule kRules[] = {
    {TopicRole::task, {"任务", "待办", "todo", "to-do", "task"}},
    {TopicRole::project, {"项目", "方案", "project", "plan", nullptr}},
    {TopicRole::diary, {"日记", "日志", "diary", "journal", "log"}},
    {TopicRole::idea, {"灵感", "想法", "idea", "创意", "insight"}},
    {TopicRole::reference, {"参考", "资料", "reference", "摘抄", "notes"}},
};

TopicClassification ruleResult(const NoteEntry& note, TopicRole role, double confidence, const char* reason) {
    TopicClassification c;
    c.noteId = note.id();
    c.role = role;
    c.confidence = confidence;
    c.reason = QString::fromUtf8(reason);
    c.source = TopicClassificationSource::rule;
    return c;
}

}  // namespace tessik::detail_ai_topic_service

namespace dts = tessik::detail_ai_topic_service;

QString topicRoleName(TopicRole role) {
    switch (role) {
    case TopicRole::task: return QStringLiteral("task");
    case TopicRole::project: return QStringLiteral("project");
    case TopicRole::idea: return QStringLiteral("idea");
    case TopicRole::diary: return QStringLiteral("diary");
    case TopicRole::reference: return QStringLiteral("reference");
    case TopicRole::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

std::optional<TopicRole> topicRoleFromName(const QString& name) {
    for (TopicRole r : {TopicRole::task, TopicRole::project, TopicRole::idea, TopicRole::diary, TopicRole::reference,
                        TopicRole::other}) {
        if (topicRoleName(r) == name) return r;
    }
    return std::nullopt;
}

AiTopicService& AiTopicService::instance() {
    if (AiTopicService* replaced = InstanceSlot<AiTopicService, AiTopicService*>::current()) return *replaced;
    static AiTopicService service;
    return service;
}

void AiTopicService::setInstance(AiTopicService* service) {
    InstanceSlot<AiTopicService, AiTopicService*>::exchange(service);
}

AiTopicService::AiTopicService(QObject* parent) : QObject(parent) {
    nowMs_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

AiTopicService::~AiTopicService() {
    if (InstanceSlot<AiTopicService, AiTopicService*>::current() == this) {
        InstanceSlot<AiTopicService, AiTopicService*>::exchange(nullptr);
    }
}

TopicClassification AiTopicService::classify(const NoteEntry& note) const {
    if (auto user = userOverride(note)) return *user;
    if (const TopicClassification* cached = cache_.find(note.id())) return *cached;
    return ruleBasedClassify(note);
}

std::optional<TopicClassification> AiTopicService::userOverride(const NoteEntry& note) const {
    if (const auto& topic = note.meta().aiTopic; topic && topic->is_object()) {
        const auto ov = topic->find("override");
        if (ov != topic->end() && ov->is_boolean() && ov->get<bool>()) {
            TopicClassification c;
            c.noteId = note.id();
            c.role = topicRoleFromName(json::str(*topic, "role")).value_or(TopicRole::other);
            c.confidence = 1.0;
            c.source = TopicClassificationSource::user;
            if (const auto at = topic->find("confirmed_at"); at != topic->end() && at->is_number()) {
                c.time = QDateTime::fromMSecsSinceEpoch(at->get<qint64>());
            }
            return c;
        }
    }
    if (auto it = overrides_.constFind(note.id()); it != overrides_.constEnd()) return *it;
    if (const TopicClassification* cached = cache_.find(note.id()); cached && cached->source == TopicClassificationSource::user) {
        return *cached;
    }
    return std::nullopt;
}

TopicClassification AiTopicService::ruleBasedClassify(const NoteEntry& note) {
    switch (note.meta().kind) {
    case NoteKind::task: return dts::ruleResult(note, TopicRole::task, 0.7, "用户设定为任务");
    case NoteKind::project: return dts::ruleResult(note, TopicRole::project, 0.7, "用户设定为项目");
    case NoteKind::meeting: return dts::ruleResult(note, TopicRole::project, 0.6, "用户设定为会议");
    case NoteKind::reference: return dts::ruleResult(note, TopicRole::reference, 0.7, "用户设定为参考");
    case NoteKind::journal: return dts::ruleResult(note, TopicRole::diary, 0.7, "用户设定为日志");
    case NoteKind::note: break;
    }
    const QString title = note.title().toLower();
    QStringList tags;
    for (const QString& t : note.tags()) tags << t.toLower();
    for (const dts::KeywordRule& rule : dts::kRules) {
        for (const char* w : rule.words) {
            if (!w) continue;
            const QString word = QString::fromUtf8(w);
            bool hit = title.contains(word);
            for (int i = 0; !hit && i < tags.size(); ++i) hit = tags[i].contains(word);
            if (hit) return dts::ruleResult(note, rule.role, 0.4, "关键词匹配");
        }
    }
    return dts::ruleResult(note, TopicRole::other, 0.3, "未匹配任何特征");
}

std::pair<TopicClassification, Json> AiTopicService::setUserOverride(const QString& noteId, TopicRole role) {
    const qint64 now = nowMs_();
    TopicClassification c;
    c.noteId = noteId;
    c.role = role;
    c.confidence = 1.0;
    c.source = TopicClassificationSource::user;
    c.time = QDateTime::fromMSecsSinceEpoch(now);
    overrides_.insert(noteId, c);
    cache_.insert(noteId, c);
    ++revision_;
    Q_EMIT classificationsChanged();
    QCoro::connect(saveCache(), this, [] {});
    Json map = Json::object();
    map["role"] = topicRoleName(role).toStdString();
    map["override"] = true;
    map["confirmed_at"] = now;
    return {c, map};
}

Json TopicClassification::toCacheJson() const {
    Json j = Json::object();
    j["role"] = topicRoleName(role).toStdString();
    j["confidence"] = confidence;
    j["reason"] = reason.toStdString();
    j["source"] = dts::sourceName(source).toStdString();
    if (modelName) j["model"] = modelName->toStdString();
    j["generated_at"] = time.isValid() ? Json(time.toMSecsSinceEpoch()) : Json(nullptr);
    return j;
}

TopicClassification TopicClassification::fromCacheJson(const QString& noteId, const Json& map) {
    TopicClassification c;
    c.noteId = noteId;
    c.role = topicRoleFromName(map.contains("role") && map["role"].is_string() ? json::str(map, "role") : QString())
                 .value_or(TopicRole::other);
    c.confidence = map.contains("confidence") && map["confidence"].is_number() ? map["confidence"].get<double>() : 0.3;
    c.reason = map.contains("reason") && map["reason"].is_string() ? json::str(map, "reason") : QString();
    c.source = TopicClassificationSource::rule;
    if (map.contains("source") && map["source"].is_string()) {
        for (TopicClassificationSource s : {TopicClassificationSource::user, TopicClassificationSource::ai}) {
            if (dts::sourceName(s) == json::str(map, "source")) c.source = s;
        }
    }
    if (map.contains("model") && map["model"].is_string()) c.modelName = json::str(map, "model");
    if (map.contains("generated_at") && map["generated_at"].is_number_integer()) {
        c.time = QDateTime::fromMSecsSinceEpoch(map["generated_at"].get<qint64>(), Qt::LocalTime);
    }
    return c;
}

AiService& AiTopicService::ai() const { return ai_ ? *ai_ : AiService::instance(); }

QCoro::Task<void> AiTopicService::init(QString vaultFolder, TopicCacheStore store) {
    const QString folder = vaultFolder + QStringLiteral("/derived");
    // Another vault's roles stay out of this vault's file.
    if (derivedFolder_ && *derivedFolder_ != folder) {
        cache_.clear();
        overrides_.clear();
    }
    derivedFolder_ = folder;
    store_ = std::move(store);
    if (!store_.read) co_return;
    try {
        auto reading = store_.read(dts::kCacheKey);
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        if (!bytes) co_return;
        const std::optional<Json> root = json::parse(*bytes);
        if (!root || !root->is_object()) throw std::runtime_error("the cache is not a JSON object");
        if (!root->contains("schema") || !(*root)["schema"].is_string() || json::str(*root, "schema") != dts::kCacheSchema) {
            co_return;
        }
        if (const auto entries = root->find("entries"); entries != root->end() && entries->is_object()) {
            for (auto it = entries->begin(); it != entries->end(); ++it) {
                if (!it->is_object()) continue;
                const QString id = QString::fromStdString(it.key());
                cache_.insert(id, TopicClassification::fromCacheJson(id, *it));
            }
        }
        qCInfo(lcAi).noquote() << QStringLiteral("[AiTopicService] loaded %1 cached classifications").arg(cache_.size());
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("[AiTopicService] cache load failed: ") + failureMessage(std::current_exception());
    }
}

QCoro::Task<void> AiTopicService::saveCache() {
    if (!derivedFolder_ || !store_.write) co_return;
    Json entries = Json::object();
    for (const auto& [id, c] : cache_) entries[id.toStdString()] = c.toCacheJson();
    Json root = Json::object();
    root["schema"] = dts::kCacheSchema.toStdString();
    root["updated_at"] = nowMs_();
    root["entries"] = std::move(entries);
    try {
        auto writing = store_.write(dts::kCacheKey, json::dump(root));
        co_await std::move(writing);
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("[AiTopicService] cache save failed: ") + failureMessage(std::current_exception());
    }
}

QString AiTopicService::buildBatchSystemPrompt(bool chinese) { return topic_prompts::kRoleSystem.in(chinese); }

QString AiTopicService::buildBatchUserPrompt(const QList<std::shared_ptr<NoteEntry>>& chunk, bool chinese) {
    QList<topic_prompts::RoleNote> notes;
    for (const auto& n : chunk) {
        const NoteKind kind = n->meta().kind;
        notes << topic_prompts::RoleNote{n->id(), n->title(), kind == NoteKind::note ? QString() : noteKindName(kind), n->tags()};
    }
    return topic_prompts::roleUserPrompt(notes, chinese);
}

QList<TopicClassification> AiTopicService::parseBatchReply(const QString& reply, const QList<std::shared_ptr<NoteEntry>>& chunk,
                                                          const QString& model, qint64 nowMs) {
    QList<TopicClassification> out;
    try {
        const std::optional<Json> decoded = json::parse(dts::extractArray(reply));
        if (!decoded || !decoded->is_array()) throw std::runtime_error("not a list");
        for (qsizetype i = 0; i < qsizetype(decoded->size()) && i < chunk.size(); ++i) {
            const Json& element = (*decoded)[size_t(i)];
            if (!element.is_object()) continue;
            out << dts::aiResult(chunk[i]->id(), element, true, model, nowMs);
        }
        return out;
    } catch (...) {
        qCInfo(lcAi).noquote() << QStringLiteral("[AiTopicService] parse failed: ") + reply;
    }
    QSet<QString> done;
    for (const TopicClassification& c : out) done.insert(c.noteId);
    for (const auto& note : chunk) {
        if (done.contains(note->id())) continue;
        const QRegularExpression pattern(QStringLiteral("Note.*?") + QRegularExpression::escape(note->id().left(8)) +
                                         QStringLiteral(".*?\\{([^}]+)\\}"));
        const QRegularExpressionMatch m = pattern.match(reply);
        if (!m.hasMatch()) continue;
        const std::optional<Json> obj = json::parse(QLatin1Char('{') + m.captured(1) + QLatin1Char('}'));
        if (!obj || !obj->is_object()) continue;
        out << dts::aiResult(note->id(), *obj, false, model, nowMs);
    }
    return out;
}

QCoro::Task<void> AiTopicService::classifyBatch(QList<std::shared_ptr<NoteEntry>> notes, QStringList priorityIds) {
    if (!ai().provider()) co_return;
    QList<std::shared_ptr<NoteEntry>> candidates;
    for (const auto& n : notes) {
        if (!n || userOverride(*n) || cache_.contains(n->id()) || n->meta().hasNp) continue;
        candidates << n;
    }
    if (candidates.isEmpty()) co_return;
    const QSet<QString> priority(priorityIds.begin(), priorityIds.end());
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const bool pa = priority.contains(a->id());
        const bool pb = priority.contains(b->id());
        if (pa != pb) return pa;
        return a->updatedMs() > b->updatedMs();
    });
    candidates = candidates.mid(0, dts::kBatchLimit);
    const bool chinese = chinese_ ? chinese_() : effectiveAiLanguageCode() == QLatin1String("zh");
    for (qsizetype start = 0; start < candidates.size(); start += dts::kChunk) {
        if (start > 0) {
            auto pause = coro::sleepFor(timers_, std::chrono::milliseconds(500));
            co_await std::move(pause);
        }
        const QList<std::shared_ptr<NoteEntry>> chunk = candidates.mid(start, dts::kChunk);
        try {
            AiRequest request;
            request.systemPrompt = buildBatchSystemPrompt(chinese);
            request.userPrompt = buildBatchUserPrompt(chunk, chinese);
            if (const QString model = ai().config().model; !model.isEmpty()) request.model = model;
            request.temperature = 0.2;
            request.maxTokens = 1024;
            auto asking = ai().complete(std::move(request));
            const AiResult answer = co_await std::move(asking);
            for (const TopicClassification& c : parseBatchReply(answer.text, chunk, answer.model, nowMs_())) cache_.insert(c.noteId, c);
            ++revision_;
            Q_EMIT classificationsChanged();
            auto saving = saveCache();
            co_await std::move(saving);
        } catch (...) {
            qCInfo(lcAi).noquote() << QStringLiteral("[AiTopicService] batch chunk failed: ") +
                                          AiService::sanitizeError(failureMessage(std::current_exception()));
        }
    }
}
