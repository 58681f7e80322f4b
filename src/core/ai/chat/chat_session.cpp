#include "core/ai/chat/chat_session.h"

#include "utils/errors.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <array>
#include <cmath>

namespace tessik::detail_chat_session {

constexpr std::array kRoles{ChatMessageRole::user, ChatMessageRole::assistant, ChatMessageRole::system};
constexpr std::array kTypes{ChatMessageType::normal,       ChatMessageType::templatePicker,
                            ChatMessageType::tagSuggestion, ChatMessageType::titleSuggestion,
                            ChatMessageType::relatedNotes,  ChatMessageType::toolCall,
                            ChatMessageType::toolResult,    ChatMessageType::actionApproval};
constexpr std::array kChipTypes{ContextChipType::currentNote, ContextChipType::selection, ContextChipType::allNotes,
                                ContextChipType::tag, ContextChipType::specificNote};

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw TypeError(QStringLiteral("Chat JSON: \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)),
                    QStringLiteral("对话 JSON：“%1”不是%2").arg(QLatin1String(key), QLatin1String(expected)));
}

// The value under `key`, none when missing or null.
const Json* present(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> optText(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "a string");
    return json::toQ(v->get<std::string>());
}

QString text(const Json& obj, const char* key) { return optText(obj, key).value_or(QString()); }

bool flag(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return false;
    if (!v->is_boolean()) wrongType(key, "a boolean");
    return v->get<bool>();
}

const Json* array(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (v && !v->is_array()) wrongType(key, "an array");
    return v;
}

QStringList texts(const Json& obj, const char* key) {
    QStringList out;
    if (const Json* a = array(obj, key)) {
        for (const Json& e : *a) {
            if (e.is_string()) out << json::toQ(e.get<std::string>());
        }
    }
    return out;
}

QDateTime timeOr(const Json& obj, const char* key, const QDateTime& fallback) {
    const std::optional<QString> t = optText(obj, key);
    if (!t) return fallback;
    return parseChatIsoTime(*t).value_or(fallback);
}

template <typename E, std::size_t N>
E byName(const std::optional<QString>& name, const std::array<E, N>& values, QString (*nameOf)(E), E fallback) {
    if (!name) return fallback;
    for (E v : values) {
        if (nameOf(v) == *name) return v;
    }
    return fallback;
}

void requireObject(const Json& obj) {
    if (!obj.is_object()) wrongType("(value)", "an object");
}

}  // namespace tessik::detail_chat_session

using namespace tessik::detail_chat_session;

QString chatMessageRoleName(ChatMessageRole role) {
    switch (role) {
    case ChatMessageRole::user: return QStringLiteral("user");
    case ChatMessageRole::assistant: return QStringLiteral("assistant");
    case ChatMessageRole::system: return QStringLiteral("system");
    }
    return QStringLiteral("assistant");
}

QString chatMessageTypeName(ChatMessageType type) {
    switch (type) {
    case ChatMessageType::normal: return QStringLiteral("normal");
    case ChatMessageType::templatePicker: return QStringLiteral("templatePicker");
    case ChatMessageType::tagSuggestion: return QStringLiteral("tagSuggestion");
    case ChatMessageType::titleSuggestion: return QStringLiteral("titleSuggestion");
    case ChatMessageType::relatedNotes: return QStringLiteral("relatedNotes");
    case ChatMessageType::toolCall: return QStringLiteral("toolCall");
    case ChatMessageType::toolResult: return QStringLiteral("toolResult");
    case ChatMessageType::actionApproval: return QStringLiteral("actionApproval");
    }
    return QStringLiteral("normal");
}

QString contextChipTypeName(ContextChipType type) {
    switch (type) {
    case ContextChipType::currentNote: return QStringLiteral("currentNote");
    case ContextChipType::selection: return QStringLiteral("selection");
    case ContextChipType::allNotes: return QStringLiteral("allNotes");
    case ContextChipType::tag: return QStringLiteral("tag");
    case ContextChipType::specificNote: return QStringLiteral("specificNote");
    }
    return QStringLiteral("specificNote");
}

QString chatIsoTime(const QDateTime& time) {
    QString out = time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC) out += QLatin1Char('Z');
    return out;
}

