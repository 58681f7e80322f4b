// One device of the two-device sync suite, run as its own process with its
// own vault folder, support folder and device id. The vault password, the
// WebDAV password and the WebDAV time-out in ms (empty for the client's own)
// come on standard input, one a line, never as arguments.
//
//   sync_device_helper <vault> <vault id> <device id> <remote> <command> [args]
//     remote:  dav:<vaults URL>@<user>, folder:<path> or dropbox:<app key>@<host>
//              (for Dropbox the remote password line is the refresh token)
//     create                        a new vault
//     write <title> <id=text>...    the note's paragraphs (the note is made when new)
//     protect <title> <password>    gives the note a password of its own
//     trash <title>                 moves the note to the trash
//     tag <title> <tag>             adds a tag
//     retag <tag id> <name>         names a tag in the tag graph file, used now
//     sync                          one round; exit 1 when it fails
//     dump                          the vault as JSON: notes, conflict copies, files that do not open
#include "core/sync/dropbox_sync_adapter.h"
#include "core/sync/local_folder_sync_adapter.h"
#include "core/sync/note_block_merge.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/webdav_sync_adapter.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_exchange.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_trash.h"
#include "services/enc_store/primary_json_write.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

#include <cstdio>

namespace {

QString readLine() {
    static QTextStream in(stdin);
    return in.readLine();
}

QByteArray readAllOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QCoro::Task<std::optional<QString>> givePassword(QString password) { co_return password; }
QCoro::Task<void> nothing() { co_return; }

struct Device {
    QString folder;
    QString vaultId;
    QString deviceId;
    QString remote;
    QString password;
    QString remotePassword;
    int timeoutMs = 0;  // the client's own when 0
    std::unique_ptr<VaultKeychain> keychain;
    std::shared_ptr<EncryptedRepo> repo;
};

std::shared_ptr<EncryptedRepo> openRepo(Device& d) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    d.keychain = std::make_unique<VaultKeychain>(&Keychain::instance());
    EncryptedRepo::Options o;
    o.newVaultIterations = 2000;
    o.recoveryIterations = 2000;
    o.notePasswordIterations = 2000;
    o.keychain = d.keychain.get();
    const QString password = d.password;
    auto repo = EncryptedRepo::create([password](QString) { return givePassword(password); }, {}, o);
    coro::waitFor(repo->init(d.folder));
    d.repo = repo;
    return repo;
}

std::optional<IndexRecord> byTitle(EncryptedRepo& repo, const QString& title) {
    for (const IndexRecord& r : repo.allRecords()) {
        if (r.title == title) return r;
    }
    return std::nullopt;
}

Json noteDoc(const QString& id, const QStringList& paragraphs, qint64 updated) {
    Json root = Json::array();
    Json blocks = Json::object();
    for (const QString& p : paragraphs) {
        const std::string bid = p.section(QLatin1Char('='), 0, 0).toStdString();
        const std::string text = p.section(QLatin1Char('='), 1).toStdString();
        root.push_back(bid);
        blocks[bid] = Json{{"id", bid}, {"type", "paragraph"}, {"content", Json{{"text", text}, {"spans", Json::array()}}}};
    }
    Json doc = Json::object();
    doc["format"] = "qvnote.primary";
    doc["schema_version"] = 2;
    doc["note_id"] = id.toStdString();
    doc["meta"] = Json{{"title", "t"}, {"updated_at", updated}};
    doc["doc"] = Json{{"payload_kind", "blocks_v2_primary"}, {"root", root}, {"blocks", blocks}};
    return doc;
}

Json paragraphsOf(const Json& doc) {
    Json out = Json::object();
    if (!doc.contains("doc") || !doc["doc"].contains("blocks")) return out;
    for (const auto& id : doc["doc"]["root"]) {
        const std::string bid = id.get<std::string>();
        out[bid] = doc["doc"]["blocks"][bid]["content"]["text"];
    }
    return out;
}

