#include "services/resource_registry/resource_registry.h"

#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>

#include <algorithm>

namespace {

TypeError badEntry(const char* key) {
    const QString k = QString::fromLatin1(key);
    return TypeError(QStringLiteral("Resource registry entry has a malformed \"%1\"").arg(k),
                     QStringLiteral("资源登记项的“%1”格式错误").arg(k), QStringLiteral("bad_registry_entry"));
}

QString stringOr(const Json& j, const char* key, const QString& fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) throw badEntry(key);
    return json::toQ(it->get<std::string>());
}

qint64 intOr(const Json& j, const char* key, qint64 fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number_integer()) throw badEntry(key);
    return it->get<qint64>();
}

std::optional<QString> optionalString(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw badEntry(key);
    return json::toQ(it->get<std::string>());
}

std::optional<qint64> optionalInt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) throw badEntry(key);
    return it->get<qint64>();
}

using LoadedEntries = std::vector<std::pair<QString, ResourceEntryV1>>;

LoadedEntries readRegistryFile(const QString& path) {
    LoadedEntries out;
    try {
        QFile f(path);
        if (!f.exists()) return out;
        if (!f.open(QIODevice::ReadOnly)) {
            qDebug().noquote() << "[Registry] cannot read" << path << f.errorString();
            return out;
        }
        std::optional<Json> doc = json::parse(f.readAll());
        if (!doc || !doc->is_object()) return out;
        auto res = doc->find("resources");
        if (res == doc->end() || !res->is_object()) return out;
        for (auto it = res->begin(); it != res->end(); ++it) {
            if (!it.value().is_object()) continue;
            // The member's key says whose entry it is, not the entry's own id.
            out.emplace_back(json::toQ(it.key()), ResourceEntryV1::fromJson(it.value()));
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Registry] load failed, starting empty:" << e.what();
        out.clear();
    }
    return out;
}

bool fileExists(const QString& path) { return QFileInfo(path).isFile(); }

QCoro::Task<void> saveIgnoringFailure(std::shared_ptr<ResourceRegistryV1> registry,
                                      std::function<QCoro::Task<void>()> save) {
    try {
        co_await save();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Registry] deferred save failed:" << e.what();
    }
}

}  // namespace

// ---- Entry -----------------------------------------------------------------

Json ResourceEntryV1::toJson() const {
    Json j = Json::object();
    j["resource_id"] = json::toStd(resourceId);
    j["kind"] = json::toStd(kind);
    j["mime"] = json::toStd(mime);
    j["byte_size"] = byteSize;
    j["created_at"] = createdAt;
    j["last_seen_at"] = lastSeenAt;
    j["storage_relpath"] = json::toStd(storageRelpath);
    if (sha256) j["sha256"] = json::toStd(*sha256);
    if (originalName) j["original_name"] = json::toStd(*originalName);
    if (ext) j["ext"] = json::toStd(*ext);
    if (width) j["width"] = *width;
    if (height) j["height"] = *height;
    if (!noteRefs.isEmpty()) j["note_refs"] = json::fromStringList(noteRefs);
    return j;
}

ResourceEntryV1 ResourceEntryV1::fromJson(const Json& j) {
    if (!j.is_object()) throw badEntry("entry");
    ResourceEntryV1 e;
    e.resourceId = stringOr(j, "resource_id", QString());
    e.kind = stringOr(j, "kind", e.kind);
    e.mime = stringOr(j, "mime", e.mime);
    e.byteSize = intOr(j, "byte_size", 0);
    e.createdAt = intOr(j, "created_at", 0);
    e.lastSeenAt = intOr(j, "last_seen_at", 0);
    e.storageRelpath = stringOr(j, "storage_relpath", QString());
    e.sha256 = optionalString(j, "sha256");
    e.originalName = optionalString(j, "original_name");
    e.ext = optionalString(j, "ext");
    e.width = optionalInt(j, "width");
    e.height = optionalInt(j, "height");
    if (auto it = j.find("note_refs"); it != j.end() && it->is_array()) {
        for (const Json& v : *it) {
            if (v.is_string()) e.noteRefs << json::toQ(v.get<std::string>());
        }
    }
    return e;
}

// ---- Registry --------------------------------------------------------------

std::shared_ptr<ResourceRegistryV1> ResourceRegistryV1::create(Writer writer, QString registryFile, QString vaultRoot,
                                                               Options options) {
    return std::make_shared<ResourceRegistryV1>(Token{}, std::move(writer), std::move(registryFile),
                                                std::move(vaultRoot), std::move(options));
}

