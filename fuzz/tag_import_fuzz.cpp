// A tag export file someone handed the user, imported into a vault's tags:
// decoded under the import's size limit, then merged into an empty store. A
// refusal is an AppError. What is merged adds no more tags than the file
// lists, keeps every name as cleaned as the other readers keep theirs, closes
// no cycle of parents, and reads back from the saved tag files.
#include "core/tags/tag_export.h"
#include "core/tags/tag_service.h"
#include "utils/coro.h"
#include "utils/input_sanitizer.h"

#include "fuzz_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <cstdlib>
#include <memory>

namespace tessik::fuzz::tag_import {

struct Files {
    QHash<QString, QByteArray> written;
};

TagFiles filesOf(const std::shared_ptr<Files>& files) {
    TagFiles f;
    f.read = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    f.write = [files](QString key, QByteArray text) -> QCoro::Task<void> {
        files->written.insert(key, std::move(text));
        co_return;
    };
    f.setAside = [](QString, QByteArray) {};
    f.readLegacyStyles = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    return f;
}

// True when following manual parents from some tag comes back to it.
bool hasCycle(const TagGraph& graph) {
    QHash<QString, int> state;  // 1 on the walk, 2 done
    for (const TagNodePtr& start : graph.nodes()) {
        std::vector<std::pair<QString, qsizetype>> walk{{start->tagId, 0}};
        while (!walk.empty()) {
            auto& [id, next] = walk.back();
            if (next == 0) {
                if (state.value(id) == 2) {
                    walk.pop_back();
                    continue;
                }
                state[id] = 1;
            }
            const TagNodePtr node = graph.getNode(id);
            const QStringList parents = node ? node->parents : QStringList();
            if (next >= parents.size()) {
                state[id] = 2;
                walk.pop_back();
                continue;
            }
            const QString parent = parents[next++];
            if (state.value(parent) == 1) return true;
            if (state.value(parent) == 0) walk.emplace_back(parent, 0);
        }
    }
    return false;
}

}  // namespace tessik::fuzz::tag_import

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    using namespace tessik::fuzz::tag_import;
    static int argc = 1;
    static char name[] = "tag_import_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    refusalsAllowed([&] {
        const TagExportData decoded = tag_export::decode(bytesOf(data, size), now);
        auto files = std::make_shared<Files>();
        TagServiceV2 store;
        coro::waitFor(store.loadWithFiles(filesOf(files)));
        const TagImportResult r = coro::waitFor(tag_export::importData(store, decoded, 1));
        if (r.added < 0 || r.added + r.skipped > decoded.tags.size()) std::abort();
        if (store.graph().nodes().size() != r.added) std::abort();
        for (const TagNodePtr& n : store.graph().nodes()) {
            if (n->name.size() > InputSanitizer::kMaxTagName || n->name != InputSanitizer::sanitizeTagName(n->name))
                std::abort();
        }
        if (hasCycle(store.graph())) std::abort();
        const std::optional<Json> saved = json::parse(files->written.value(QStringLiteral("tag_graph_v2")));
        if (!saved || TagGraph::fromJson(*saved).nodes().size() != store.graph().nodes().size()) std::abort();
    });
    QCoreApplication::sendPostedEvents();
    return 0;
}
