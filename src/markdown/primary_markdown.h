#pragma once
// A stored note written out as the app's Markdown: its block document read
// as the editor reads it and exported as the editor exports it.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

// Nothing when the document holds no block document the reader accepts.
std::optional<QString> renderPrimaryJsonToMarkdown(const Json& primary);

// The Markdown a note was written as in source mode, kept in its block
// document beside the blocks made of it: the blocks cannot hold trailing
// spaces, line ends, blank-line runs or the list markers chosen. The text is
// tied to a digest of those blocks, so once anything else changes them the
// kept text no longer counts.
void keepMarkdownSource(Json& doc, const QString& source);
// The kept text of a stored document ({"doc": …} or the doc itself), when it
// still belongs to the document's blocks.
std::optional<QString> keptMarkdownSource(const Json& primary);
