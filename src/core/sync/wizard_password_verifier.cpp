#include "core/sync/wizard_password_verifier.h"

#include "core/sync/sync_client.h"
#include "core/sync/sync_files.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>

namespace tessik::detail_wizard_password_verifier {
Q_LOGGING_CATEGORY(lcCloneCheck, "tessik.sync.clone")

// The file and the sibling a download may leave while it writes.
void cleanUp(const QString& file) {
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".sync.tmp"));
}

// An HTTP 404, or a sync folder's missing file.
bool isMissing(const std::exception_ptr& failure) { return clone_check::statusOf(failure) == 404 || sync_errors::isNotFound(failure); }

}  // namespace tessik::detail_wizard_password_verifier

namespace d_wpv = tessik::detail_wizard_password_verifier;

std::optional<int> clone_check::statusOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& e) {
        static const QRegularExpression status(QStringLiteral(" => (\\d{3})"));
        const QRegularExpressionMatch m = status.match(QString::fromUtf8(e.what()));
        if (m.hasMatch()) return m.captured(1).toInt();
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<CloudClonePreflight> clone_check::preflightCloudClone(Download downloadMeta, ListNotes listNotes,
                                                                 QString tempFile) {
    std::exception_ptr failure;
    try {
        sync_files::makeFolders(QFileInfo(tempFile).absolutePath());
        co_await downloadMeta(tempFile);
    } catch (...) {
        failure = std::current_exception();
    }
    d_wpv::cleanUp(tempFile);
    if (!failure) co_return CloudClonePreflight::verifyAgainstMeta;
    if (!d_wpv::isMissing(failure)) co_return CloudClonePreflight::blockUnknown;
    try {
        const QStringList names = co_await listNotes();
        for (const QString& name : names) {
            if (name.endsWith(QLatin1String(".json.enc"))) co_return CloudClonePreflight::blockMissingMeta;
        }
        co_return CloudClonePreflight::confirmEmptyVault;
    } catch (...) {
        if (d_wpv::isMissing(std::current_exception())) co_return CloudClonePreflight::confirmEmptyVault;
    }
    co_return CloudClonePreflight::blockUnknown;
}

QCoro::Task<std::optional<QString>> clone_check::verifyVaultPasswordViaCloudMeta(
    DownloadRemote downloadRemote, QString mkJsonFile, QString password, QString syncDir, QString vaultId,
    QString wrongPasswordText, bool confirmedEmpty) {
    const QString tempFile = QDir(syncDir).filePath(QStringLiteral("verify.tmp"));
    bool tempInUse = false;
    try {
        QFile mk(mkJsonFile);
        if (!mk.open(QIODevice::ReadOnly)) throw IoError(QStringLiteral("mk.json unreadable"));
        const std::optional<Json> doc = json::parse(mk.readAll());
        if (!doc || !doc->is_object()) throw TypeError(QStringLiteral("mk.json is not an object"));
        const MkKdfParams params = MkKdfParams::fromJson(*doc);
        SecureBytes key = co_await crypto_core::deriveMk(password, params);
        sync_files::makeFolders(syncDir);
        tempInUse = true;
        std::exception_ptr failure;
        try {
            co_await downloadRemote(vaultId + QStringLiteral("/vault_meta.enc"), tempFile);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            d_wpv::cleanUp(tempFile);
            if (d_wpv::isMissing(failure) && confirmedEmpty) co_return std::nullopt;
            co_return wrongPasswordText;
        }
        QFile sealed(tempFile);
        if (!sealed.open(QIODevice::ReadOnly)) throw IoError(QStringLiteral("vault_meta.enc unreadable"));
        const QByteArray text = sealed.readAll();
        sealed.close();
        crypto_core::decryptTextWithDek(key, text);
        d_wpv::cleanUp(tempFile);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        // No key, password or text goes to the log, only the kind of failure.
        qCInfo(d_wpv::lcCloneCheck) << "[Sync] cloud password check refused:" << e.what();
    }
    if (tempInUse) d_wpv::cleanUp(tempFile);
    co_return wrongPasswordText;
}
