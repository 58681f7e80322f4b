#pragma once
// A real vault (the repository over a temporary folder) with the sync
// engine's context around it, for tests that need sealed notes and records.
#include "core/sync/memory_sync_client.h"
#include "core/sync/sync_engine_context.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/index_exchange.h"
#include "sync_test_fixture.h"

#include <memory>

namespace sync_test {

class SyncVaultTest : public vault_test::VaultTest {
protected:
    // The engine's context for a vault folder, logging into `logs`.
    std::shared_ptr<SyncEngineContext> contextAt(const QString& folder) {
        auto ctx = std::make_shared<SyncEngineContext>();
        ctx->client = client;
        ctx->codec = codec;
        ctx->vaultId = QStringLiteral("v1");
        ctx->vaultDir = QDir::cleanPath(folder);
        ctx->hasEncryptedIndex = true;
        ctx->clock = clock;
        ctx->callbacks.onLog = [this](const QString& m) { logs << m; };
        ctx->callbacks.onError = [this](const QString& m) { errors << m; };
        return ctx;
    }
    // The repository's index exchange, as the controller hands it to the engine.
    static void exchangeThrough(SyncEngineContext& ctx, const std::shared_ptr<EncryptedRepo>& repo) {
        std::weak_ptr<EncryptedRepo> weak = repo;
        ctx.callbacks.exportIndexItems = [weak] {
            auto r = weak.lock();
            return r ? IndexExport{r->indexExchange().exportIndexItemsForSync(), r->indexExchange().indexChangeMark()} : IndexExport{};
        };
        ctx.callbacks.mergeIndexBack = [weak](QList<Json> items, quint64 mark) {
            return weak.lock()->indexExchange().mergeIndexFromSync(std::move(items), mark);
        };
        ctx.callbacks.filterOwnItems = [weak](QList<Json> items) {
            return weak.lock()->indexExchange().filterOwnVaultItems(std::move(items));
        };
    }
    // A primary note document with paragraphs "id=text", changed at `updated`.
    static Json noteDoc(const QString& id, std::initializer_list<const char*> paragraphs, qint64 updated) {
        Json root = Json::array();
        Json blocks = Json::object();
        for (const char* p : paragraphs) {
            const std::string s(p);
            const std::string bid = s.substr(0, s.find('='));
            root.push_back(bid);
            blocks[bid] = Json{{"id", bid}, {"type", "paragraph"},
                               {"content", Json{{"text", s.substr(s.find('=') + 1)}, {"spans", Json::array()}}}};
        }
        Json doc = Json::object();
        doc["format"] = "qvnote.primary";
        doc["schema_version"] = 2;
        doc["note_id"] = id.toStdString();
        doc["meta"] = Json{{"title", "t"}, {"updated_at", updated}};
        doc["doc"] = Json{{"payload_kind", "blocks_v2_primary"}, {"root", root}, {"blocks", blocks}};
        return doc;
    }
    static std::string paragraph(const Json& doc, const char* id) {
        return doc["doc"]["blocks"][id]["content"]["text"].get<std::string>();
    }

    std::shared_ptr<MemorySyncClient> client = std::make_shared<MemorySyncClient>();
    std::shared_ptr<EncryptedIndexCodec> codec = codecFor(crypto_core::randKey());
    QStringList logs;
    QStringList errors;
};

}  // namespace sync_test
