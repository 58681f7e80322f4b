#include "core/ai/chat_history/ai_chat_history_service.h"

#include "core/ai/ai_log.h"
#include "core/app_settings/settings_service.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/mk_sealed_registry.h"
#include "services/enc_store/vault_context.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/json_read.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tessik::detail_chat_history {

const QString kSessionSuffix = QStringLiteral(".session.json.enc");
const QString kIndexName = QStringLiteral("sessions.json.enc");

QString normalized(const QString& path) {
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? fi.absoluteFilePath() : canonical);
}

void logLine(const QString& what, const QString& error) {
    qCDebug(lcAi).noquote() << QStringLiteral("[AiChatHistoryService] ") + what + QStringLiteral(": ") + error;
}

QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void sortNewestFirst(QList<Json>& entries) {
    // Each time read once: parsing dates inside the comparison cost most of a listing.
    QList<std::pair<qint64, qsizetype>> keys;
    keys.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        keys.append({AiChatHistoryService::entryTime(entries[i]).toMSecsSinceEpoch(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Json> sorted;
    sorted.reserve(entries.size());
    for (const auto& k : keys) sorted.append(std::move(entries[k.second]));
    entries = std::move(sorted);
}

QList<Json> objectsOf(const Json* list) {
    QList<Json> out;
    if (!list) return out;
    for (const Json& e : *list) {
        if (e.is_object()) out.append(e);
    }
    return out;
}

QString idOf(const Json& entry) {
    const Json* id = json_read::member(entry, "id");
    return id && id->is_string() ? json::toQ(id->get<std::string>()) : QString();
}

QCoro::Task<std::optional<QByteArray>> readFile(QString path) {
    auto read = [path] { return atomic_file::readIfExists(path); };
    std::optional<QByteArray> bytes = co_await coro::inBackground(std::move(read));
    co_return bytes;
}

QCoro::Task<bool> removeFile(QString path) {
    auto remove = [path] { return !QFileInfo::exists(path) || QFile::remove(path); };
    const bool removed = co_await coro::inBackground(std::move(remove));
    co_return removed;
}

// Regular files directly in the chat folder (no links, no sub-folders).
QCoro::Task<QStringList> filesOf(QString folder) {
    auto list = [folder] {
        QStringList out;
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& fi : entries) out << fi.fileName();
        return out;
    };
    QStringList names = co_await coro::inBackground(std::move(list));
    co_return names;
}

}  // namespace tessik::detail_chat_history

// The vault's master key, when the repo in use serves this very folder.
struct AiChatHistoryService::Sealer {
    std::shared_ptr<EncryptedRepo> repo;

    bool unlocked() const { return repo && repo->isUnlocked(); }
    QByteArray seal(const QString& text) const {
        if (!repo) throw StateError(QStringLiteral("Vault not unlocked"), QStringLiteral("笔记库未解锁"));
        return repo->sealing().encryptWithMk(text);
    }
    std::optional<QString> open(const QByteArray& sealed) const {
        return repo ? repo->sealing().decryptWithMk(sealed) : std::nullopt;
    }
};

AiChatHistoryService& AiChatHistoryService::instance() {
    static AiChatHistoryService service;
    return service;
}

AiChatHistoryService::AiChatHistoryService()
    : repoSource_([](const QString&) { return EncryptedRepo::to(); }),
      settingsSource_([] { return SettingsService::instance().loadApp(); }) {}

AiChatHistoryService::~AiChatHistoryService() = default;

void AiChatHistoryService::registerSealedFolder() {
    static const int handle =
        MkSealedRegistry::instance().add(MkSealedLocation{QStringLiteral("chat"), QStringLiteral("*.enc"), false});
    Q_UNUSED(handle);
}

bool AiChatHistoryService::isValidSessionId(const QString& id) {
    static const QRegularExpression form(QStringLiteral("^sess_[0-9]+_[0-9]+$"));
    return form.match(id).hasMatch();
}

QString AiChatHistoryService::chatFolder(const QString& vaultPath) {
    return QDir(vaultPath).filePath(QStringLiteral("chat"));
}

QString AiChatHistoryService::sessionPath(const QString& vaultPath, const QString& sessionId) {
    return QDir(chatFolder(vaultPath)).filePath(sessionId + tessik::detail_chat_history::kSessionSuffix);
}

QString AiChatHistoryService::indexPath(const QString& vaultPath) {
    return QDir(chatFolder(vaultPath)).filePath(tessik::detail_chat_history::kIndexName);
}

QDateTime AiChatHistoryService::entryTime(const Json& entry) {
    using namespace tessik::detail_chat_history;
    const QString text = json_read::lenientString(entry, "updatedAt");
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) {
        // Microseconds: Qt reads at most milliseconds.
        static const QRegularExpression micro(QStringLiteral("^(.*\\.[0-9]{3})[0-9]+$"));
        const QRegularExpressionMatch m = micro.match(text);
        if (m.hasMatch()) t = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    }
    return t.isValid() ? t : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

Json AiChatHistoryService::entryOfSession(const Json& session) {
    using namespace tessik::detail_chat_history;
    Json e = Json::object();
    e["id"] = json_read::lenientString(session, "id").toStdString();
    e["title"] = json_read::lenientString(session, "title").toStdString();
    e["createdAt"] = json_read::lenientString(session, "createdAt").toStdString();
    e["updatedAt"] = json_read::lenientString(session, "updatedAt").toStdString();
    const Json* messages = json_read::lenientArray(session, "messages");
    e["messageCount"] = messages ? objectsOf(messages).size() : 0;
    const QString vaultId = json_read::lenientString(session, "vaultId");
    if (!vaultId.isEmpty()) e["vaultId"] = vaultId.toStdString();
    const QStringList tags = json_read::lenientStrings(session, "scenarioTags");
    if (!tags.isEmpty()) e["scenarioTags"] = json::fromStringList(tags);
    if ([&] { const Json* v = json_read::member(session, "titleCustom"); return v && v->is_boolean() && v->get<bool>(); }()) e["titleCustom"] = true;
    return e;
}

std::shared_ptr<SessionLock> AiChatHistoryService::lockFor(const QString& vaultPath) {
    const QString key = tessik::detail_chat_history::normalized(vaultPath);
    std::shared_ptr<SessionLock>& lock = locks_[key];
    if (!lock) lock = std::make_shared<SessionLock>();
    return lock;
}

AiChatHistoryService::Sealer AiChatHistoryService::sealerFor(const QString& vaultPath) const {
    using namespace tessik::detail_chat_history;
    std::shared_ptr<EncryptedRepo> repo = repoSource_ ? repoSource_(vaultPath) : nullptr;
    // Another vault's key would seal files this vault can never open.
    if (repo && normalized(repo->rootPath()) != normalized(vaultPath)) repo.reset();
    return Sealer{std::move(repo)};
}

QCoro::Task<SessionLock::Guard> AiChatHistoryService::holdKeyOf(QString vaultPath) {
    std::shared_ptr<EncryptedRepo> repo = sealerFor(vaultPath).repo;
    if (!repo) co_return SessionLock::Guard();
    SessionLock::Guard steady = co_await repo->sealing().holdMasterKeySteady();
    co_return steady;
}

QCoro::Task<void> AiChatHistoryService::writeSealed(QString vaultPath, QString path, Json value) {
    const Sealer sealer = sealerFor(vaultPath);
    const QByteArray sealed = sealer.seal(json::dumpString(value));
    static AtomicWriter writer;
    QFuture<void> done = writer.write(path, sealed);
    co_await done;
    done.waitForFinished();  // rethrows a failed write
}

QCoro::Task<std::optional<Json>> AiChatHistoryService::readSealedObject(QString vaultPath, QString path,
                                                                        bool* unopenable) {
    if (unopenable) *unopenable = false;
    const std::optional<QByteArray> bytes = co_await tessik::detail_chat_history::readFile(path);
    if (!bytes) co_return std::nullopt;
    const Sealer sealer = sealerFor(vaultPath);
    const std::optional<QString> plain = sealer.open(*bytes);
    std::optional<Json> obj = plain ? json::parse(*plain) : std::nullopt;
    if (!obj || !obj->is_object()) {
        if (unopenable) *unopenable = true;
        co_return std::nullopt;
    }
    co_return obj;
}

QCoro::Task<QList<Json>> AiChatHistoryService::loadIndexLocked(QString vaultPath) {
    using namespace tessik::detail_chat_history;
    const QString path = indexPath(vaultPath);
    const std::optional<QByteArray> bytes = co_await readFile(path);
    if (!bytes) co_return QList<Json>();
    const Sealer sealer = sealerFor(vaultPath);
    if (!sealer.unlocked()) {
        logLine(QStringLiteral("load index failed"), QStringLiteral("Vault not unlocked"));
        co_return QList<Json>();
    }
    const std::optional<QString> plain = sealer.open(*bytes);
    const std::optional<Json> obj = plain ? json::parse(*plain) : std::nullopt;
    if (obj && obj->is_object()) co_return objectsOf(json_read::lenientArray(*obj, "sessions"));
    // Read as empty, the next save would hide every other session for good.
    logLine(QStringLiteral("load index failed"), QStringLiteral("the index does not open; rebuilt from the sessions"));
    QList<Json> rebuilt = co_await rebuildIndexLocked(vaultPath, *bytes);
    co_return rebuilt;
}

QCoro::Task<QList<Json>> AiChatHistoryService::rebuildIndexLocked(QString vaultPath, QByteArray damaged) {
    using namespace tessik::detail_chat_history;
    const QString path = indexPath(vaultPath);
    auto keep = [path, damaged] { atomic_file::writeAndSync(atomic_file::damagedCopyPath(path), damaged); };
    co_await coro::inBackground(std::move(keep));
    QList<Json> entries;
    const QStringList names = co_await filesOf(chatFolder(vaultPath));
    for (const QString& name : names) {
        if (!name.endsWith(kSessionSuffix)) continue;
        const QString id = name.chopped(kSessionSuffix.size());
        if (!isValidSessionId(id)) continue;
        const std::optional<Json> session = co_await readSealedObject(vaultPath, sessionPath(vaultPath, id), nullptr);
        if (!session) continue;
        Json entry = entryOfSession(*session);
        entry["id"] = id.toStdString();  // the file name is what opens it
        entries.append(entry);
    }
    sortNewestFirst(entries);
    co_await saveIndexLocked(vaultPath, entries);
    co_return entries;
}

QCoro::Task<void> AiChatHistoryService::saveIndexLocked(QString vaultPath, QList<Json> entries) {
    Json list = Json::array();
    for (const Json& e : entries) list.push_back(e);
    Json index = Json::object();
    index["schema"] = kSchema;
    index["sessions"] = list;
    co_await writeSealed(vaultPath, indexPath(vaultPath), std::move(index));
}

QCoro::Task<void> AiChatHistoryService::pruneLocked(QString vaultPath, AppSettings settings) {
    using namespace tessik::detail_chat_history;
    QList<Json> entries = co_await loadIndexLocked(vaultPath);
    if (entries.isEmpty()) co_return;
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-settings.chatHistoryRetentionDays);
    sortNewestFirst(entries);
    QList<Json> kept;
    QList<Json> dropped;
    for (const Json& e : entries) {
        if (entryTime(e) < cutoff || kept.size() >= settings.chatHistoryMaxSessions) {
            dropped.append(e);
        } else {
            kept.append(e);
        }
    }
    if (dropped.isEmpty()) co_return;
    for (const Json& e : dropped) {
        const QString id = idOf(e);
        if (isValidSessionId(id)) co_await removeFile(sessionPath(vaultPath, id));
    }
    co_await saveIndexLocked(vaultPath, kept);
}

