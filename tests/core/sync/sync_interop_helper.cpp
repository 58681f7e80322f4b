// Child process of the sync interop check: writes the sealed remote index and
// "vault_meta.enc" of a vault with our code for an independent reader, or
// reads a remote index that reader sealed. The password comes on standard
// input, never as an argument.
//
//   sync_interop_helper write <vault folder> <out folder>
//       creates a vault with two notes; writes <out>/index.json and <out>/vault_meta.enc
//   sync_interop_helper read <vault folder> <sealed index file>
//       prints the entries the engine reads from it
#include "core/sync/memory_sync_client.h"
#include "core/sync/sync_index_files.h"
#include "core/sync/sync_scans.h"
#include "core/sync/vault_meta_sync.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_exchange.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cstdio>

namespace {

QString readLine() {
    static QTextStream in(stdin);
    return in.readLine();
}

QCoro::Task<std::optional<QString>> givePassword(QString password) { co_return password; }

std::shared_ptr<SyncEngineContext> contextFor(const QString& folder, const QString& password) {
    auto ctx = std::make_shared<SyncEngineContext>();
    auto client = std::make_shared<MemorySyncClient>();
    ctx->client = client;
    // The key is derived from the password and the vault's mk.json, as on a
    // device that has not opened the vault.
    ctx->codec = EncryptedIndexCodec::withMkJson([password] { return givePassword(password); },
                                                 [] { return std::optional<SecureBytes>(); }, folder);
    ctx->vaultId = QStringLiteral("interop");
    ctx->vaultDir = folder;
    ctx->hasEncryptedIndex = true;
    ctx->callbacks.onLog = [](const QString& m) { std::fprintf(stderr, "%s\n", m.toUtf8().constData()); };
    ctx->callbacks.onError = ctx->callbacks.onLog;
    return ctx;
}

int write(const QString& folder, const QString& out) {
    const QString password = readLine();
    EncryptedRepo::Options options;
    options.newVaultIterations = 2000;
    options.recoveryIterations = 2000;
    options.notePasswordIterations = 2000;
    auto repo = EncryptedRepo::create([password](QString) { return givePassword(password); }, {}, options);
    coro::waitFor(repo->init(folder));
    Json titles = Json::object();
    for (const char* title : {"第一", "second"}) {
        const IndexRecord r = coro::waitFor(repo->createNote(QStringLiteral("note"), {QStringLiteral("t")},
                                                             QString::fromUtf8(title)));
        titles[json::toStd(r.id)] = title;
    }

    auto ctx = contextFor(folder, password);
    std::weak_ptr<EncryptedRepo> weak = repo;
    ctx->callbacks.exportIndexItems = [weak] {
        auto r = weak.lock();
        return IndexExport{r->indexExchange().exportIndexItemsForSync(), r->indexExchange().indexChangeMark()};
    };
    ctx->callbacks.filterOwnItems = [weak](QList<Json> items) { return weak.lock()->indexExchange().filterOwnVaultItems(items); };
    ctx->callbacks.mergeIndexBack = [weak](QList<Json> items, quint64 mark) {
        return weak.lock()->indexExchange().mergeIndexFromSync(items, mark);
    };
    auto scans = std::make_shared<SyncScans>(ctx);
    auto files = std::make_shared<SyncIndexFiles>(ctx, scans);
    const IdxMap local = coro::waitFor(scans->scanLocalAsIndex());
    coro::waitFor(files->writeRemoteIndex(local, std::nullopt));
    VaultMetaSync meta(ctx, files);
    coro::waitFor(meta.syncVaultMeta());

    auto* client = static_cast<MemorySyncClient*>(ctx->client.get());
    const MemorySyncClient::Remote& remote = client->remote(ctx->vaultId);
    atomic_file::writeAndSync(QDir(out).filePath(QStringLiteral("index.json")), remote.index.value_or(QByteArray()));
    atomic_file::writeAndSync(QDir(out).filePath(QStringLiteral("vault_meta.enc")),
                              remote.vaultMeta.value_or(QByteArray()));
    Json printed = Json::object();
    printed["titles"] = titles;
    std::printf("%s\n", json::dump(printed).constData());
    return 0;
}

int read(const QString& folder, const QString& indexFile) {
    const QString password = readLine();
    auto ctx = contextFor(folder, password);
    auto* client = static_cast<MemorySyncClient*>(ctx->client.get());
    QFile f(indexFile);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    client->remote(ctx->vaultId).index = f.readAll();
    auto scans = std::make_shared<SyncScans>(ctx);
    SyncIndexFiles files(ctx, scans);
    const RemoteIndexView view = coro::waitFor(files.readRemoteIndex());
    Json entries = Json::object();
    for (const auto& item : view.entries) entries[json::toStd(item.first)] = item.second.toJson();
    Json printed = Json::object();
    printed["rebuilt"] = view.rebuilt;
    printed["files"] = entries;
    std::printf("%s\n", json::dump(printed).constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("write")) return write(args[2], args[3]);
        if (args.size() == 4 && args[1] == QLatin1String("read")) return read(args[2], args[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: sync_interop_helper write <vault> <out> | read <vault> <index file>\n");
    return 2;
}
