#pragma once
// One outside file to the Markdown of a future note, or the reason it is
// skipped. The extension alone picks the reader; the content is never
// sniffed. Nothing here writes to the vault.
#include "import/import_result.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

// The document readers the dispatcher calls. One left empty refuses its
// kind as unsupported (a build without that reader).
struct ImportReaders {
    std::function<DocumentParseResult(const QString& text)> tex;
    std::function<DocumentParseResult(const QString& text)> html;
    std::function<std::optional<DocumentParseResult>(const QByteArray& bytes)> docx;
    std::function<std::optional<DocumentParseResult>(const QByteArray& bytes)> pptx;
    // Throws when the PDF cannot be read; its message follows the reason.
    std::function<DocumentParseResult(const QByteArray& bytes)> pdf;

    // The readers built into the application.
    static ImportReaders standard();
};

namespace import_dispatch {

bool isLegacyOfficeFormat(const QString& ext);

// What was read of a file, off the UI thread.
struct FileRead {
    enum class State { read, missing, tooLarge, unreadable } state = State::missing;
    QByteArray bytes;
};
FileRead readImportFile(const QString& path);

// The choice of reader and the outcome, for a file already read.
ImportParseOutcome dispatch(const QString& fileName, const FileRead& read, const ImportReaders& readers);

}  // namespace import_dispatch

// Reads the file on a worker and dispatches it on the caller's thread.
// Never throws: every failure comes back in `failure`.
QCoro::Task<ImportParseOutcome> parseImportFile(QString path, ImportReaders readers = ImportReaders::standard());
