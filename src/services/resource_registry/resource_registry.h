#pragma once
// The vault's device-local index of stored attachments
// ("resource_registry_v1.json", plain JSON in the vault folder). It only ever
// saves work: the repository asks it whether a write can be skipped or
// replaced by an alias, and checks every such answer against the file on
// disk before it relies on it, because the registry records what this device
// wrote and files also arrive by sync or transfer.
//
// Threading: every member runs on the thread that owns the registry (the UI
// thread); file checks and reads are awaited on background workers.
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

template <typename T>
class QPromise;

struct ResourceEntryV1 {
    QString resourceId;
    QString kind = QStringLiteral("asset");
    QString mime = QStringLiteral("application/octet-stream");
    qint64 byteSize = 0;
    qint64 createdAt = 0;
    qint64 lastSeenAt = 0;
    QString storageRelpath;
    std::optional<QString> sha256;
    std::optional<QString> originalName;
    std::optional<QString> ext;
    std::optional<qint64> width;
    std::optional<qint64> height;
    QStringList noteRefs;

    // Keys in the stored order; optional keys only when set, "note_refs"
    // only when not empty.
    Json toJson() const;
    // Absent keys take their defaults; a present value of the wrong type
    // throws TypeError. Of "note_refs" only the strings are taken.
    static ResourceEntryV1 fromJson(const Json& j);

    bool operator==(const ResourceEntryV1&) const = default;
};

class ResourceRegistryV1 : public std::enable_shared_from_this<ResourceRegistryV1> {
    struct Token {};

public:
    static constexpr const char* kFileName = "resource_registry_v1.json";
    static constexpr qint64 kTouchSaveDelayMs = 800;

    // Writes the registry text to the file (the repository's atomic writer).
    using Writer = std::function<QCoro::Task<void>(QString path, QByteArray text)>;

    struct Options {
        std::shared_ptr<const Clock> clock = Clock::system();
        std::shared_ptr<TimerSource> timers = TimerSource::system();
    };

    struct NameInfo {
        std::optional<QString> ext;  // lower case, with its dot
        QString kind;
        QString mime;
    };

    static std::shared_ptr<ResourceRegistryV1> create(Writer writer, QString registryFile, QString vaultRoot,
                                                      Options options);
    static std::shared_ptr<ResourceRegistryV1> create(Writer writer, QString registryFile, QString vaultRoot) {
        return create(std::move(writer), std::move(registryFile), std::move(vaultRoot), Options{});
    }
    ResourceRegistryV1(Token, Writer writer, QString registryFile, QString vaultRoot, Options options);
    ~ResourceRegistryV1();
    ResourceRegistryV1(const ResourceRegistryV1&) = delete;
    ResourceRegistryV1& operator=(const ResourceRegistryV1&) = delete;

    // Reads the file once. A missing, unreadable or malformed file (one bad
    // entry is enough) leaves the registry empty. Calls made while the first
    // load runs wait for it.
    QCoro::Task<void> load();

    // Records a written attachment and saves at once; a failed save reaches
    // the caller.
    QCoro::Task<void> upsertAttachment(qint64 byteSize, QString noteId, QString fileName, QString resourceId,
                                       QString sha256Hex, QString absPath);
    // Marks the entry as used now by the note; saved 800 ms after the last
    // of a run of touches.
    QCoro::Task<void> touch(QString noteId, QString resourceId);
    // Whether the entry says that the file at `absPath` already holds these
    // bytes. Only a hint: the caller confirms it against the file.
    QCoro::Task<bool> canSkipAttachmentWriteBySha256(qint64 byteSize, QString noteId, QString resourceId,
                                                     QString sha256Hex, QString absPath);
    // Another attachment of the note recorded with the same bytes whose file
    // exists (the smallest such id), or nullopt. Also only a hint.
    QCoro::Task<std::optional<QString>> findReusableResourceIdBySha256InNote(QString resourceId, QString noteId,
                                                                             QString sha256Hex);

    static NameInfo inferFromName(const QString& name);
    // The path relative to the vault folder, "/"-separated and normalised.
    QString toPosixRelpath(const QString& absPath) const;

    bool isLoaded() const { return loaded_; }
    std::optional<ResourceEntryV1> entry(const QString& resourceId) const;
    QStringList resourceIds() const;
    const QString& registryFile() const { return registryFile_; }

private:
    QCoro::Task<void> ensureLoaded();
    QCoro::Task<void> saveNow();
    void scheduleSave();
    ResourceEntryV1* find(const QString& resourceId);
    const ResourceEntryV1* find(const QString& resourceId) const;
    // Replaces the entry of the id in place, or appends it.
    void put(const QString& resourceId, ResourceEntryV1 entry);
    QByteArray encode() const;

    Writer writer_;
    QString registryFile_;
    QString vaultRoot_;
    Options options_;

    // Resource id -> entry, in insertion order (the stored order); entries
    // are never removed, so positions stay valid.
    std::vector<std::pair<QString, ResourceEntryV1>> entries_;
    QHash<QString, qsizetype> index_;
    bool loaded_ = false;
    std::shared_ptr<QPromise<void>> loading_;
    bool dirty_ = false;
    std::unique_ptr<TimerSource::Handle> saveTimer_;
};
