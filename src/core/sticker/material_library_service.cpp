#include "core/sticker/material_library_service.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>
#include <QtGui/QImageReader>
#include <QtCore/QBuffer>

#include <memory>

namespace tessik::detail_material_library {

const QString kPrefix = QStringLiteral("user-");

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw IoError(QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), f.errorString()));
    return f.readAll();
}

}  // namespace tessik::detail_material_library

namespace dml = tessik::detail_material_library;

// ---- items ------------------------------------------------------------------

std::optional<MaterialLibraryItem> MaterialLibraryItem::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = j.find("resourceId");
    if (id == j.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    MaterialLibraryItem item;
    item.resourceId = json::toQ(id->get<std::string>());
    item.displayName = json::str(j, "displayName", item.resourceId);
    if (const auto a = j.find("addedAtMs"); a != j.end() && a->is_number_integer()) item.addedAtMs = a->get<qint64>();
    item.sha256 = json::str(j, "sha256");
    if (const auto e = j.find("etag"); e != j.end() && !e->is_null()) {
        if (!e->is_string()) throw TypeError(QStringLiteral("etag is not a string"));
        item.etag = json::toQ(e->get<std::string>());
    }
    if (const auto r = j.find("lastModifiedRemoteMs"); r != j.end() && !r->is_null()) {
        if (!r->is_number_integer()) throw TypeError(QStringLiteral("lastModifiedRemoteMs is not an integer"));
        item.lastModifiedRemoteMs = r->get<qint64>();
    }
    return item;
}

Json MaterialLibraryItem::toJson() const {
    Json j = Json::object();
    j["resourceId"] = json::toStd(resourceId);
    j["displayName"] = json::toStd(displayName);
    j["addedAtMs"] = addedAtMs;
    j["sha256"] = json::toStd(sha256);
    j["etag"] = etag ? Json(json::toStd(*etag)) : Json(nullptr);
    j["lastModifiedRemoteMs"] = lastModifiedRemoteMs ? Json(*lastModifiedRemoteMs) : Json(nullptr);
    return j;
}

// ---- the cipher -------------------------------------------------------------

Keychain& MachineBoundCipher::keychain() const { return keychain_ ? *keychain_ : Keychain::instance(); }

QCoro::Task<bool> MachineBoundCipher::isAvailable() {
    if (available_) co_return *available_;
    try {
        Keychain& k = keychain();
        co_await k.write(kProbeEntry, QStringLiteral("ok"));
        const std::optional<QString> back = co_await k.read(kProbeEntry);
        co_await k.remove(kProbeEntry);
        available_ = back == QStringLiteral("ok");
        if (!*available_) {
            qWarning().noquote() << QStringLiteral("[MaterialLibraryCipher] secure storage probe returned: %1 — disabled")
                                        .arg(back ? QStringLiteral("unexpected") : QStringLiteral("null"));
        }
    } catch (...) {
        qWarning().noquote() << "[MaterialLibraryCipher] secure storage unavailable: " + failureMessage(std::current_exception());
        available_ = false;
    }
    co_return *available_;
}

QCoro::Task<SecureBytes> MachineBoundCipher::key(bool mayCreate) {
    // A copy: QCoro moves from an lvalue handed to co_return.
    if (key_) {
        SecureBytes copy = *key_;
        co_return copy;
    }
    // Callers at the same time wait on the first one's load: two keys are never made.
    if (loading_) {
        QFuture<SecureBytes> pending = *loading_;
        const SecureBytes shared = co_await pending;
        co_return shared;
    }
    auto promise = std::make_shared<QPromise<SecureBytes>>();
    promise->start();
    loading_ = promise->future();
    try {
        SecureBytes k = co_await loadKey(mayCreate);
        key_ = k;
        promise->addResult(k);
        promise->finish();
        loading_.reset();
        co_return k;
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        loading_.reset();
        throw;
    }
}

QCoro::Task<SecureBytes> MachineBoundCipher::loadKey(bool mayCreate) {
    Keychain& k = keychain();
    const std::optional<QString> stored = co_await k.read(kKeyEntry);
    if (stored && !stored->isEmpty()) {
        const QByteArray raw = crypto_core::b64d(*stored);
        if (raw.size() != crypto_core::kKeyBytes) {
            throw AppError(QStringLiteral("Material Library KEK has wrong length (%1) — storage corruption; delete the keychain entry to regenerate.")
                               .arg(raw.size()));
        }
        co_return SecureBytes::fromByteArray(raw);
    }
    if (!mayCreate) throw AppError(QStringLiteral("Material Library KEK is missing while library files exist"));
    SecureBytes made = crypto_core::randKey();
    co_await k.write(kKeyEntry, crypto_core::b64e(made));
    qInfo().noquote() << QStringLiteral("[MaterialLibraryCipher] generated new KEK (%1 bits)").arg(made.size() * 8);
    co_return made;
}

