#pragma once
// Percent-encoding of one URI component exactly as ECMAScript's
// encodeURIComponent and decodeURIComponent do it: names written into
// attachment lines ("url@@name") are read back by the same rules.
#include <QtCore/QString>

#include <optional>

// Nothing when the text holds a lone surrogate (ECMAScript's URIError).
std::optional<QString> encodeUriComponent(const QString& text);
// Nothing for a malformed escape or UTF-8 sequence (ECMAScript's URIError).
std::optional<QString> decodeUriComponent(const QString& text);
