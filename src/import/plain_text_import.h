#pragma once
// Plain-text and source files as notes: the extension rule every import
// path shares, the lenient text read, source files as one fenced code
// block, and outside file names made into safe attachment names.
#include "import/import_result.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plain_text_import {

// From the name's last dot, dot included, lower-cased; empty for a name
// without a dot or whose only dot is its first character (".bashrc").
QString importExtension(const QString& fileName);

// The base name without that extension ("Report.final.docx" -> "Report.final").
QString importTitle(const QString& fileName);

// White space as the import readers count it: Unicode White_Space and
// U+FEFF (a byte-order mark).
bool isImportSpace(QChar c);
QString trimmedImportSpace(const QString& text);
bool isBlank(const QString& text);

// The 59 extensions the file chooser offers and a drop accepts, in order.
const QList<QString>& acceptedExtensions();
bool isSupportedImportFile(const QString& path);

// Bytes as strict UTF-8, else with every malformed sequence replaced by
// U+FFFD. A leading byte-order mark stays.
QString decodeTextLenient(const QByteArray& bytes);

// The text of a file as strict UTF-8, else with every malformed sequence
// replaced by U+FFFD. Nothing when the file cannot be read.
std::optional<QString> readTextLenient(const QString& path);

}  // namespace plain_text_import

// The code-fence language of a source or configuration extension (lower
// case, with its dot); nothing for an unknown one. ".log" has the empty one.
std::optional<QString> codeFenceLanguageForExt(const QString& ext);

// The text as one fenced block (line ends normalised, JSON re-indented).
DocumentParseResult convertTextToCodeBlock(const QString& text, const QString& language);

// Backticks one longer than the longest run in the body, at least three.
QString codeFenceFor(const QString& body);

// An outside file name as an attachment name: stem reduced to [A-Za-z0-9_-],
// extension to lower-case alphanumerics. Not made unique.
QString sanitizeAttachmentName(const QString& name);
