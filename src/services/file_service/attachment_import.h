#pragma once
// Importing a local file as an encrypted attachment of a note: what the
// editor's image and attachment inserts store before they reference it.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace attachment_import {

// What becomes of a file's bytes before they are stored: given the base
// name and the bytes, the bytes to store, or none to store nothing.
using BytesPreparer = std::function<QCoro::Task<std::optional<QByteArray>>(QString name, QByteArray bytes)>;

// Reads the file and stores it under its base name as an attachment of the
// note in the open vault; answers "att://" + the stored name encoded as a
// URI component. Nothing when the file is missing or unreadable, no vault
// is open, or storing fails (a locked vault refuses the write).
// `prepare` may change the bytes or cancel the import.
QCoro::Task<std::optional<QString>> importFileAsAttachment(QString noteId, QString filePath, BytesPreparer prepare = {});

// Whether a file name names a picture the editor shows as an image block.
bool isImageFileName(const QString& name);

}  // namespace attachment_import
