#pragma once
// Importing a local file as an encrypted attachment of a note: what the
// editor's image and attachment inserts store before they reference it.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace attachment_import {

// Reads the file and stores it under its base name as an attachment of the
// note in the open vault; answers "att://" + the stored name encoded as a
// URI component. Nothing when the file is missing or unreadable, no vault
// is open, or storing fails (a locked vault refuses the write).
QCoro::Task<std::optional<QString>> importFileAsAttachment(QString noteId, QString filePath);

// Whether a file name names a picture the editor shows as an image block.
bool isImageFileName(const QString& name);

}  // namespace attachment_import
