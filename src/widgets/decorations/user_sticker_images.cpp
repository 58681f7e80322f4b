#include "widgets/decorations/user_sticker_images.h"

#include "core/sticker/material_library_service.h"
#include "models/decoration.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "widgets/decorations/photo_filters.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

namespace tessik::detail_user_sticker_images {

class NoStickerSource : public UserStickerSource {
public:
    bool noteLocked(const QString&) override { return false; }
    std::optional<QByteArray> cachedLibraryBytes(const QString&) override { return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> libraryBytes(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> vaultBytes(QString) override { co_return std::nullopt; }
    void addToLibrary(const QByteArray&) override {}
};

std::shared_ptr<EncryptedRepo> openRepo() {
    try {
        return EncryptedRepo::to();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The machine's library first, then the open vault's copies.
class VaultStickerSource : public NoStickerSource {
public:
    std::optional<QByteArray> cachedLibraryBytes(const QString& resourceId) override {
        return MaterialLibraryService::instance().cachedBytes(resourceId);
    }
    QCoro::Task<std::optional<QByteArray>> libraryBytes(QString resourceId) override {
        auto reading = MaterialLibraryService::instance().readBytes(std::move(resourceId));
        std::optional<QByteArray> bytes = co_await std::move(reading);
        co_return bytes;
    }
    // A sticker found only in the vault joins this machine's library.
    void addToLibrary(const QByteArray& bytes) override {
        MaterialLibraryService& library = MaterialLibraryService::instance();
        if (library.isReady()) QCoro::connect(library.addPng(bytes), &library, [](const AddPngResult&) {});
    }
    bool noteLocked(const QString& noteId) override {
        const std::shared_ptr<EncryptedRepo> repo = openRepo();
        return repo && repo->notePasswords().noteHasNp(noteId) && !FileService::instance().getCachedNpPassword(noteId);
    }
    QCoro::Task<std::optional<QByteArray>> vaultBytes(QString sha256Hex) override {
        const std::shared_ptr<EncryptedRepo> repo = openRepo();
        if (!repo) co_return std::nullopt;
        VaultBlobStore blobs = repo->blobs();
        std::optional<QByteArray> bytes = co_await blobs.readDecorationBlob(sha256Hex);
        co_return bytes;
    }
};

// Refuses pictures above the library's limit before decoding them.
QImage decodeSticker(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kStickerMaxDimension || size.height() > kStickerMaxDimension)) return {};
    QImage image = reader.read();
    if (image.width() > kStickerMaxDimension || image.height() > kStickerMaxDimension) return {};
    return image;
}

bool isHash(const QString& sha) {
    if (sha.size() != 64) return false;
    for (QChar c : sha) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) return false;
    }
    return true;
}

}  // namespace tessik::detail_user_sticker_images

namespace usi = tessik::detail_user_sticker_images;

QCoro::Task<std::optional<QByteArray>> MemoryUserStickerSource::libraryBytes(QString resourceId) {
    ++libraryReads;
    auto it = library.constFind(resourceId);
    if (it == library.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<std::optional<QByteArray>> MemoryUserStickerSource::vaultBytes(QString sha256Hex) {
    ++vaultReads;
    auto it = vault.constFind(sha256Hex);
    if (it == vault.constEnd()) co_return std::nullopt;
    co_return *it;
}

UserStickerImages::UserStickerImages() : source_(std::make_unique<usi::VaultStickerSource>()) {}

UserStickerImages& UserStickerImages::instance() {
    static UserStickerImages images;
    return images;
}

void UserStickerImages::setSource(std::unique_ptr<UserStickerSource> source) {
    source_ = source ? std::move(source) : std::make_unique<usi::VaultStickerSource>();
    reload();
}

void UserStickerImages::reload() {
    ++generation_;
    entries_.clear();
    emit changed();
}

UserStickerImages::Entry UserStickerImages::lookup(const QString& resourceId, const QString& sha256, const QString& noteId) {
    Entry missing;
    missing.state = UserStickerLoadState::permanentlyMissing;
    if (!isWellFormedUserStickerId(resourceId)) return missing;
    const QString key = resourceId + QLatin1Char('\n') + sha256 + QLatin1Char('\n') + noteId;
    if (auto it = entries_.constFind(key); it != entries_.constEnd()) return *it;

    Entry entry;
    const bool locked = !noteId.isEmpty() && source_->noteLocked(noteId);
    if (!locked) {
        if (std::optional<QByteArray> cached = source_->cachedLibraryBytes(resourceId)) {
            entry.state = UserStickerLoadState::loaded;
            entry.image = usi::decodeSticker(*cached);
            entry.undecodable = entry.image.isNull();
            entries_.insert(key, entry);
            return entry;
        }
    } else {
        entry.state = UserStickerLoadState::npLocked;
        entries_.insert(key, entry);
        return entry;
    }
    entries_.insert(key, entry);
    load(key, resourceId, sha256, noteId, generation_);
    return entry;
}

QCoro::Task<void> UserStickerImages::load(QString key, QString resourceId, QString sha256, QString noteId,
                                           quint64 generation) {
    QPointer<UserStickerImages> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await source_->libraryBytes(resourceId);
    } catch (...) {
        bytes.reset();
    }
    if (!self || generation != generation_) co_return;
    bool fromVault = false;
    if (!bytes && usi::isHash(sha256) && !noteId.isEmpty()) {
        try {
            bytes = co_await source_->vaultBytes(sha256);
            fromVault = bytes.has_value();
        } catch (...) {
            bytes.reset();
        }
        if (!self || generation != generation_) co_return;
    }
    Entry entry;
    if (bytes) {
        entry.state = UserStickerLoadState::loaded;
        entry.image = usi::decodeSticker(*bytes);
        entry.undecodable = entry.image.isNull();
        learnPolaroidAspect(resourceId, *bytes);
        if (fromVault) source_->addToLibrary(*bytes);
    } else {
        entry.state = sha256.isEmpty() ? UserStickerLoadState::permanentlyMissing : UserStickerLoadState::waitingForSync;
    }
    settle(key, generation, std::move(entry));
}

void UserStickerImages::settle(const QString& key, quint64 generation, Entry entry) {
    if (generation != generation_) return;
    entries_.insert(key, std::move(entry));
    emit changed();
}