ResourceRegistryV1::ResourceRegistryV1(Token, Writer writer, QString registryFile, QString vaultRoot, Options options)
    : writer_(std::move(writer)),
      registryFile_(std::move(registryFile)),
      vaultRoot_(QDir::cleanPath(std::move(vaultRoot))),
      options_(std::move(options)) {
    if (!options_.clock) options_.clock = Clock::system();
    if (!options_.timers) options_.timers = TimerSource::system();
}

ResourceRegistryV1::~ResourceRegistryV1() = default;

QCoro::Task<void> ResourceRegistryV1::load() {
    auto self = shared_from_this();
    if (loaded_) co_return;
    if (loading_) {
        QFuture<void> running = loading_->future();
        co_await running;
        co_return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    loading_ = promise;

    const QString file = registryFile_;
    auto read = [file] { return readRegistryFile(file); };
    LoadedEntries loaded = co_await coro::inBackground(std::move(read));
    // Every operation waits for the load, so nothing was recorded meanwhile.
    entries_.clear();
    index_.clear();
    for (auto& [key, e] : loaded) put(key, std::move(e));
    loaded_ = true;
    loading_.reset();
    promise->finish();
}

QCoro::Task<void> ResourceRegistryV1::ensureLoaded() {
    if (loaded_) co_return;
    co_await load();
}

ResourceEntryV1* ResourceRegistryV1::find(const QString& resourceId) {
    auto it = index_.constFind(resourceId);
    return it == index_.cend() ? nullptr : &entries_[static_cast<size_t>(it.value())].second;
}

const ResourceEntryV1* ResourceRegistryV1::find(const QString& resourceId) const {
    auto it = index_.constFind(resourceId);
    return it == index_.cend() ? nullptr : &entries_[static_cast<size_t>(it.value())].second;
}

void ResourceRegistryV1::put(const QString& resourceId, ResourceEntryV1 entry) {
    if (ResourceEntryV1* existing = find(resourceId)) {
        *existing = std::move(entry);
        return;
    }
    index_.insert(resourceId, static_cast<qsizetype>(entries_.size()));
    entries_.emplace_back(resourceId, std::move(entry));
}

std::optional<ResourceEntryV1> ResourceRegistryV1::entry(const QString& resourceId) const {
    if (const ResourceEntryV1* e = find(resourceId)) return *e;
    return std::nullopt;
}

QStringList ResourceRegistryV1::resourceIds() const {
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(entries_.size()));
    for (const auto& [id, e] : entries_) ids << id;
    return ids;
}

QCoro::Task<void> ResourceRegistryV1::upsertAttachment(qint64 byteSize, QString noteId, QString fileName,
                                                       QString resourceId, QString sha256Hex, QString absPath) {
    auto self = shared_from_this();
    co_await ensureLoaded();
    const qint64 now = options_.clock->nowMs();
    const QString rel = toPosixRelpath(absPath);
    const NameInfo info = inferFromName(fileName);
    const ResourceEntryV1* existing = find(resourceId);

    ResourceEntryV1 e;
    e.resourceId = resourceId;
    e.kind = info.kind;
    e.mime = info.mime;
    e.byteSize = byteSize;
    e.createdAt = existing ? existing->createdAt : now;
    e.lastSeenAt = now;
    e.storageRelpath = rel;
    if (!sha256Hex.isEmpty()) e.sha256 = sha256Hex;
    if (!fileName.isEmpty()) e.originalName = fileName;
    e.ext = info.ext;
    e.noteRefs = existing ? existing->noteRefs : QStringList();
    e.noteRefs << noteId;
    e.noteRefs.removeDuplicates();
    e.noteRefs.sort();
    put(resourceId, std::move(e));

    qDebug().noquote() << QStringLiteral("[Registry] action=upsert resourceId=%1 noteId=%2 rel=%3 size=%4 sha=%5")
                              .arg(resourceId, noteId, rel)
                              .arg(byteSize)
                              .arg(sha256Hex);
    co_await saveNow();
}

QCoro::Task<void> ResourceRegistryV1::touch(QString noteId, QString resourceId) {
    auto self = shared_from_this();
    co_await ensureLoaded();
    ResourceEntryV1* e = find(resourceId);
    if (!e) co_return;
    e->lastSeenAt = options_.clock->nowMs();
    if (!noteId.isEmpty() && !e->noteRefs.contains(noteId)) {
        e->noteRefs << noteId;
        e->noteRefs.sort();
    }
    dirty_ = true;
    scheduleSave();
}

void ResourceRegistryV1::scheduleSave() {
    std::weak_ptr<ResourceRegistryV1> weak = weak_from_this();
    // Replacing the handle cancels the previous timer.
    saveTimer_ = options_.timers->startSingleShot(std::chrono::milliseconds(kTouchSaveDelayMs), [weak] {
        std::shared_ptr<ResourceRegistryV1> self = weak.lock();
        if (!self) return;
        self->saveTimer_.reset();
        if (!self->dirty_) return;
        std::function<QCoro::Task<void>()> save = [self] { return self->saveNow(); };
        // Runs on; its failure only leaves the changes for the next save.
        saveIgnoringFailure(self, std::move(save));
    });
}

