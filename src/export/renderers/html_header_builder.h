#pragma once
// The head of an exported note page: title and, by the note's header preset,
// cover, subtitle, author, tags with date, and abstract. Every value from
// the note goes through the given escape.
#include "export/models/export_document.h"
#include "export/models/export_options.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>

using HtmlEscape = std::function<QString(const QString&)>;
using HtmlFormatDate = std::function<QString(const QDateTime&)>;

void renderNoteHeaderHtml(QString& out, const ExportDocument& document, const HtmlExportOptions& options,
                          const HtmlEscape& escape, const HtmlFormatDate& formatDate);

namespace html_header_builder {
// The rules for the header's classes, one <style> element.
QString headerStyles();
// Whether a page embeds a resource rather than referring to "assets/":
// fewer than 204,800 bytes.
bool shouldInline(const ResolvedResource& resource);
}  // namespace html_header_builder