QByteArray MachineBoundCipher::seal(const SecureBytes& key, const QByteArray& plain) {
    const QByteArray nonce = crypto_core::randBytes(crypto_core::kNonceBytes);
    const crypto_core::GcmOutput out = crypto_core::aesGcmEncrypt(key, nonce, plain);
    return nonce + out.ciphertext + out.tag;
}

QByteArray MachineBoundCipher::open(const SecureBytes& key, const QByteArray& sealed) {
    if (sealed.size() < kMinSealed) throw CryptoError(QStringLiteral("ciphertext too short (%1 bytes)").arg(sealed.size()));
    const QByteArray nonce = sealed.left(crypto_core::kNonceBytes);
    const QByteArray tag = sealed.right(crypto_core::kTagBytes);
    const QByteArray body = sealed.mid(crypto_core::kNonceBytes, sealed.size() - kMinSealed);
    return crypto_core::aesGcmDecrypt(key, nonce, body, tag);
}

// ---- the service ------------------------------------------------------------

MaterialLibraryService::MaterialLibraryService(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), cipher_(options_.keychain) {}

MaterialLibraryService& MaterialLibraryService::instance() {
    static MaterialLibraryService* service = new MaterialLibraryService(Options{});
    return *service;
}

QString MaterialLibraryService::indexPath() const { return QDir(folder_).filePath(QStringLiteral(".index.json.enc")); }

QString MaterialLibraryService::blobPath(const QString& uuid) const {
    return QDir(folder_).filePath(QStringLiteral("blobs/") + uuid + QStringLiteral(".bin"));
}

bool MaterialLibraryService::filesExist() const {
    if (QFileInfo::exists(indexPath())) return true;
    return !QDir(QDir(folder_).filePath(QStringLiteral("blobs"))).entryList(QDir::Files | QDir::Hidden).isEmpty();
}

QString MaterialLibraryService::disabledReason() const {
    switch (disabled_) {
    case Disabled::none: return {};
    case Disabled::noKeychain:
        return bilingual(QStringLiteral("The library needs the system keychain, which does not answer."),
                         QStringLiteral("素材库需要系统钥匙串，但钥匙串没有响应。"));
    case Disabled::keyMissing:
        return bilingual(QStringLiteral("The library's key is missing from the keychain, so its images cannot be opened. They are kept as they are."),
                         QStringLiteral("钥匙串中缺少素材库的密钥，无法打开其中的图片。图片会原样保留。"));
    case Disabled::badKey:
        return bilingual(QStringLiteral("The library's key in the keychain is damaged, so its images cannot be opened."),
                         QStringLiteral("钥匙串中的素材库密钥已损坏，无法打开其中的图片。"));
    case Disabled::setupFailed:
        return bilingual(QStringLiteral("The library's folder could not be made."), QStringLiteral("无法创建素材库的文件夹。"));
    }
    return {};
}

QCoro::Task<bool> MaterialLibraryService::init() {
    // A caller during the first run waits for its answer rather than taking "not ready".
    if (started_ && !initDone_) co_await qCoro(this, &MaterialLibraryService::initFinished);
    if (started_) co_return ready_;
    started_ = true;
    auto running = runInit();
    ready_ = co_await std::move(running);
    initDone_ = true;
    Q_EMIT initFinished();
    co_return ready_;
}

QCoro::Task<bool> MaterialLibraryService::runInit() {
    if (!(co_await cipher_.isAvailable())) {
        qWarning() << "[MaterialLibrary] cipher unavailable — service disabled";
        disabled_ = Disabled::noKeychain;
        co_return false;
    }
    try {
        folder_ = options_.folder.isEmpty() ? QDir(AppPaths::supportDir()).filePath(QStringLiteral("material_library")) : options_.folder;
        if (!QDir().mkpath(QDir(folder_).filePath(QStringLiteral("blobs")))) throw IoError(QStringLiteral("cannot make ") + folder_);
    } catch (...) {
        qWarning().noquote() << "[MaterialLibrary] init failed: " + failureMessage(std::current_exception());
        disabled_ = Disabled::setupFailed;
        co_return false;
    }
    // The key is loaded now: a missing one while files exist disables the
    // library at once instead of leaving every read to fail.
    const std::optional<SecureBytes> key = co_await keyForUse();
    if (!key) co_return false;
    qInfo().noquote() << "[MaterialLibrary] initialized at " + folder_;
    co_return true;
}

