#include "services/enc_store/vault_layout.h"

#include "services/enc_store/enc_store_errors.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>

namespace vault_names {

bool isSha256Hex(const QString& s) {
    if (s.size() != 64) return false;
    for (QChar c : s) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

bool isSafePathPart(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // A UTF-16 unit is at most three UTF-8 bytes: short names need no count.
    if (name.size() > 255 / 3 && name.toUtf8().size() > 255) return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

const QString& requireSafePathPart(const QString& name, const char* what) {
    if (!isSafePathPart(name)) {
        throw ArgumentError(QStringLiteral("Unsafe %1 for a file name: \"%2\"").arg(QLatin1String(what), name),
                            QStringLiteral("%1 不能用作文件名：“%2”").arg(QLatin1String(what), name),
                            enc_errors::kUnsafeName);
    }
    return name;
}

}  // namespace vault_names

VaultLayout VaultLayout::forRoot(const QString& root) {
    const QDir r(root);
    VaultLayout l;
    l.root = root;
    l.notesDir = r.filePath(QStringLiteral("notes"));
    l.trashDir = r.filePath(QStringLiteral(".trash"));
    l.indexEnc = r.filePath(QStringLiteral("index.json.enc"));
    l.mkJson = r.filePath(QStringLiteral("mk.json"));
    l.attRoot = r.filePath(QStringLiteral("notes/attachments"));
    l.legacyAttDir = r.filePath(QStringLiteral("attachments"));
    l.keyguardDir = r.filePath(QStringLiteral(".keyguard"));
    const QDir kg(l.keyguardDir);
    l.mkSealed = kg.filePath(QStringLiteral("mk.sealed"));
    l.mkFingerprint = kg.filePath(QStringLiteral("mk.fingerprint"));
    l.vaultIdFile = kg.filePath(QStringLiteral("vault_id"));
    l.vaultDekSealed = kg.filePath(QStringLiteral("vault.dek.sealed"));
    l.indexSnapshotsDir = kg.filePath(QStringLiteral("index_snapshots"));
    l.migrationsJson = kg.filePath(QStringLiteral("migrations.json"));
    l.decorationBlobsDir = r.filePath(QStringLiteral("decoration_blobs"));
    l.rotationJournal = kg.filePath(QStringLiteral("rotation.journal"));
    l.rotationMkOld = kg.filePath(QStringLiteral("rotation.mk.old"));
    l.rotationIndexOld = kg.filePath(QStringLiteral("rotation.index.old"));
    l.rotationFilesOld = kg.filePath(QStringLiteral("rotation.files.old"));
    l.decorationHealPending = kg.filePath(QStringLiteral("decoration_heal_pending"));
    l.unsavedRecords = kg.filePath(QStringLiteral("unsaved_records.json"));
    return l;
}

const QStringList& VaultLayout::noteSuffixes() {
    static const QStringList s{QStringLiteral(".json.enc"), QStringLiteral(".md.enc"), QStringLiteral(".md")};
    return s;
}

namespace tessik::detail_vault_layout {

// As QDir(folder).filePath(name) for a safe name, without making a QDir: a
// read of every note asks for two of these each.
QString inFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return QDir(folder).filePath(name);
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace tessik::detail_vault_layout

QString VaultLayout::noteFile(const QString& id, const QString& suffix) const {
    return tessik::detail_vault_layout::inFolder(notesDir, vault_names::requireSafePathPart(id, "note id") + suffix);
}

QString VaultLayout::trashFile(const QString& id, const QString& suffix) const {
    return tessik::detail_vault_layout::inFolder(trashDir, vault_names::requireSafePathPart(id, "note id") + suffix);
}

bool VaultLayout::anyNoteFileIn(const QString& folder, const QString& id) {
    if (!vault_names::isSafePathPart(id)) return false;
    const QDir dir(folder);
    for (const QString& suffix : noteSuffixes()) {
        if (QFileInfo::exists(dir.filePath(id + suffix))) return true;
    }
    return false;
}

bool VaultLayout::holdsVaultContent() const {
    auto hasNoteFile = [](const QString& folder) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            for (const QString& suffix : noteSuffixes()) {
                if (name.endsWith(suffix) && name.size() > suffix.size()) return true;
            }
        }
        return false;
    };
    if (hasNoteFile(notesDir) || hasNoteFile(trashDir)) return true;
    QDirIterator snaps(indexSnapshotsDir, {QStringLiteral("*.enc")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    return snaps.hasNext();
}
