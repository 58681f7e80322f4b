// What a sync round reads from a remote: the remote index document and its
// entries, folder listings, the records of "vault_meta.enc", the tag files and
// note documents it merges, and the vault's conflict list. Each reading of
// the same bytes must refuse with an AppError or give a usable value.
#include "core/sync/block_level_merge.h"
#include "core/sync/conflict_records.h"
#include "core/sync/sync_index.h"
#include "core/sync/tag_graph_merge.h"
#include "core/sync/vault_meta_sync.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray input = bytesOf(data, size);

    // Listings: one name a line; whatever is taken must stay inside the vault.
    for (const QByteArray& line : input.split('\n')) {
        const QString path = QStringLiteral("notes/") + QString::fromUtf8(line);
        if (!sync_paths::isSafeRelative(path)) continue;
        if (path.contains(QLatin1Char('\\'))) std::abort();
        for (const QString& segment : path.split(QLatin1Char('/'))) {
            if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) std::abort();
        }
    }

    const std::optional<Json> doc = json::parse(input);
    if (!doc) return 0;

    refusalsAllowed([&] {
        if (!doc->is_object() || !doc->contains("files")) return;
        const IdxMap files = sync_index::readFiles(doc->at("files"), {});
        for (const auto& [path, idx] : files) {
            if (!sync_paths::isSafeRelative(path) || path.startsWith(QLatin1Char('/'))) std::abort();
            if (Idx::fromDyn(idx.toJson()) != idx) std::abort();
        }
        (void)json::dump(sync_index::remoteDocument(files, 0));
    });

    refusalsAllowed([&] {
        if (!doc->is_object()) return;
        auto items = doc->find("items");
        if (items == doc->end() || !items->is_array()) return;
        QList<Json> records;
        for (const Json& item : *items) {
            if (item.is_object()) records << item;
        }
        vault_meta_merge::requireMergeable(records);
        QList<Json> reversed(records.rbegin(), records.rend());
        const QList<Json> merged = vault_meta_merge::mergeVaultMetaItems(records, reversed);
        (void)vault_meta_merge::hasChanged(records, merged);
    });

    if (doc->is_object()) {
        refusalsAllowed([&] { tag_graph_merge::tagGraphMerge(*doc, *doc, Json::object()); });
        refusalsAllowed([&] { tag_graph_merge::tagGraphMerge(std::nullopt, Json::object(), *doc); });
        refusalsAllowed([&] { tag_graph_merge::tagStylesMerge(*doc, Json::object(), *doc); });
        refusalsAllowed([&] {
            Json other = Json::object();
            other["doc"] = Json{{"root", Json::array({"a"})}, {"blocks", Json{{"a", Json{{"id", "a"}}}}}};
            block_merge::blockLevelMerge(*doc, *doc, other, 1);
            block_merge::blockLevelMerge(std::nullopt, other, *doc, 1);
        });
    }

    if (doc->is_array()) {
        for (const Json& item : *doc) {
            refusalsAllowed([&] { (void)ConflictRecord::fromJson(item).toJson(); });
        }
    }
    return 0;
}