std::shared_ptr<SyncClient> backendOf(const Device& d) {
    if (d.remote.startsWith(QLatin1String("folder:"))) {
        return std::make_shared<LocalFolderSyncAdapter>(d.remote.mid(7));
    }
    if (d.remote.startsWith(QLatin1String("dropbox:"))) {
        const QString account = d.remote.mid(8);
        const qsizetype at = account.indexOf(QLatin1Char('@'));
        DropboxEndpoints endpoints{account.left(at), account.mid(at + 1), account.mid(at + 1)};
        std::shared_ptr<HttpClient> http = createPlatformHttpClient();
        const QString token = d.remotePassword;
        const QString access = coro::waitFor(dropbox_auth::refreshAccessToken(token, endpoints, http));
        auto refresher = [token, endpoints, http] { return dropbox_auth::refreshAccessToken(token, endpoints, http); };
        DropboxClient::Options o;
        o.endpoints = endpoints;
        o.http = http;
        return std::make_shared<DropboxSyncAdapter>(std::make_shared<DropboxClient>(access, refresher, o));
    }
    const QString account = d.remote.mid(4);
    const qsizetype at = account.lastIndexOf(QLatin1Char('@'));
    auto client = std::make_shared<WebDavClient>(account.left(at), account.mid(at + 1), d.remotePassword);
    if (d.timeoutMs > 0) client->setTimeout(std::chrono::milliseconds(d.timeoutMs));
    return std::make_shared<WebDavSyncAdapter>(client);
}

