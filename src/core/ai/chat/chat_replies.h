#pragma once
// Reading what the model answers to the chat's quick actions. The answer is
// outside input: whatever it holds, reading gives a list, never a failure.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct ChatTitleSuggestion {
    QString title;
    QString reason;
};

// A JSON array of {"title", "reason"}, perhaps fenced and with text around
// it; elements without a non-blank text "title" are dropped.
QList<ChatTitleSuggestion> parseTitleSuggestions(const QString& answer);

// More CJK code points than ASCII letters among the first 500 code points
// (true for an empty text).
bool isCjkDominant(const QString& text);
// More than a tenth of the first 200 units are ideographs, kana or Hangul
// (true for an empty text).
bool isCjkText(const QString& text);
