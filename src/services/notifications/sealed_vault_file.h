#pragma once
// A JSON file of the vault's reminder side, sealed with the vault key when
// the vault is encrypted and plain otherwise: read off the UI thread, opened,
// and written whole through the atomic writer.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace sealed_vault_file {

enum class Outcome {
    missing,     // no such file
    locked,      // sealed, and the vault key is not loaded: the file may be fine
    unreadable,  // cannot be read, opened or parsed
    read,
};

struct Read {
    Outcome outcome = Outcome::missing;
    Json json;
    QString error;
};

QCoro::Task<Read> read(QString path, bool sealed);
// Throws what sealing or writing throws (StateError while the vault is locked).
QCoro::Task<void> write(QString path, Json json, bool sealed);
// Registers the reminder history and the receipts with the files a password
// change re-seals.
void registerSealedFiles();
// Moves an unreadable file aside beside it (its name, ".unreadable-" and the
// time), so that the next write does not take its place; logs a failure.
void setAside(const QString& path, qint64 nowMs, const char* logTag);

}  // namespace sealed_vault_file
