#pragma once
// Comma- and tab-separated text as one Markdown pipe table. The delimiter is
// given by the file's extension, never guessed.
#include "import/import_result.h"

#include <QtCore/QList>
#include <QtCore/QString>

using DelimitedTable = QList<QList<QString>>;

// Rows of cells with quoting removed; rows of only blank cells dropped.
// Never fails: an unclosed quote runs to the end of the text.
DelimitedTable parseDelimitedText(const QString& text, QChar delimiter);

// The first row is the header; shorter rows are padded. Empty markdown for
// a text without rows.
DocumentParseResult convertCsvToMarkdown(const QString& text, bool isTsv);