std::optional<QDateTime> parseChatIsoTime(const QString& text) {
    // Date, "T", the time with up to six digits of fraction, an optional zone.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(date, time);
    int offset = 0;
    if (zone != u"Z") {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        offset = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-'))) offset = -offset;
    }
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

Json ContextChip::toPersistJson() const {
    Json j = Json::object();
    j["type"] = json::toStd(contextChipTypeName(type));
    j["label"] = json::toStd(label);
    if (noteId) j["noteId"] = json::toStd(*noteId);
    if (tagName) j["tagName"] = json::toStd(*tagName);
    return j;
}

ContextChip ContextChip::fromPersistJson(const Json& obj) {
    requireObject(obj);
    ContextChip c;
    c.type = byName(optText(obj, "type"), kChipTypes, &contextChipTypeName, ContextChipType::specificNote);
    c.label = text(obj, "label");
    c.noteId = optText(obj, "noteId");
    c.tagName = optText(obj, "tagName");
    return c;
}

Json RelatedNoteView::toJson() const {
    return Json{{"noteId", json::toStd(noteId)}, {"title", json::toStd(title)}, {"similarity", similarity}};
}

RelatedNoteView RelatedNoteView::fromJson(const Json& obj) {
    requireObject(obj);
    RelatedNoteView r;
    r.noteId = text(obj, "noteId");
    r.title = text(obj, "title");
    if (const Json* v = present(obj, "similarity")) {
        if (!v->is_number()) wrongType("similarity", "a number");
        r.similarity = v->get<double>();
    }
    return r;
}

Json ChatMessage::toJson() const {
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["role"] = json::toStd(chatMessageRoleName(role));
    j["content"] = json::toStd(content);
    j["timestamp"] = json::toStd(chatIsoTime(timestamp));
    if (actionType) j["actionType"] = json::toStd(*actionType);
    j["messageType"] = json::toStd(chatMessageTypeName(messageType));
    if (!contextChips.isEmpty()) {
        Json chips = Json::array();
        for (const ContextChip& c : contextChips) chips.push_back(c.toPersistJson());
        j["contextChips"] = std::move(chips);
    }
    if (!contextNoteIds.isEmpty()) j["contextNoteIds"] = json::fromStringList(contextNoteIds);
    if (adopted) j["adopted"] = true;
    if (adoptedTargetNoteId) j["adoptedTargetNoteId"] = json::toStd(*adoptedTargetNoteId);
    if (adoptionKind) j["adoptionKind"] = json::toStd(*adoptionKind);
    if (hasError) j["hasError"] = true;
    if (errorMessage) j["errorMessage"] = json::toStd(*errorMessage);
    if (toolResultData) j["toolResultData"] = toolResultData->toJson();
    if (toolPlanCalls && !toolPlanCalls->isEmpty()) {
        Json calls = Json::array();
        for (const ParsedToolCall& c : *toolPlanCalls) calls.push_back(c.toJson());
        j["toolPlanCalls"] = std::move(calls);
    }
    if (relatedNotesData && !relatedNotesData->isEmpty()) {
        Json notes = Json::array();
        for (const RelatedNoteView& r : *relatedNotesData) notes.push_back(r.toJson());
        j["relatedNotesData"] = std::move(notes);
    }
    return j;
}

ChatMessage ChatMessage::fromJson(const Json& obj) {
    requireObject(obj);
    ChatMessage m(text(obj, "content"), text(obj, "id"),
                  byName(optText(obj, "role"), kRoles, &chatMessageRoleName, ChatMessageRole::assistant));
    m.timestamp = timeOr(obj, "timestamp", QDateTime::currentDateTime());
    m.actionType = optText(obj, "actionType");
    m.messageType = byName(optText(obj, "messageType"), kTypes, &chatMessageTypeName, ChatMessageType::normal);
    if (const Json* a = array(obj, "contextChips")) {
        for (const Json& e : *a) {
            if (e.is_object()) m.contextChips << ContextChip::fromPersistJson(e);
        }
    }
    m.contextNoteIds = texts(obj, "contextNoteIds");
    m.adopted = flag(obj, "adopted");
    m.adoptedTargetNoteId = optText(obj, "adoptedTargetNoteId");
    m.adoptionKind = optText(obj, "adoptionKind");
    m.hasError = flag(obj, "hasError");
    m.errorMessage = optText(obj, "errorMessage");
    if (const Json* v = present(obj, "toolResultData")) {
        if (!v->is_object()) wrongType("toolResultData", "an object");
        m.toolResultData = ActionResult::fromJson(*v);
    }
    if (const Json* a = array(obj, "toolPlanCalls")) {
        QList<ParsedToolCall> calls;
        for (const Json& e : *a) {
            if (e.is_object()) calls << ParsedToolCall::fromJson(e);
        }
        m.toolPlanCalls = std::move(calls);
    }
    if (const Json* a = array(obj, "relatedNotesData")) {
        QList<RelatedNoteView> notes;
        for (const Json& e : *a) {
            if (e.is_object()) notes << RelatedNoteView::fromJson(e);
        }
        m.relatedNotesData = std::move(notes);
    }
    return m;
}

Json ChatSessionMeta::toJson() const {
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["title"] = json::toStd(title);
    j["createdAt"] = json::toStd(chatIsoTime(createdAt));
    j["updatedAt"] = json::toStd(chatIsoTime(updatedAt));
    j["messageCount"] = messageCount;
    if (!vaultId.isEmpty()) j["vaultId"] = json::toStd(vaultId);
    if (!scenarioTags.isEmpty()) j["scenarioTags"] = json::fromStringList(scenarioTags);
    if (titleCustom) j["titleCustom"] = true;
    return j;
}

ChatSessionMeta ChatSessionMeta::fromJson(const Json& obj) {
    requireObject(obj);
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    ChatSessionMeta m;
    m.id = text(obj, "id");
    m.title = text(obj, "title");
    m.createdAt = timeOr(obj, "createdAt", epoch);
    m.updatedAt = timeOr(obj, "updatedAt", epoch);
    if (const Json* v = present(obj, "messageCount")) {
        if (!v->is_number()) wrongType("messageCount", "a number");
        const double n = v->get<double>();
        m.messageCount = std::isfinite(n) ? static_cast<qint64>(std::trunc(std::clamp(n, -9.0e18, 9.0e18))) : 0;
    }
    m.vaultId = text(obj, "vaultId");
    m.scenarioTags = texts(obj, "scenarioTags");
    m.titleCustom = flag(obj, "titleCustom");
    return m;
}

Json ChatSession::toJson() const {
    Json j = Json::object();
    j["schema"] = 1;
    j["id"] = json::toStd(id);
    j["title"] = json::toStd(title);
    j["createdAt"] = json::toStd(chatIsoTime(createdAt));
    j["updatedAt"] = json::toStd(chatIsoTime(updatedAt));
    if (!vaultId.isEmpty()) j["vaultId"] = json::toStd(vaultId);
    if (!scenarioTags.isEmpty()) j["scenarioTags"] = json::fromStringList(scenarioTags);
    if (titleCustom) j["titleCustom"] = true;
    Json list = Json::array();
    for (const ChatMessage& m : messages) list.push_back(m.toJson());
    j["messages"] = std::move(list);
    return j;
}

ChatSession ChatSession::fromJson(const Json& obj) {
    requireObject(obj);
    ChatSession s;
    s.id = text(obj, "id");
    s.title = text(obj, "title");
    const QDateTime now = QDateTime::currentDateTime();
    s.createdAt = timeOr(obj, "createdAt", now);
    s.updatedAt = timeOr(obj, "updatedAt", now);
    s.vaultId = text(obj, "vaultId");
    s.scenarioTags = texts(obj, "scenarioTags");
    s.titleCustom = flag(obj, "titleCustom");
    if (const Json* a = array(obj, "messages")) {
        for (const Json& e : *a) {
            if (e.is_object()) s.messages << ChatMessage::fromJson(e);
        }
    }
    return s;
}

ChatSessionMeta ChatSession::toMeta() const {
    return ChatSessionMeta{id, title, createdAt, updatedAt, messages.size(), vaultId, scenarioTags, titleCustom};
}

QString ChatSession::deriveTitle(const QList<ChatMessage>& messages) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const ChatMessage& m : messages) {
        if (m.role != ChatMessageRole::user) continue;
        QString t = m.content.trimmed();
        if (t.isEmpty()) continue;
        t.replace(space, QStringLiteral(" "));
        if (t.size() <= kTitleUnits) return t;
        return InputSanitizer::cutAtCodePoint(t, kTitleUnits) + QChar(0x2026);
    }
    return QString();
}
