#pragma once
// A note's stored primary JSON as Markdown, in memory: the export's converter
// and Markdown writer without the vault, so no picture, attachment, ink or
// page ink is loaded and images link to "qv://asset/" and their id. Front
// matter off, wiki links kept. For the Agent API's note read and the note
// preview; errors of the conversion reach the caller.
#include "export/export_context.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <optional>

QCoro::Task<QString> renderPrimaryJsonToMarkdown(QString noteId, Json primaryJson, QString title,
                                                 std::optional<qint64> createdMs = std::nullopt,
                                                 std::optional<qint64> updatedMs = std::nullopt);

namespace primary_json_markdown {
// The run the writer sees: Markdown to a folder, default options with front
// matter off, loaders that find nothing.
ExportContext markdownContext(const QString& noteId);
}  // namespace primary_json_markdown
