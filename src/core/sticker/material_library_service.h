#pragma once
// The user's own sticker images ("My Library"): kept on this machine only, in
// the support folder's "material_library", every file sealed with AES-256-GCM
// (nonce ‖ ciphertext ‖ tag) under a key that lives only in this machine's
// keychain. Items are addressed by "user-" and a UUID, the id decorations
// carry. Only the keychain is awaited; the files are small and are read,
// sealed and written in one step, so no two index updates interleave.
#include "core/decoration/sticker_pack_registry.h"
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class Keychain;

struct MaterialLibraryItem {
    QString resourceId;
    QString displayName;
    qint64 addedAtMs = 0;
    QString sha256;
    std::optional<QString> etag;
    std::optional<qint64> lastModifiedRemoteMs;

    // None for an entry without a resource id; TypeError when "etag" or
    // "lastModifiedRemoteMs" has another type (the whole index then fails).
    static std::optional<MaterialLibraryItem> fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const MaterialLibraryItem&) const = default;
};

// The library's key in the keychain, probed once per process and loaded once.
class MachineBoundCipher {
public:
    static inline const QString kKeyEntry = QStringLiteral("gjnbcwtx_gpwsimf_xlm_c6");
    static inline const QString kProbeEntry = QStringLiteral("lomkkfjv_ifvmcai_fiazf_m0");
    static constexpr int kMinSealed = 12 + 16;

    // None: the process-wide keychain.
    explicit MachineBoundCipher(Keychain* keychain = nullptr) : keychain_(keychain) {}

    QCoro::Task<bool> isAvailable();
    // The key, made (and stored) only when `mayCreate`; AppError when there
    // is none to load and none may be made, or the stored one is malformed.
    // Callers at the same time share one load.
    QCoro::Task<SecureBytes> key(bool mayCreate);
    bool hasKey() const { return key_.has_value(); }

    static QByteArray seal(const SecureBytes& key, const QByteArray& plain);
    // CryptoError when too short or when the tag does not verify.
    static QByteArray open(const SecureBytes& key, const QByteArray& sealed);

private:
    Keychain& keychain() const;
    QCoro::Task<SecureBytes> loadKey(bool mayCreate);

    Keychain* keychain_;
    std::optional<bool> available_;
    std::optional<SecureBytes> key_;
    std::optional<QFuture<SecureBytes>> loading_;
};

struct AddPngResult {
    std::optional<QString> error;  // "not_initialized", "too_large", "invalid_png", "too_big_dim", "full", "write_failed"
    std::optional<MaterialLibraryItem> item;
};

class MaterialLibraryService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool migrating READ isMigrating NOTIFY migratingChanged)
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxSide = 2048;
    static constexpr int kMaxItems = 100;
    static constexpr int kCacheEntries = 50;

    struct Options {
        QString folder;                     // empty: "material_library" in the support folder
        Keychain* keychain = nullptr;       // none: the process-wide keychain
        std::function<qint64()> nowMs;      // empty: the local clock
    };

    explicit MaterialLibraryService(Options options, QObject* parent = nullptr);
    static MaterialLibraryService& instance();

    // Once per process; later calls answer at once. False: the library is off.
    QCoro::Task<bool> init();
    bool isReady() const { return ready_; }
    // The first init has answered (initFinished is emitted then).
    bool initDone() const { return initDone_; }
    // Why the library is off, in the interface language; empty while it works.
    QString disabledReason() const;
    int revision() const { return revision_; }
    // While an older vault's stickers are being copied in.
    bool isMigrating() const { return migrating_; }
    void setMigrating(bool on) {
        if (on == migrating_) return;
        migrating_ = on;
        Q_EMIT migratingChanged();
    }
    QString folder() const { return folder_; }

    QCoro::Task<QList<MaterialLibraryItem>> listItems();
    // Only for a "user-" id whose rest is a canonical UUID; none when missing or unreadable.
    QCoro::Task<std::optional<QByteArray>> readBytes(QString resourceId);
    std::optional<QByteArray> cachedBytes(const QString& resourceId) const;
    QCoro::Task<std::optional<QString>> sha256ForResourceId(QString resourceId);
    QCoro::Task<AddPngResult> addPng(QByteArray bytes, std::optional<QString> displayName = std::nullopt);
    QCoro::Task<bool> removeItem(QString resourceId);
    QCoro::Task<StickerPack> currentPack();
    void dispose();

    // The check of an image before it is stored: a token, or none when it passes.
    static std::optional<QString> validateImage(const QByteArray& bytes);
    // "user-" followed by a canonical UUID (lower-case, with hyphens).
    static bool isLibraryId(const QString& resourceId);
    static StickerSpec specFromMaterialItem(const MaterialLibraryItem& item);

Q_SIGNALS:
    void revisionChanged();
    void migratingChanged();
    void initFinished();

private:
    enum class Disabled { none, noKeychain, keyMissing, setupFailed, badKey };
    QCoro::Task<bool> runInit();
    QString indexPath() const;
    QString blobPath(const QString& uuid) const;
    bool filesExist() const;
    // The key, made only while no file needs an older one; none disables the library.
    QCoro::Task<std::optional<SecureBytes>> keyForUse();
    // The index as stored; none when it exists but cannot be read.
    std::optional<QList<MaterialLibraryItem>> readIndex(const SecureBytes& key);
    bool persist(const SecureBytes& key, const QList<MaterialLibraryItem>& items);
    void remember(const QString& resourceId, const QByteArray& bytes);

    Options options_;
    MachineBoundCipher cipher_;
    QString folder_;
    bool started_ = false;
    bool ready_ = false;
    bool migrating_ = false;
    bool initDone_ = false;
    Disabled disabled_ = Disabled::none;
    int revision_ = 0;
    std::optional<QDateTime> cachedTime_;
    qint64 cachedSize_ = -1;
    QList<MaterialLibraryItem> cached_;
    // The index exists but could not be read: it is never written over.
    bool indexUnreadable_ = false;
    QList<QPair<QString, QByteArray>> bytes_;  // least recently used first
};
