#pragma once
// The portable form of the sticker library: its key never leaves this
// machine, so a backup is a ZIP of the plain images and a manifest, and an
// import adds such images back through the library's own checks. Also the
// one-time copy of the library that older vaults kept inside themselves.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

class MaterialLibraryService;

struct MaterialLibraryBackupReport {
    int imported = 0;
    int skipped = 0;  // refused: the library is full
    int failed = 0;
    std::optional<QString> error;
    QString toString() const;
    bool operator==(const MaterialLibraryBackupReport&) const = default;
};

class MaterialLibraryBackup {
public:
    // An archive holds at most the library's items and its manifest; more
    // entries than this, or an entry past these sizes, is no backup of ours.
    static constexpr int kMaxEntries = 1000;
    static constexpr qint64 kMaxEntryBytes = 2 * 1024 * 1024 + 64 * 1024;
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    static constexpr qint64 kMaxArchiveBytes = 256 * 1024 * 1024;

    explicit MaterialLibraryBackup(MaterialLibraryService& library) : library_(library) {}

    // None while the library is not ready.
    QCoro::Task<std::optional<QByteArray>> exportZip();
    QCoro::Task<MaterialLibraryBackupReport> importZip(QByteArray zip);

private:
    MaterialLibraryService& library_;
};

struct MaterialLibraryMigrationResult {
    bool noLegacyData = false;
    bool alreadyMigrated = false;
    int copied = 0;
    int failed = 0;
    std::optional<QString> error;
    QString toString() const;
    bool operator==(const MaterialLibraryMigrationResult&) const = default;
};

class MaterialLibraryMigration {
public:
    static inline const QString kMarkerName = QStringLiteral(".material_library_migrated_v1.marker");
    static inline const QString kLegacyIndexName = QStringLiteral(".my_library_index.json");
    // A vault blob's key ("my_library/" and a UUID) to its bytes, or none.
    using ReadLegacyBlob = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;

    static QCoro::Task<MaterialLibraryMigrationResult> tryMigrateFromVault(MaterialLibraryService& library, QString vaultFolder,
                                                                           ReadLegacyBlob readLegacyBlob);
};