QCoro::Task<bool> ResourceRegistryV1::canSkipAttachmentWriteBySha256(qint64 byteSize, QString noteId,
                                                                     QString resourceId, QString sha256Hex,
                                                                     QString absPath) {
    auto self = shared_from_this();
    co_await ensureLoaded();
    if (sha256Hex.isEmpty()) co_return false;
    const ResourceEntryV1* e = find(resourceId);
    if (!e) co_return false;
    if (e->storageRelpath != toPosixRelpath(absPath) || e->byteSize != byteSize ||
        e->sha256.value_or(QString()) != sha256Hex) {
        co_return false;
    }
    auto check = [absPath] { return fileExists(absPath); };
    const bool exists = co_await coro::inBackground(std::move(check));
    if (exists) {
        qDebug().noquote() << QStringLiteral("[Registry] action=skip_write resourceId=%1 noteId=%2 reason=sha256_match")
                                  .arg(resourceId, noteId);
    }
    co_return exists;
}

QCoro::Task<std::optional<QString>> ResourceRegistryV1::findReusableResourceIdBySha256InNote(QString resourceId,
                                                                                           QString noteId,
                                                                                           QString sha256Hex) {
    auto self = shared_from_this();
    co_await ensureLoaded();
    if (sha256Hex.isEmpty()) co_return std::nullopt;
    QStringList ids = resourceIds();
    ids.sort();
    QList<QPair<QString, QString>> candidates;  // id, absolute path
    for (const QString& id : ids) {
        if (id == resourceId) continue;
        const ResourceEntryV1* e = find(id);
        if (e->sha256.value_or(QString()) != sha256Hex || !e->noteRefs.contains(noteId)) continue;
        candidates.append({id, QDir::cleanPath(vaultRoot_ + QLatin1Char('/') + e->storageRelpath)});
    }
    if (candidates.isEmpty()) co_return std::nullopt;
    auto firstExisting = [candidates]() -> std::optional<QString> {
        for (const auto& [id, path] : candidates) {
            if (fileExists(path)) return id;
        }
        return std::nullopt;
    };
    std::optional<QString> found = co_await coro::inBackground(std::move(firstExisting));
    if (found) {
        qDebug().noquote() << QStringLiteral("[Registry] action=reuse_hit resourceId=%1 noteId=%2 reuseFrom=%3 "
                                             "reason=sha256_match_same_note")
                                  .arg(resourceId, noteId, *found);
    }
    co_return found;
}

ResourceRegistryV1::NameInfo ResourceRegistryV1::inferFromName(const QString& name) {
    const QString component = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    NameInfo info;
    if (dot > 0 && component != QLatin1String("..")) info.ext = component.mid(dot).toLower();

    static const QHash<QString, QString> kMime{
        {QStringLiteral(".png"), QStringLiteral("image/png")},   {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")}, {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral(".tif"), QStringLiteral("image/tiff")},  {QStringLiteral(".tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral(".pdf"), QStringLiteral("application/pdf")}, {QStringLiteral(".txt"), QStringLiteral("text/plain")},
        {QStringLiteral(".md"), QStringLiteral("text/markdown")},
    };
    static const QStringList kImages{QStringLiteral(".png"),  QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".gif"),  QStringLiteral(".webp"), QStringLiteral(".bmp"),
                                     QStringLiteral(".tif"),  QStringLiteral(".tiff"), QStringLiteral(".heic")};
    const QString ext = info.ext.value_or(QString());
    info.kind = kImages.contains(ext) ? QStringLiteral("image") : QStringLiteral("asset");
    info.mime = kMime.value(ext, QStringLiteral("application/octet-stream"));
    return info;
}

QString ResourceRegistryV1::toPosixRelpath(const QString& absPath) const {
    QString rel = QDir(vaultRoot_).relativeFilePath(absPath);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(rel);
}

QByteArray ResourceRegistryV1::encode() const {
    Json resources = Json::object();
    for (const auto& [id, e] : entries_) resources[json::toStd(id)] = e.toJson();
    Json doc = Json::object();
    doc["version"] = 1;
    doc["updated_at"] = options_.clock->nowMs();
    doc["resources"] = std::move(resources);
    return json::dump(doc);
}

QCoro::Task<void> ResourceRegistryV1::saveNow() {
    auto self = shared_from_this();
    // The whole state as of now; a later save carries anything newer.
    dirty_ = false;
    QByteArray text = encode();
    co_await writer_(registryFile_, std::move(text));
}
