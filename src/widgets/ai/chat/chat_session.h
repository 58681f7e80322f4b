#pragma once
// The chat's value types as the editor pane fills and reads them: messages
// of a conversation and the context chips offered with them.
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

enum class ChatMessageRole { user, assistant, system };

enum class ContextChipType { currentNote, selection, allNotes, tag, specificNote };

struct ContextChip {
    ContextChipType type = ContextChipType::currentNote;
    QString label;
    // The context itself, e.g. the note's title and body.
    QString content;
    std::optional<QString> noteId;
    std::optional<QString> tagName;
};

struct ChatMessage {
    ChatMessage(QString content_, QString id_, ChatMessageRole role_)
        : id(std::move(id_)), role(role_), content(std::move(content_)), timestamp(QDateTime::currentDateTime()) {}

    QString id;
    ChatMessageRole role;
    QString content;
    QDateTime timestamp;
};
