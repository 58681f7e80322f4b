#pragma once
// Copies the pictures of the user's own stickers that a note uses into the
// vault, sealed and named by their SHA-256, and records that hash in each
// decoration's extras: other machines, and exports, draw them from there.
// Stateless; the switch "Sync decoration images across devices" turns it off.
#include "models/decoration.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

struct MaterializeResult {
    QList<Decoration> decorations;
    bool changed = false;  // a decoration got a new or another "sha256"
};

// Where the pictures come from and go; empty members: the machine's library
// and the open vault.
struct MaterializerPorts {
    std::function<QCoro::Task<std::optional<QString>>(QString resourceId)> librarySha;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString resourceId)> libraryBytes;
    std::function<QCoro::Task<void>(QString sha256, QByteArray bytes)> writeBlob;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString sha256)> readBlob;
    // Whether a key change left vault copies to write again.
    std::function<QCoro::Task<bool>()> healPending;
};

class DecorationMaterializer {
public:
    static QCoro::Task<MaterializeResult> materializeInsertedUserStickers(QList<Decoration> list, bool enabled,
                                                                          bool verifyReadable = false, MaterializerPorts ports = {});
    // After a note's decorations are loaded: stickers without a valid hash are
    // copied; while the vault's heal marker stands, unreadable copies too.
    static QCoro::Task<MaterializeResult> lazyBackfill(QList<Decoration> list, bool enabled, MaterializerPorts ports = {});
    static bool isValidSha256Hex(const QString& text);
    // A long id as its first 8 characters, "…(" and its length, ")".
    static QString redact(const QString& resourceId);
    static QString redactError(const QString& text);
};