QCoro::Task<bool> AiChatHistoryService::saveSession(Json indexEntry, QString sessionId, Json session, QString vaultPath) {
    using namespace tessik::detail_chat_history;
    const SettingsSource source = settingsSource_;
    const AppSettings settings = co_await source();
    if (!settings.chatHistoryEnabled || sessionId.isEmpty()) co_return false;
    if (!isValidSessionId(sessionId)) {
        logLine(QStringLiteral("saveSession failed"), QStringLiteral("not a session id: ") + sessionId);
        co_return false;
    }
    std::shared_ptr<SessionLock> lock = lockFor(vaultPath);
    SessionLock::Guard guard = co_await lock->exclusive();
    // Sealed under a key a password change replaces meanwhile, the session
    // would never open again.
    SessionLock::Guard steady = co_await holdKeyOf(vaultPath);
    std::exception_ptr failure;
    try {
        // Sealing fails first when the vault is locked, so nothing is created then.
        const Sealer sealer = sealerFor(vaultPath);
        if (!sealer.unlocked()) throw StateError(QStringLiteral("Vault not unlocked"), QStringLiteral("笔记库未解锁"));
        QDir().mkpath(chatFolder(vaultPath));
        co_await writeSealed(vaultPath, sessionPath(vaultPath, sessionId), std::move(session));
        QList<Json> entries = co_await loadIndexLocked(vaultPath);
        entries.removeIf([&sessionId](const Json& e) { return idOf(e) == sessionId; });
        entries.prepend(std::move(indexEntry));
        co_await saveIndexLocked(vaultPath, entries);
        co_await pruneLocked(vaultPath, settings);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("saveSession failed"), errorText(failure));
        co_return false;
    }
    co_return true;
}

