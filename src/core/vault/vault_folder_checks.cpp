#include "core/vault/vault_folder_checks.h"

#include "core/vault/vault_open_mark.h"
#include "services/enc_store/vault_layout.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <filesystem>
#include <system_error>

namespace tessik::detail_vault_folder_checks {

namespace fs = std::filesystem;

fs::path toFs(const QString& p) { return fs::path(p.toStdString()); }

// Links followed; "does not exist" is an answer, a refused look is an error.
fs::file_status statusOf(const QString& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(toFs(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        throw IoError(QStringLiteral("Cannot check %1: %2").arg(path, QString::fromStdString(ec.message())),
                      QStringLiteral("无法检查 %1：%2").arg(path, QString::fromStdString(ec.message())));
    }
    return st;
}

bool isFolder(const QString& path) { return fs::is_directory(statusOf(path)); }

bool isFile(const QString& path) {
    const fs::file_status st = statusOf(path);
    return fs::exists(st) && !fs::is_directory(st);
}

bool exists(const QString& path) { return fs::exists(statusOf(path)); }

QString child(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// Absolute and clean, so that walking up ends at the root.
QString absoluteClean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString lastComponent(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

// The first ancestor (parent upwards, the root itself not tested) that is a vault.
std::optional<QString> enclosingVault(const QString& path) {
    QString current = absoluteClean(path);
    for (;;) {
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current) return std::nullopt;
        // The root is where walking stops; it is not tested.
        if (QFileInfo(parent).absolutePath() == parent) return std::nullopt;
        if (isFolder(parent) && isVaultRoot(parent)) return parent;
        current = parent;
    }
}

std::optional<QString> insideVaultMessage(const QString& path) {
    const std::optional<QString> outer = enclosingVault(path);
    if (!outer) return std::nullopt;
    const QString label = readVaultLabel(*outer);
    return bilingual(QStringLiteral("This directory is inside vault \"%1\". Cannot create a vault inside another vault")
                         .arg(label),
                     QStringLiteral("该目录位于笔记库「%1」内部，不能在库内创建新库").arg(label));
}

QFileInfoList entriesOf(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Folders only, however deep, and no links: nothing was put there.
bool holdsOnlyFolders(const QString& folder) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink() || !entry.isDir()) return false;
    }
    return true;
}

// Each entry a plain file or folder whose name is among `names`.
bool namedOnly(const QString& folder, const QStringList& names) {
    for (const QFileInfo& e : entriesOf(folder)) {
        if (e.isSymLink() || !names.contains(e.fileName())) return false;
    }
    return true;
}

bool unfinishedVault(const QString& folder) {
    const VaultLayout layout = VaultLayout::forRoot(folder);
    if (!isFile(layout.mkJson) || exists(layout.indexEnc)) return false;
    // What opening a new vault makes before it asks for the password (the
    // open mark, which a stopped app leaves, included); a label, a vault
    // key, a note or any other file means more happened.
    if (!namedOnly(folder, {QStringLiteral("mk.json"), QStringLiteral("notes"), QStringLiteral(".trash"),
                            QStringLiteral(".keyguard"), QLatin1String(VaultOpenMark::kFileName)})) {
        return false;
    }
    if (!holdsOnlyFolders(layout.notesDir) || !holdsOnlyFolders(layout.trashDir)) return false;
    // The key guard's seal and backups come with the first index save.
    return namedOnly(layout.keyguardDir, {QStringLiteral("vault_id"), QStringLiteral("index_snapshots"),
                                          QStringLiteral("migrations.json")}) &&
           holdsOnlyFolders(layout.indexSnapshotsDir);
}

}  // namespace tessik::detail_vault_folder_checks

namespace vfc = tessik::detail_vault_folder_checks;

bool isUnfinishedVault(const QString& folder) {
    try {
        return vfc::isFolder(folder) && vfc::unfinishedVault(vfc::absoluteClean(folder));
    } catch (const std::exception&) {
        // A folder that cannot be looked into is taken for a vault.
        return false;
    }
}

bool isVaultRoot(const QString& folder) {
    return vfc::isFile(vfc::child(folder, QStringLiteral("mk.json"))) || vfc::isFolder(vfc::child(folder, QStringLiteral("notes"))) ||
           vfc::isFile(vfc::child(folder, QStringLiteral(".sync/vault.label")));
}

bool looksLikeVaultId(const QString& text) {
    static const QRegularExpression kId(QStringLiteral("^[a-f0-9]{64}$"));
    return kId.match(text.trimmed()).hasMatch();
}

QString readVaultLabel(const QString& folder) {
    try {
        QFile f(vfc::child(folder, QStringLiteral(".sync/vault.label")));
        if (vfc::isFile(f.fileName()) && f.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(f.readAll()).trimmed();
            if (!text.isEmpty() && !looksLikeVaultId(text)) return text;
        }
    } catch (const std::exception&) {
        // An unreadable label reads as no label.
    }
    return vfc::lastComponent(folder);
}

std::optional<QString> validateCreateVaultPath(const QString& path) {
    if (vfc::exists(path) && isVaultRoot(path)) {
        return bilingual(QStringLiteral("This directory is already a vault"), QStringLiteral("该目录已经是一个笔记库"));
    }
    if (std::optional<QString> inside = vfc::insideVaultMessage(path)) return inside;
    if (!vfc::exists(path)) return std::nullopt;
    // Direct entries only, links not followed; a listing that fails accepts.
    std::error_code ec;
    std::filesystem::directory_iterator it(vfc::toFs(path), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_directory(typeEc) || it->is_symlink(typeEc)) continue;
        const QString entry = QString::fromStdString(it->path().string());
        bool vault = false;
        try {
            vault = isVaultRoot(entry);
        } catch (const std::exception&) {
            vault = false;
        }
        if (vault) {
            const QString label = readVaultLabel(entry);
            return bilingual(
                QStringLiteral("This directory already contains vault \"%1\". Cannot create a vault here").arg(label),
                QStringLiteral("该目录内已包含笔记库「%1」，不能在此创建新库").arg(label));
        }
    }
    return std::nullopt;
}

std::optional<QString> validateNewVaultPath(const QString& path) {
    // Made again where it was left: the key file stays and the password is set now.
    if (isUnfinishedVault(path)) return vfc::insideVaultMessage(path);
    return validateCreateVaultPath(path);
}

std::optional<QString> validateOpenVaultPath(const QString& path) {
    if (vfc::exists(path) && isVaultRoot(path)) return std::nullopt;
    if (const std::optional<QString> outer = vfc::enclosingVault(path)) {
        const QString label = readVaultLabel(*outer);
        return bilingual(QStringLiteral("This is not a vault root. You may want to open \"%1\"").arg(label),
                         QStringLiteral("这不是库根目录。您可能想打开的是「%1」").arg(label));
    }
    return bilingual(QStringLiteral("This directory is not a vault"), QStringLiteral("该目录不是笔记库"));
}
