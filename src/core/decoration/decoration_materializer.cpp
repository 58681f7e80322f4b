#include "core/decoration/decoration_materializer.h"

#include "core/sticker/material_library_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_blob_store.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace tessik::detail_decoration_materializer {

bool isUserSticker(const Decoration& d) { return d.resourceId.startsWith(QLatin1String("user-")); }

MaterializerPorts withDefaults(MaterializerPorts ports) {
    if (!ports.librarySha) {
        ports.librarySha = [](QString id) -> QCoro::Task<std::optional<QString>> {
            auto asking = MaterialLibraryService::instance().sha256ForResourceId(std::move(id));
            std::optional<QString> sha = co_await std::move(asking);
            co_return sha;
        };
    }
    if (!ports.libraryBytes) {
        ports.libraryBytes = [](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            auto reading = MaterialLibraryService::instance().readBytes(std::move(id));
            std::optional<QByteArray> bytes = co_await std::move(reading);
            co_return bytes;
        };
    }
    if (!ports.writeBlob) {
        ports.writeBlob = [](QString sha, QByteArray bytes) -> QCoro::Task<void> {
            VaultBlobStore blobs = EncryptedRepo::to()->blobs();
            co_await blobs.writeDecorationBlob(std::move(sha), std::move(bytes));
        };
    }
    if (!ports.readBlob) {
        ports.readBlob = [](QString sha) -> QCoro::Task<std::optional<QByteArray>> {
            VaultBlobStore blobs = EncryptedRepo::to()->blobs();
            std::optional<QByteArray> bytes = co_await blobs.readDecorationBlob(std::move(sha));
            co_return bytes;
        };
    }
    if (!ports.healPending) {
        ports.healPending = []() -> QCoro::Task<bool> {
            const std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
            if (!repo || !repo->isUnlocked()) co_return false;
            const bool pending = co_await repo->rotation().isDecorationHealPending();
            co_return pending;
        };
    }
    return ports;
}

// The sticker's picture written into the vault: its hash, or none when this machine's library lacks it.
QCoro::Task<std::optional<QString>> materializeOne(const MaterializerPorts& ports, QString resourceId) {
    const std::optional<QString> recorded = co_await ports.librarySha(resourceId);
    const std::optional<QByteArray> bytes = co_await ports.libraryBytes(resourceId);
    if (!bytes) co_return std::nullopt;
    const QString hash = crypto_core::sha256Hex(*bytes);
    if (recorded && *recorded != hash) {
        qDebug().noquote() << "[DecorationMaterializer] manifest sha mismatch for " + DecorationMaterializer::redact(resourceId) +
                                  " — using bytes hash";
    }
    co_await ports.writeBlob(hash, *bytes);
    co_return hash;
}

QCoro::Task<bool> blobIsReadable(const MaterializerPorts& ports, QString hash) {
    try {
        const std::optional<QByteArray> bytes = co_await ports.readBlob(std::move(hash));
        co_return bytes.has_value();
    } catch (...) {
        co_return false;
    }
}

Decoration withSha(const Decoration& d, const QString& sha) {
    Json extras = d.extras && d.extras->is_object() ? *d.extras : Json::object();
    extras["sha256"] = json::toStd(sha);
    return d.copyWith({.extras = extras});
}

}  // namespace tessik::detail_decoration_materializer

namespace ddm = tessik::detail_decoration_materializer;

bool DecorationMaterializer::isValidSha256Hex(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

QString DecorationMaterializer::redact(const QString& resourceId) {
    if (resourceId.size() <= 12) return resourceId;
    return resourceId.left(8) + QStringLiteral("…(%1)").arg(resourceId.size());
}

QString DecorationMaterializer::redactError(const QString& text) {
    if (text.size() <= 120) return text;
    return text.left(120) + QStringLiteral("…");
}

QCoro::Task<MaterializeResult> DecorationMaterializer::materializeInsertedUserStickers(QList<Decoration> list, bool enabled,
                                                                                       bool verifyReadable, MaterializerPorts ports) {
    bool any = false;
    for (const Decoration& d : list) any = any || ddm::isUserSticker(d);
    if (!enabled || !any) co_return MaterializeResult{list, false};
    const MaterializerPorts p = ddm::withDefaults(std::move(ports));
    MaterializeResult out;
    for (const Decoration& d : list) {
        if (!ddm::isUserSticker(d)) {
            out.decorations << d;
            continue;
        }
        const std::optional<QString> h = d.extraText("sha256");
        if (h && isValidSha256Hex(*h)) {
            bool keep = !verifyReadable;
            if (!keep) keep = co_await ddm::blobIsReadable(p, *h);
            if (keep) {
                out.decorations << d;
                continue;
            }
            try {
                const std::optional<QString> h2 = co_await ddm::materializeOne(p, d.resourceId);
                if (h2 && *h2 != *h) {
                    out.decorations << ddm::withSha(d, *h2);
                    out.changed = true;
                } else {
                    out.decorations << d;
                }
            } catch (...) {
                qDebug().noquote() << "[DecorationMaterializer] heal failed for " + redact(d.resourceId) + ": " +
                                          redactError(failureMessage(std::current_exception()));
                out.decorations << d;
            }
            continue;
        }
        try {
            const std::optional<QString> h2 = co_await ddm::materializeOne(p, d.resourceId);
            if (h2) {
                out.decorations << ddm::withSha(d, *h2);
                out.changed = true;
            } else {
                out.decorations << d;
            }
        } catch (...) {
            qDebug().noquote() << "[DecorationMaterializer] materialize failed for " + redact(d.resourceId) + ": " +
                                      redactError(failureMessage(std::current_exception()));
            out.decorations << d;
        }
    }
    co_return out;
}

QCoro::Task<MaterializeResult> DecorationMaterializer::lazyBackfill(QList<Decoration> list, bool enabled, MaterializerPorts ports) {
    if (!enabled) co_return MaterializeResult{list, false};
    bool missing = false;
    bool anyUser = false;
    for (const Decoration& d : list) {
        const std::optional<QString> h = d.extraText("sha256");
        anyUser = anyUser || ddm::isUserSticker(d);
        missing = missing || (ddm::isUserSticker(d) && !(h && isValidSha256Hex(*h)));
    }
    if (!anyUser) co_return MaterializeResult{list, false};
    MaterializerPorts p = ddm::withDefaults(std::move(ports));
    bool heal = false;
    try {
        heal = co_await p.healPending();
    } catch (...) {
        heal = false;  // an unknown marker is no pending heal
    }
    if (!missing && !heal) co_return MaterializeResult{list, false};
    auto running = materializeInsertedUserStickers(std::move(list), enabled, heal, std::move(p));
    MaterializeResult result = co_await std::move(running);
    co_return result;
}
