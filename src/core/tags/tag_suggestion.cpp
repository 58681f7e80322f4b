#include "core/tags/tag_suggestion.h"

#include "core/tags/tag_json.h"
#include "models/tag_clock.h"

namespace {
const char* const kStateNames[] = {"proposed", "accepted", "rejected", "expired", "superseded"};
}

QString enumName(TagSuggestionState s) { return QLatin1String(kStateNames[static_cast<int>(s)]); }
QString describe(TagSuggestionState s) { return QStringLiteral("TagSuggestionState.") + enumName(s); }

Json TagSuggestion::toJson() const {
    Json j = Json::object();
    j["tag_id"] = tag_json::str(tagId);
    if (suggestedName) j["suggested_name"] = tag_json::str(*suggestedName);
    j["confidence"] = confidence;
    if (source) j["source"] = tag_json::str(*source);
    if (evidence) j["evidence"] = tag_json::str(*evidence);
    j["state"] = tag_json::str(enumName(state));
    j["proposed_at"] = proposedAt;
    if (decidedAt) j["decided_at"] = *decidedAt;
    if (supersededBy) j["superseded_by"] = tag_json::str(*supersededBy);
    if (tagName) j["tag_name"] = tag_json::str(*tagName);
    if (reason) j["reason"] = tag_json::str(*reason);
    return j;
}

TagSuggestion TagSuggestion::fromJson(const Json& obj) {
    TagSuggestion s;
    s.tagId = tag_json::string(obj, "tag_id");
    s.tagName = tag_json::optString(obj, "tag_name");
    s.reason = tag_json::optString(obj, "reason");
    s.suggestedName = tag_json::optString(obj, "suggested_name");
    if (!s.suggestedName) s.suggestedName = s.tagName;
    s.confidence = tag_json::optReal(obj, "confidence").value_or(0.0);
    s.source = tag_json::optString(obj, "source");
    s.evidence = tag_json::optString(obj, "evidence");
    if (!s.evidence) s.evidence = s.reason;
    s.state = TagSuggestionState::proposed;
    if (const auto name = tag_json::optString(obj, "state")) {
        for (int i = 0; i < 5; ++i) {
            if (*name == QLatin1String(kStateNames[i])) s.state = static_cast<TagSuggestionState>(i);
        }
    }
    s.proposedAt = tag_json::optInteger(obj, "proposed_at").value_or(tag_clock::nowMs());
    s.decidedAt = tag_json::optInteger(obj, "decided_at");
    s.supersededBy = tag_json::optString(obj, "superseded_by");
    return s;
}