QCoro::Task<std::optional<SecureBytes>> MaterialLibraryService::keyForUse() {
    if (disabled_ != Disabled::none) co_return std::nullopt;
    try {
        // A new key would make every stored file unreadable, and the next
        // addition would write an index without the old items.
        SecureBytes key = co_await cipher_.key(!filesExist());
        co_return key;
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        // Expected where the keychain forgets at exit; the library tab says why.
        qInfo().noquote() << "[MaterialLibrary] disabled: " + why;
        disabled_ = why.contains(QLatin1String("wrong length")) ? Disabled::badKey
                    : why.contains(QLatin1String("missing"))    ? Disabled::keyMissing
                                                                : Disabled::noKeychain;
        ready_ = false;
        co_return std::nullopt;
    }
}

std::optional<QList<MaterialLibraryItem>> MaterialLibraryService::readIndex(const SecureBytes& key) {
    const QFileInfo info(indexPath());
    if (!info.exists()) {
        cached_.clear();
        cachedTime_.reset();
        cachedSize_ = 0;
        indexUnreadable_ = false;
        return cached_;
    }
    if (cachedTime_ && *cachedTime_ == info.lastModified() && cachedSize_ == info.size()) return cached_;
    try {
        const std::optional<QByteArray> sealed = dml::readFile(indexPath());
        if (!sealed) throw IoError(QStringLiteral("the index went while it was read"));
        const std::optional<Json> j = json::parse(MachineBoundCipher::open(key, *sealed));
        if (!j) throw AppError(QStringLiteral("the index is not JSON"));
        QList<MaterialLibraryItem> items;
        if (j->is_array()) {
            for (const Json& e : *j) {
                if (std::optional<MaterialLibraryItem> item = MaterialLibraryItem::fromJson(e)) items << *item;
            }
        }
        cached_ = items;
        cachedTime_ = info.lastModified();
        cachedSize_ = info.size();
        indexUnreadable_ = false;
        return items;
    } catch (...) {
        qWarning().noquote() << "[MaterialLibrary] listItems failed: " + failureMessage(std::current_exception());
        indexUnreadable_ = true;
        return std::nullopt;
    }
}

QCoro::Task<QList<MaterialLibraryItem>> MaterialLibraryService::listItems() {
    if (!ready_) co_return QList<MaterialLibraryItem>();
    const std::optional<SecureBytes> key = co_await keyForUse();
    if (!key) co_return QList<MaterialLibraryItem>();
    co_return readIndex(*key).value_or(cached_);
}

