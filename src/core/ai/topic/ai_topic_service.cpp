#include "core/ai/topic/ai_topic_service.h"

#include "models/note_model.h"
#include "utils/instance_slot.h"

#include <array>

namespace tessik::detail_ai_topic_service {

struct KeywordRule {
    TopicRole role;
    std::array<const char*, 5> words;
};

// First list with a hit decides; the order is part of the rule.
const KeywordRule kRules[] = {
    {TopicRole::task, {"任务", "待办", "todo", "to-do", "task"}},
    {TopicRole::project, {"项目", "方案", "project", "plan", nullptr}},
    {TopicRole::diary, {"日记", "日志", "diary", "journal", "log"}},
    {TopicRole::idea, {"灵感", "想法", "idea", "创意", "insight"}},
    {TopicRole::reference, {"参考", "资料", "reference", "摘抄", "notes"}},
};

TopicClassification ruleResult(const NoteEntry& note, TopicRole role, double confidence) {
    TopicClassification c;
    c.noteId = note.id();
    c.role = role;
    c.confidence = confidence;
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
    if (auto it = cache_.constFind(note.id()); it != cache_.constEnd()) return *it;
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
    if (auto it = cache_.constFind(note.id()); it != cache_.constEnd() && it->source == TopicClassificationSource::user) {
        return *it;
    }
    return std::nullopt;
}

TopicClassification AiTopicService::ruleBasedClassify(const NoteEntry& note) {
    switch (note.meta().kind) {
    case NoteKind::task: return dts::ruleResult(note, TopicRole::task, 0.7);
    case NoteKind::project: return dts::ruleResult(note, TopicRole::project, 0.7);
    case NoteKind::meeting: return dts::ruleResult(note, TopicRole::project, 0.6);
    case NoteKind::reference: return dts::ruleResult(note, TopicRole::reference, 0.7);
    case NoteKind::journal: return dts::ruleResult(note, TopicRole::diary, 0.7);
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
            if (hit) return dts::ruleResult(note, rule.role, 0.4);
        }
    }
    return dts::ruleResult(note, TopicRole::other, 0.3);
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
    ++changeCount_;
    Q_EMIT classificationsChanged();
    Json map = Json::object();
    map["role"] = topicRoleName(role).toStdString();
    map["override"] = true;
    map["confirmed_at"] = now;
    return {c, map};
}
