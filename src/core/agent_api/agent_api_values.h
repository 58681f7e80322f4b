#pragma once
// Reading the values of an Agent API body, and the shape of a refusal. A
// value of the wrong type is the client's mistake: TypeError, answered 400.
#include "utils/json.h"

#include <QtCore/QStringList>

#include <exception>
#include <optional>

struct ApiCreateNoteOptions;

namespace agent_api_values {

// Absent or null: nothing. Wrong type: TypeError naming the key.
std::optional<QString> text(const Json& body, const char* key);
std::optional<bool> boolean(const Json& body, const char* key);
std::optional<double> number(const Json& body, const char* key);
std::optional<QStringList> textList(const Json& body, const char* key);
// An object member; absent or null gives nothing.
std::optional<Json> object(const Json& body, const char* key);

// The fields a creation body and a batch creation share, read into `into`.
void readCreateOptions(const Json& body, ApiCreateNoteOptions& into);

Json error(const QString& text, int status);
// 400 for a client's mistake (wrong type, bad argument), else 500; the text
// is the failure's own.
Json failure(const std::exception& e);
Json failure(const std::exception_ptr& e);

// ISO 8601 date or date-time, local when it carries no zone; milliseconds
// since the epoch, rounded down. Nothing when it does not parse.
std::optional<qint64> parseIsoMs(const QString& text);
// "2025-03-07T09:05:00.000" in local time, no zone designator.
QString isoLocalMs(qint64 ms);

}  // namespace agent_api_values