bool MaterialLibraryService::isLibraryId(const QString& resourceId) {
    static const QRegularExpression uuid(QStringLiteral("^user-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(resourceId).hasMatch();
}

void MaterialLibraryService::remember(const QString& resourceId, const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes_.size(); ++i) {
        if (bytes_[i].first == resourceId) {
            bytes_.removeAt(i);
            break;
        }
    }
    bytes_.append(qMakePair(resourceId, bytes));
    while (bytes_.size() > kCacheEntries) bytes_.removeFirst();
}

std::optional<QByteArray> MaterialLibraryService::cachedBytes(const QString& resourceId) const {
    for (const auto& [id, bytes] : bytes_) {
        if (id == resourceId) return bytes;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> MaterialLibraryService::readBytes(QString resourceId) {
    // The id becomes a file name: only the canonical form reaches the folder.
    if (!ready_ || !isLibraryId(resourceId)) co_return std::nullopt;
    if (std::optional<QByteArray> hit = cachedBytes(resourceId)) {
        remember(resourceId, *hit);
        co_return hit;
    }
    const std::optional<SecureBytes> key = co_await keyForUse();
    if (!key) co_return std::nullopt;
    try {
        const std::optional<QByteArray> sealed = dml::readFile(blobPath(resourceId.mid(dml::kPrefix.size())));
        if (!sealed) co_return std::nullopt;
        const QByteArray plain = MachineBoundCipher::open(*key, *sealed);
        remember(resourceId, plain);
        co_return plain;
    } catch (...) {
        qWarning().noquote() << "[MaterialLibrary] readBytes failed: " + failureMessage(std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> MaterialLibraryService::sha256ForResourceId(QString resourceId) {
    if (!resourceId.startsWith(dml::kPrefix) || !ready_) co_return std::nullopt;
    const QList<MaterialLibraryItem> items = co_await listItems();
    for (const MaterialLibraryItem& i : items) {
        if (i.resourceId == resourceId) co_return i.sha256;
    }
    co_return std::nullopt;
}

std::optional<QString> MaterialLibraryService::validateImage(const QByteArray& bytes) {
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const bool isPng = bytes.size() >= 8 && bytes.startsWith(png);
    const bool isJpeg = bytes.size() >= 3 && bytes.startsWith(QByteArray("\xff\xd8\xff", 3));
    if (!isPng && !isJpeg) return QStringLiteral("invalid_png");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, isPng ? "png" : "jpeg");
    // The whole first frame is decoded: a valid header over broken or cut data fails here.
    QImage frame;
    if (!reader.read(&frame) || frame.isNull() || reader.error() != QImageReader::UnknownError) return QStringLiteral("invalid_png");
    if (frame.width() > kMaxSide || frame.height() > kMaxSide) return QStringLiteral("too_big_dim");
    return std::nullopt;
}

bool MaterialLibraryService::persist(const SecureBytes& key, const QList<MaterialLibraryItem>& items) {
    if (folder_.isEmpty()) return false;
    // An index that exists but did not open may hold items this list lacks.
    if (indexUnreadable_) {
        qWarning() << "[MaterialLibrary] manifest persist failed: the stored index could not be read, it is kept";
        return false;
    }
    try {
        Json array = Json::array();
        for (const MaterialLibraryItem& i : items) array.push_back(i.toJson());
        atomic_file::replaceFile(indexPath(), MachineBoundCipher::seal(key, json::dump(array)), indexPath() + QStringLiteral(".tmp"));
        const QFileInfo info(indexPath());
        cached_ = items;
        cachedTime_ = info.lastModified();
        cachedSize_ = info.size();
        ++revision_;
        Q_EMIT revisionChanged();
        return true;
    } catch (...) {
        qWarning().noquote() << "[MaterialLibrary] manifest persist failed: " + failureMessage(std::current_exception());
        return false;
    }
}

QCoro::Task<AddPngResult> MaterialLibraryService::addPng(QByteArray bytes, std::optional<QString> displayName) {
    if (!ready_) co_return AddPngResult{QStringLiteral("not_initialized"), std::nullopt};
    if (bytes.size() > kMaxBytes) co_return AddPngResult{QStringLiteral("too_large"), std::nullopt};
    if (std::optional<QString> bad = validateImage(bytes)) co_return AddPngResult{bad, std::nullopt};
    const std::optional<SecureBytes> key = co_await keyForUse();
    if (!key) co_return AddPngResult{QStringLiteral("not_initialized"), std::nullopt};
    // From here to the index write nothing is awaited: no other change of the index comes between.
    const std::optional<QList<MaterialLibraryItem>> read = readIndex(*key);
    if (!read) co_return AddPngResult{QStringLiteral("write_failed"), std::nullopt};
    const QString sha = crypto_core::sha256Hex(bytes);
    for (const MaterialLibraryItem& i : *read) {
        if (i.sha256 == sha) co_return AddPngResult{std::nullopt, i};
    }
    if (read->size() >= kMaxItems) co_return AddPngResult{QStringLiteral("full"), std::nullopt};
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        QDir().mkpath(QDir(folder_).filePath(QStringLiteral("blobs")));
        atomic_file::replaceFile(blobPath(uuid), MachineBoundCipher::seal(*key, bytes), blobPath(uuid) + QStringLiteral(".tmp"));
    } catch (...) {
        qWarning().noquote() << "[MaterialLibrary] write_failed: " + failureMessage(std::current_exception());
        co_return AddPngResult{QStringLiteral("write_failed"), std::nullopt};
    }
    MaterialLibraryItem item;
    item.resourceId = dml::kPrefix + uuid;
    item.displayName = displayName.value_or(QStringLiteral("Custom ") + uuid);
    item.addedAtMs = options_.nowMs ? options_.nowMs() : QDateTime::currentMSecsSinceEpoch();
    item.sha256 = sha;
    QList<MaterialLibraryItem> next{item};
    next << *read;
    if (!persist(*key, next)) co_return AddPngResult{QStringLiteral("write_failed"), std::nullopt};
    remember(item.resourceId, bytes);
    co_return AddPngResult{std::nullopt, item};
}

QCoro::Task<bool> MaterialLibraryService::removeItem(QString resourceId) {
    if (!ready_) co_return false;
    const std::optional<SecureBytes> key = co_await keyForUse();
    if (!key) co_return false;
    const std::optional<QList<MaterialLibraryItem>> read = readIndex(*key);
    if (!read) co_return false;
    QList<MaterialLibraryItem> kept;
    for (const MaterialLibraryItem& i : *read) {
        if (i.resourceId != resourceId) kept << i;
    }
    if (kept.size() == read->size()) co_return false;
    co_return persist(*key, kept);
}

StickerSpec MaterialLibraryService::specFromMaterialItem(const MaterialLibraryItem& item) {
    return StickerSpec{item.resourceId, std::nullopt, StickerCategory::basic, std::nullopt, sticker_packs::kLibraryPackId};
}

QCoro::Task<StickerPack> MaterialLibraryService::currentPack() {
    const QList<MaterialLibraryItem> items = co_await listItems();
    QList<StickerSpec> specs;
    for (const MaterialLibraryItem& i : items) specs << specFromMaterialItem(i);
    co_return sticker_packs::buildMaterialLibraryPack(std::move(specs)).first();
}

void MaterialLibraryService::dispose() {
    cachedTime_.reset();
    cachedSize_ = -1;
    cached_.clear();
    bytes_.clear();
}
