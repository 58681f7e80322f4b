#pragma once
// The reasons a file is not imported, in the current interface language.
// Readers and the dispatcher report through these so that a reason reads
// the same wherever it is shown.
#include <QtCore/QString>

#include <cstdint>

namespace import_reasons {

// Files larger than this are refused before they are read.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t(256) * 1024 * 1024;

QString couldNotRead();           // missing, unreadable, or an unforeseen error
QString legacyOfficeFormat();     // ".doc", ".ppt"
QString noReadableContent();      // empty picture, blank Markdown
QString wordUnreadable();         // ".docx" unreadable or blank
QString powerPointUnreadable();   // ".pptx" unreadable or blank
QString pdfUnreadable(const QString& error);  // ".pdf", followed by the reader's error
QString unsupportedType();        // an extension without a reader
QString fileTooLarge();           // past kMaxFileBytes

}  // namespace import_reasons
