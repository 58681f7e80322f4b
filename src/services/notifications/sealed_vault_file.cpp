#include "services/notifications/sealed_vault_file.h"

#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/mk_sealed_registry.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QFile>

namespace sealed_vault_file {

QCoro::Task<Read> read(QString path, bool sealed) {
    Read out;
    std::shared_ptr<EncryptedRepo> repo;
    // Read halfway through a password change, a file already re-sealed
    // would not open and be set aside.
    SessionLock::Guard steady;
    if (sealed) {
        try {
            repo = EncryptedRepo::to();
        } catch (const std::exception&) {
        }
        if (repo && repo->isUnlocked()) steady = co_await repo->sealing().holdMasterKeySteady();
    }
    auto reading = coro::inBackground([path]() -> std::optional<QByteArray> {
        try {
            return atomic_file::readIfExists(path);
        } catch (const std::exception&) {
            return QByteArray();
        }
    });
    const std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!bytes) co_return out;
    QString text = QString::fromUtf8(*bytes);
    if (sealed) {
        if (!repo || !repo->isUnlocked()) {
            out.outcome = Outcome::locked;
            co_return out;
        }
        const std::optional<QString> opened = repo->sealing().decryptWithMk(*bytes);
        if (!opened) {
            out.outcome = Outcome::unreadable;
            out.error = QStringLiteral("Failed to decrypt: ") + path;
            co_return out;
        }
        text = *opened;
    }
    std::optional<Json> parsed = json::parse(text);
    if (!parsed) {
        out.outcome = Outcome::unreadable;
        out.error = QStringLiteral("Not JSON: ") + path;
        co_return out;
    }
    out.outcome = Outcome::read;
    out.json = std::move(*parsed);
    co_return out;
}

QCoro::Task<void> write(QString path, Json json, bool sealed) {
    const QString text = QString::fromUtf8(json::dumpPretty(json, 2));
    // Sealed under a key a password change replaces meanwhile, the file
    // would never open again.
    SessionLock::Guard steady;
    std::shared_ptr<EncryptedRepo> repo = sealed ? EncryptedRepo::to() : nullptr;
    if (repo) steady = co_await repo->sealing().holdMasterKeySteady();
    const QByteArray data = repo ? repo->sealing().encryptWithMk(text) : text.toUtf8();
    AtomicWriter writer;
    QFuture<void> written = writer.write(path, data);
    co_await written;
}

void registerSealedFiles() {
    static const int history = MkSealedRegistry::instance().add(
        MkSealedLocation{QString(), QStringLiteral(".reminder_history.json"), false});
    static const int receipts = MkSealedRegistry::instance().add(
        MkSealedLocation{QString(), QStringLiteral(".delivery_receipts.json"), false});
    Q_UNUSED(history);
    Q_UNUSED(receipts);
}

void setAside(const QString& path, qint64 nowMs, const char* logTag) {
    const QString aside = path + QStringLiteral(".unreadable-") + QString::number(nowMs);
    if (QFile::rename(path, aside)) {
        qWarning().noquote() << logTag << "unreadable file set aside as" << aside;
    } else {
        qWarning().noquote() << logTag << "could not set aside the unreadable" << path;
    }
}

}  // namespace sealed_vault_file
