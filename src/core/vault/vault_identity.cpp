#include "core/vault/vault_identity.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "utils/platform_utils.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

namespace tessik::detail_vault_identity {

std::optional<QString> readTrimmed(const QString& file, const char* tag) {
    QFile f(file);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << tag << f.errorString();
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<Json> readMk(const QString& vault) {
    QFile f(QDir(vault).filePath(QStringLiteral("mk.json")));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<Json> j = json::parse(f.readAll());
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

bool isVaultIdFolderName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return re.match(name).hasMatch();
}

}  // namespace tessik::detail_vault_identity

QString canon(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(p).absolutePath());
}

bool sameVault(const QString& a, const QString& b) { return canon(a) == canon(b); }

QString defaultVaultsRoot(const QString& documents) {
    if (isMacSandbox()) return QDir(realUserDocumentsPath()).filePath(QStringLiteral("TesVaults"));
    QString docs = documents;
    if (docs.isEmpty()) docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString root = QDir(docs).filePath(QStringLiteral("TesVaults"));
    private_files::makeFolders(root);
    return root;
}

QString defaultVaultPath(const QString& documents) {
    return QDir(defaultVaultsRoot(documents)).filePath(QStringLiteral("MyNotes"));
}

void ensureVaultLabel(const QString& folder) {
    const QString file = vaultLabelPath(folder);
    if (QFileInfo::exists(file)) return;
    try {
        atomic_file::replaceFile(file, kDefaultVaultLabel.toUtf8());
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Label] the default label was not written:" << e.what();
    }
}

QString displayNameFor(const QString& path) {
    using namespace tessik::detail_vault_identity;
    if (auto label = readTrimmed(QDir(path).filePath(QStringLiteral(".sync/vault.label")), "[Label]")) return *label;
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

QString fingerprintOf(const QString& folder) {
    using namespace tessik::detail_vault_identity;
    const QDir dir(folder);
    if (auto id = readTrimmed(dir.filePath(QStringLiteral(".sync/active_vault_id")),
                              "[Fingerprint] read active_vault_id failed: ")) {
        return *id;
    }
    if (auto id = readTrimmed(dir.filePath(QStringLiteral(".keyguard/vault_id")),
                              "[Fingerprint] read .keyguard/vault_id failed: ")) {
        return *id;
    }
    QFile mk(dir.filePath(QStringLiteral("mk.json")));
    if (!mk.exists()) return {};
    if (!mk.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Fingerprint] read mk.json failed: " << mk.errorString();
        return {};
    }
    // The text as read and encoded again, so invalid bytes hash as U+FFFD.
    return crypto_core::sha256Hex(QString::fromUtf8(mk.readAll()).toUtf8());
}

bool isBrandNew(const QString& folder) {
    using namespace tessik::detail_vault_identity;
    const QDir dir(folder);
    if (!QFileInfo(folder).exists()) return true;
    if (!fingerprintOf(folder).isEmpty()) return false;
    if (QFileInfo::exists(dir.filePath(QStringLiteral("mk.json")))) return false;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink()) continue;
        if (e.isFile()) return false;
        if (e.isDir() && isVaultIdFolderName(e.fileName()) &&
            QFileInfo::exists(QDir(e.absoluteFilePath()).filePath(QStringLiteral("mk.json")))) {
            return false;
        }
    }
    if (entries.isEmpty()) return true;
    if (entries.size() == 1 && entries.front().isDir() && !entries.front().isSymLink()) {
        return QDir(entries.front().absoluteFilePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty();
    }
    return false;
}

std::optional<QString> readVaultPasswordHint(const QString& path) {
    using namespace tessik::detail_vault_identity;
    std::optional<Json> mk = readMk(path);
    if (!mk || !mk->contains("hint") || !(*mk)["hint"].is_string()) return std::nullopt;
    const QString hint = json::toQ((*mk)["hint"].get<std::string>()).trimmed();
    if (hint.isEmpty()) return std::nullopt;
    return hint;
}

bool vaultHasRecoveryKey(const QString& path) {
    using namespace tessik::detail_vault_identity;
    std::optional<Json> mk = tessik::detail_vault_identity::readMk(path);
    return mk && mk->contains("recovery") && !(*mk)["recovery"].is_null();
}

QString vaultLabelPath(const QString& vault) { return QDir(vault).filePath(QStringLiteral(".sync/vault.label")); }

QString vaultLabelMetaPath(const QString& vault) {
    return QDir(vault).filePath(QStringLiteral(".sync/vault.label.meta"));
}

QString sanitizeVaultDisplayName(const QString& name) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u <= 0x1F || u == 0x7F || forbidden.contains(c)) continue;
        out.append(c);
    }
    out = out.trimmed();
    if (out.size() > 100) out = out.left(100).trimmed();
    return out.isEmpty() ? QStringLiteral("Untitled") : out;
}

namespace tessik::detail_vault_identity {

void writeWhole(const QString& file, const QByteArray& bytes) { atomic_file::replaceFile(file, bytes); }

}  // namespace tessik::detail_vault_identity

void writeVaultLabel(const QString& vault, const QString& name) {
    tessik::detail_vault_identity::writeWhole(vaultLabelPath(vault), sanitizeVaultDisplayName(name).toUtf8());
}

void writeVaultLabelAsTyped(const QString& vault, const QString& name) {
    tessik::detail_vault_identity::writeWhole(vaultLabelPath(vault), name.toUtf8());
}

void writeVaultLabelMeta(const QString& vault, const QDateTime& when) {
    const QDateTime utc = when.toUTC();
    Json meta = Json::object();
    meta["displayNameUpdatedAt"] = json::toStd(utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'));
    tessik::detail_vault_identity::writeWhole(vaultLabelMetaPath(vault), json::dump(meta));
}

QString normPath(const QString& path) {
    QString p = path.toLower().trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

QStringList otherVaultPaths(const QStringList& recent, const std::optional<QString>& open) {
    QStringList out;
    const QString current = open ? normPath(*open) : QString();
    for (const QString& p : recent) {
        if (!QFileInfo(p).isDir()) continue;
        if (open && normPath(p) == current) continue;
        out << p;
    }
    return out;
}
