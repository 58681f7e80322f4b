#pragma once
// A stored note written out as the app's Markdown: its block document read
// as the editor reads it and exported as the editor exports it.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

// Nothing when the document holds no block document the reader accepts.
std::optional<QString> renderPrimaryJsonToMarkdown(const Json& primary);