QCoro::Task<QList<Json>> AiChatHistoryService::listSessions(QString vaultPath) {
    using namespace tessik::detail_chat_history;
    std::shared_ptr<SessionLock> lock = lockFor(vaultPath);
    SessionLock::Guard guard = co_await lock->exclusive();
    // An index read halfway through a password change would not open, and
    // be rebuilt from sessions that do not open either.
    SessionLock::Guard steady = co_await holdKeyOf(vaultPath);
    QList<Json> entries;
    std::exception_ptr failure;
    try {
        entries = co_await loadIndexLocked(vaultPath);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("load index failed"), errorText(failure));
        co_return QList<Json>();
    }
    sortNewestFirst(entries);
    co_return entries;
}

QCoro::Task<std::optional<Json>> AiChatHistoryService::loadSession(QString sessionId, QString vaultPath) {
    using namespace tessik::detail_chat_history;
    if (!isValidSessionId(sessionId)) co_return std::nullopt;
    SessionLock::Guard steady = co_await holdKeyOf(vaultPath);
    std::optional<Json> session;
    std::exception_ptr failure;
    try {
        session = co_await readSealedObject(vaultPath, sessionPath(vaultPath, sessionId), nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("loadSession failed"), errorText(failure));
        co_return std::nullopt;
    }
    co_return session;
}

