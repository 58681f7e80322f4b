#pragma once
// The chat's value types and their JSON: one message of a conversation, the
// context chip sent with a user message, a related-notes entry, a saved
// session and its index entry. Session files may come from another machine
// through sync, so the readers give every missing or unknown value its
// default; a value of the wrong JSON type throws TypeError for the whole
// object, and the caller then treats the session as not loadable.
#include "core/actions/action_model.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class ChatMessageRole { user, assistant, system };
enum class ChatMessageType {
    normal,
    templatePicker,
    tagSuggestion,
    titleSuggestion,
    relatedNotes,
    toolCall,
    toolResult,
    actionApproval
};
enum class ContextChipType { currentNote, selection, allNotes, tag, specificNote };

QString chatMessageRoleName(ChatMessageRole role);
QString chatMessageTypeName(ChatMessageType type);
QString contextChipTypeName(ContextChipType type);

// "yyyy-MM-ddTHH:mm:ss.zzz", with "Z" only for a UTC value.
QString chatIsoTime(const QDateTime& time);
// Local time; none when the text is no ISO 8601 date-time.
std::optional<QDateTime> parseChatIsoTime(const QString& text);

struct ContextChip {
    ContextChipType type = ContextChipType::currentNote;
    QString label;
    // The context itself (the note's title and body); never written.
    QString content;
    std::optional<QString> noteId;
    std::optional<QString> tagName;

    Json toPersistJson() const;
    static ContextChip fromPersistJson(const Json& obj);
};

struct RelatedNoteView {
    QString noteId;
    QString title;
    double similarity = 0;

    Json toJson() const;
    static RelatedNoteView fromJson(const Json& obj);
};

struct ChatMessage {
    ChatMessage(QString content_, QString id_, ChatMessageRole role_)
        : id(std::move(id_)), role(role_), content(std::move(content_)), timestamp(QDateTime::currentDateTime()) {}

    QString id;
    ChatMessageRole role;
    QString content;
    QList<ContextChip> contextChips;
    QDateTime timestamp;
    bool isStreaming = false;
    bool hasError = false;
    std::optional<QString> errorMessage;
    std::optional<QString> actionType;
    ChatMessageType messageType = ChatMessageType::normal;
    QStringList contextNoteIds;
    // Kept from a stored message and written back unchanged.
    bool adopted = false;
    std::optional<QString> adoptedTargetNoteId;
    std::optional<QString> adoptionKind;
    std::optional<ActionResult> toolResultData;
    std::optional<QList<ParsedToolCall>> toolPlanCalls;
    std::optional<QList<RelatedNoteView>> relatedNotesData;

    Json toJson() const;
    static ChatMessage fromJson(const Json& obj);
};

struct ChatSessionMeta {
    QString id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 messageCount = 0;
    QString vaultId;
    QStringList scenarioTags;
    bool titleCustom = false;

    Json toJson() const;
    // Unreadable times become the start of the epoch.
    static ChatSessionMeta fromJson(const Json& obj);
};

struct ChatSession {
    static constexpr int kTitleUnits = 60;

    QString id;
    QList<ChatMessage> messages;
    QDateTime createdAt = QDateTime::currentDateTime();
    QDateTime updatedAt = QDateTime::currentDateTime();
    QString title;
    QString vaultId;
    QStringList scenarioTags;
    bool titleCustom = false;

    Json toJson() const;
    // Unreadable times become the time of reading.
    static ChatSession fromJson(const Json& obj);
    ChatSessionMeta toMeta() const;
    // The first non-blank user message, white space folded, at most 60
    // UTF-16 units (never half a surrogate pair) and "…"; empty without one.
    static QString deriveTitle(const QList<ChatMessage>& messages);
};
