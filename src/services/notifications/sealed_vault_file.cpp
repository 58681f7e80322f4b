#include "services/notifications/sealed_vault_file.h"

#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QFile>

namespace sealed_vault_file {

QCoro::Task<Read> read(QString path, bool sealed) {
    Read out;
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
        std::shared_ptr<EncryptedRepo> repo;
        try {
            repo = EncryptedRepo::to();
        } catch (const std::exception&) {
        }
        if (!repo || !repo->isUnlocked()) {
            out.outcome = Outcome::locked;
            co_return out;
        }
        const std::optional<QString> opened = repo->decryptWithMk(*bytes);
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
    const QByteArray data = sealed ? EncryptedRepo::to()->encryptWithMk(text) : text.toUtf8();
    AtomicWriter writer;
    QFuture<void> written = writer.write(path, data);
    co_await written;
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
