#pragma once
// The notes of a ".qvn" package appended to the open vault, each as a new
// note with a new id, its index fields and its attachments. The package is
// checked whole before the first note is made (signature, size caps, names,
// links, the index); a note whose document fails the schema is skipped with
// a reason, the others go on.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class EncryptedRepo;

struct NotesPackageResult {
    int imported = 0;
    // "title: reason" for each note skipped, in package order.
    QStringList skipped;
    // The texts shown on the way (the old package's encrypted notes).
    QStringList notices;
    // Set when the package was refused or failed; nothing of it is then
    // listed as imported, though notes made before a failure stay.
    QString failure;
};

namespace notes_package_reader {
// At least 5 bytes beginning with a ZIP local file header.
bool hasSignature(const QString& path);
// What reading a package in memory finds, before any note is made.
struct Inspection {
    QString refusal;
    QString error;
    int formatVersion = 1;
    int items = 0;
    int noteEntries = 0;
};
Inspection inspect(const QByteArray& zip);
// "Import complete: 3 notes" / "导入完成：3 条", with the skipped ones.
QString completionText(const NotesPackageResult& result);
}  // namespace notes_package_reader

// Never throws: a refusal or failure comes back in `failure`.
QCoro::Task<NotesPackageResult> importNotesPackage(std::shared_ptr<EncryptedRepo> repo, QString path);
