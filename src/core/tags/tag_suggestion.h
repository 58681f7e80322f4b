#pragma once
// One tag proposed for one note and what became of it.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

enum class TagSuggestionState { proposed, accepted, rejected, expired, superseded };
QString enumName(TagSuggestionState s);
// "TagSuggestionState.proposed" and the like.
QString describe(TagSuggestionState s);

struct TagSuggestion {
    QString tagId;
    std::optional<QString> suggestedName;
    double confidence = 0;
    std::optional<QString> source;
    std::optional<QString> evidence;
    TagSuggestionState state = TagSuggestionState::proposed;
    qint64 proposedAt = 0;
    std::optional<qint64> decidedAt;
    std::optional<QString> supersededBy;
    // Carried by some stored records; no operation of the store sets them.
    std::optional<QString> tagName;
    std::optional<QString> reason;

    Json toJson() const;
    // Throws TypeError for a member of the wrong type.
    static TagSuggestion fromJson(const Json& obj);
};