int sync(Device& d) {
    VaultSyncService::Config c;
    c.client = backendOf(d);
    const QString password = d.password;
    c.indexCodec = EncryptedIndexCodec::withMkJson([password] { return givePassword(password); },
                                                   [] { return std::optional<SecureBytes>(); }, d.folder);
    c.deviceId = d.deviceId;
    c.vaultId = d.vaultId;
    c.vaultDir = d.folder;
    c.hasEncryptedIndex = true;
    c.preSyncFlush = [] { return nothing(); };
    c.callbacks.onLog = [](const QString& m) { std::fprintf(stderr, "log: %s\n", m.toUtf8().constData()); };
    c.callbacks.onError = [](const QString& m) { std::fprintf(stderr, "error: %s\n", m.toUtf8().constData()); };
    // Built before the vault opens, as for a folder cloned from the cloud:
    // with no index yet, its first round only pulls.
    VaultSyncService service(std::move(c));
    coro::waitFor(service.initialized());
    auto repo = openRepo(d);
    auto& cb = const_cast<SyncCallbacks&>(service.context().callbacks);
    std::weak_ptr<EncryptedRepo> weak = repo;
    cb.exportIndexItems = [weak] {
        auto r = weak.lock();
        return IndexExport{r->indexExchange().exportIndexItemsForSync(), r->indexExchange().indexChangeMark()};
    };
    cb.filterOwnItems = [weak](QList<Json> items) { return weak.lock()->indexExchange().filterOwnVaultItems(std::move(items)); };
    cb.mergeIndexBack = [weak](QList<Json> items, quint64 mark) {
        return weak.lock()->indexExchange().mergeIndexFromSync(std::move(items), mark);
    };
    cb.onBlockLevelMerge = [repo](QString rel, QString local, QString remote, std::optional<QString> base) {
        return note_block_merge::mergeNoteFiles(repo, rel, local, remote, base, QDateTime::currentMSecsSinceEpoch());
    };
    try {
        coro::waitFor(service.syncNow());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

int dump(Device& d) {
    auto repo = openRepo(d);
    Json notes = Json::array();
    Json unreadable = Json::array();
    const QString np = QStringLiteral("note pw");
    for (const IndexRecord& r : repo->allRecords()) {
        const QString file = QDir(d.folder).filePath((r.trashed ? QStringLiteral(".trash/") : QStringLiteral("notes/")) +
                                                     r.id + QStringLiteral(".json.enc"));
        Json note = Json::object();
        note["title"] = r.title.toStdString();
        note["trashed"] = r.trashed;
        note["tags"] = json::fromStringList(r.tags);
        const std::optional<Json> doc = coro::waitFor(repo->noteKeys().decryptPrimaryJsonFile(r.id, file, np));
        if (doc) {
            note["text"] = paragraphsOf(*doc);
        } else if (QFileInfo::exists(file)) {
            unreadable.push_back(QDir(d.folder).relativeFilePath(file).toStdString());
        }
        notes.push_back(note);
    }
    // Conflict copies: each opens with the key of the note it copies.
    Json copies = Json::array();
    QDirIterator it(QDir(d.folder).filePath(QStringLiteral("conflicts")), QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        bool opened = false;
        for (const IndexRecord& r : repo->allRecords()) {
            if (!it.fileName().contains(r.id)) continue;
            if (const std::optional<Json> doc = coro::waitFor(repo->noteKeys().decryptPrimaryJsonFile(r.id, file, np))) {
                copies.push_back(Json{{"title", r.title.toStdString()}, {"text", paragraphsOf(*doc)}});
                opened = true;
            }
        }
        if (!opened) unreadable.push_back(QDir(d.folder).relativeFilePath(file).toStdString());
    }
    Json out = Json::object();
    out["notes"] = notes;
    out["conflicts"] = copies;
    out["unreadable"] = unreadable;
    // The tag graph file's names by tag id.
    Json tagNames = Json::object();
    const QString graphFile = QDir(d.folder).filePath(QStringLiteral("tag_graph_v2.json"));
    if (QFileInfo::exists(graphFile)) {
        if (const std::optional<Json> graph = json::parseObject(readAllOf(graphFile)); graph && graph->contains("tags")) {
            for (auto t = (*graph)["tags"].begin(); t != (*graph)["tags"].end(); ++t) {
                if (t.value().is_object() && t.value().contains("name")) tagNames[t.key()] = t.value()["name"];
            }
        }
    }
    out["tag_names"] = tagNames;
    std::printf("%s\n", json::dump(out).constData());
    return 0;
}

int run(Device& d, const QString& command, const QStringList& args) {
    if (command == QLatin1String("sync")) return sync(d);
    if (command == QLatin1String("dump")) return dump(d);
    auto repo = openRepo(d);
    if (command == QLatin1String("create")) return 0;
    if (command == QLatin1String("retag")) {
        // As the tag store saves: the tag's use time moves with the edit.
        const QString file = QDir(d.folder).filePath(QStringLiteral("tag_graph_v2.json"));
        std::optional<Json> graph;
        if (QFileInfo::exists(file)) graph = json::parseObject(readAllOf(file));
        if (!graph) graph = Json{{"version", 3}, {"tags", Json::object()}, {"inference_version", 1}};
        Json& tag = (*graph)["tags"][args.value(0).toStdString()];
        tag["name"] = args.value(1).toStdString();
        tag["last_used_at"] = QDateTime::currentMSecsSinceEpoch();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(json::dump(*graph)) < 0) return 1;
        return 0;
    }
    const QString title = args.value(0);
    std::optional<IndexRecord> note = byTitle(*repo, title);
    if (command == QLatin1String("write")) {
        if (!note) note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, title));
        const QStringList paragraphs = args.mid(1);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // As the note store saves: the record's change time moves with the text.
        EncryptedRepo::PrimaryWrite save;
        save.mutateMeta = [now](IndexRecord& r) { r.updated = now; };
        coro::waitFor(repo->writePrimaryJson(note->id, noteDoc(note->id, paragraphs, now), save));
        return 0;
    }
    if (!note) {
        std::fprintf(stderr, "no note titled %s\n", title.toUtf8().constData());
        return 2;
    }
    if (command == QLatin1String("protect")) {
        coro::waitFor(repo->notePasswords().setNotePassword(note->id, args.value(1)));
    } else if (command == QLatin1String("trash")) {
        coro::waitFor(repo->trash().moveToTrash(note->id));
    } else if (command == QLatin1String("tag")) {
        const QString tag = args.value(1);
        coro::waitFor(repo->updateIndexMeta(note->id, [tag](IndexRecord& r) {
            if (!r.tags.contains(tag)) r.tags << tag;
            r.updated = QDateTime::currentMSecsSinceEpoch();
        }));
    } else {
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: sync_device_helper <vault> <vault id> <device id> <remote> <command> [args]\n");
        return 2;
    }
    Device d;
    d.folder = QDir::cleanPath(args[1]);
    d.vaultId = args[2];
    d.deviceId = args[3];
    d.remote = args[4];
    d.password = readLine();
    d.remotePassword = readLine();
    d.timeoutMs = readLine().toInt();
    try {
        return run(d, args[5], args.mid(6));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