QCoro::Task<bool> AiChatHistoryService::renameSession(QString title, QString sessionId, QString vaultPath) {
    using namespace tessik::detail_chat_history;
    if (!isValidSessionId(sessionId)) co_return false;
    std::shared_ptr<SessionLock> lock = lockFor(vaultPath);
    SessionLock::Guard guard = co_await lock->exclusive();
    SessionLock::Guard steady = co_await holdKeyOf(vaultPath);
    std::exception_ptr failure;
    try {
        const QString path = sessionPath(vaultPath, sessionId);
        std::optional<Json> session = co_await readSealedObject(vaultPath, path, nullptr);
        if (session) {
            (*session)["title"] = title.toStdString();
            (*session)["titleCustom"] = true;
            co_await writeSealed(vaultPath, path, std::move(*session));
        }
        QList<Json> entries = co_await loadIndexLocked(vaultPath);
        for (Json& e : entries) {
            if (idOf(e) != sessionId) continue;
            e["title"] = title.toStdString();
            e["titleCustom"] = true;
            co_await saveIndexLocked(vaultPath, entries);
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("renameSession failed"), errorText(failure));
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> AiChatHistoryService::deleteSession(QString sessionId, QString vaultPath) {
    using namespace tessik::detail_chat_history;
    if (!isValidSessionId(sessionId)) {
        throw ArgumentError(QStringLiteral("Not a chat session id: ") + sessionId,
                            QStringLiteral("不是有效的对话会话 ID：") + sessionId, QStringLiteral("chat_session_id"));
    }
    std::shared_ptr<SessionLock> lock = lockFor(vaultPath);
    SessionLock::Guard guard = co_await lock->exclusive();
    SessionLock::Guard steady = co_await holdKeyOf(vaultPath);
    const QString path = sessionPath(vaultPath, sessionId);
    const bool removed = co_await removeFile(path);
    if (!removed) {
        throw IoError(QStringLiteral("Could not delete the chat session file: ") + path,
                      QStringLiteral("无法删除对话会话文件：") + path);
    }
    QList<Json> entries = co_await loadIndexLocked(vaultPath);
    entries.removeIf([&sessionId](const Json& e) { return idOf(e) == sessionId; });
    co_await saveIndexLocked(vaultPath, entries);
}

QCoro::Task<void> AiChatHistoryService::clearAll(QString vaultPath) {
    using namespace tessik::detail_chat_history;
    std::shared_ptr<SessionLock> lock = lockFor(vaultPath);
    SessionLock::Guard guard = co_await lock->exclusive();
    const QString folder = chatFolder(vaultPath);
    if (!QFileInfo(folder).isDir()) co_return;
    const QStringList names = co_await filesOf(folder);
    for (const QString& name : names) {
        if (name.endsWith(kSessionSuffix) || name == kIndexName) co_await removeFile(QDir(folder).filePath(name));
    }
}

QCoro::Task<void> AiChatHistoryService::reconcileAll(QString vaultPath) {
    using namespace tessik::detail_chat_history;
    const QString folder = chatFolder(vaultPath);
    if (!QFileInfo(folder).isDir()) co_return;
    std::shared_ptr<SessionLock> lock = lockFor(vaultPath);
    SessionLock::Guard guard = co_await lock->exclusive();
    SessionLock::Guard steady = co_await holdKeyOf(vaultPath);
    std::exception_ptr failure;
    try {
        const QStringList names = co_await filesOf(folder);
        for (const QString& name : names) {
            if (name.endsWith(QLatin1String(".tmp"))) co_await removeFile(QDir(folder).filePath(name));
        }
        const QList<Json> entries = co_await loadIndexLocked(vaultPath);
        QList<Json> kept;
        for (const Json& e : entries) {
            const QString id = idOf(e);
            if (isValidSessionId(id) && QFileInfo::exists(sessionPath(vaultPath, id))) kept.append(e);
        }
        if (kept.size() < entries.size()) co_await saveIndexLocked(vaultPath, kept);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logLine(QStringLiteral("reconcile failed"), errorText(failure));
}
