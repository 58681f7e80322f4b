// Adds tagged notes and a small tag graph to a vault the application made,
// with the application's own store, in a process of its own: the tags work,
// home and 2024 (under work), and the notes Plan (work, 2024), Memo (work),
// Cake (home) and Loose (untagged). With --inferred, also the tags draft and
// recipes, which the store inferred to lie under work and home. With
// --more-tags, also Trip (travel, books, music, garden), so the library has
// seven tags. With --garden, also three notes on the garden (tagged garden),
// which a discovery of topics groups. The password comes on standard input.
//
//   tag_vault_fixture_helper <folder> [--inferred|--more-tags|--garden]   stdin: the vault password
#include "core/tags/tag_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "tag_vault_fixture_helper <folder> [--inferred|--more-tags|--garden]", [](const QStringList& args) {
            return args.size() == 2 ||
                   (args.size() == 3 && QStringList{QStringLiteral("--inferred"), QStringLiteral("--more-tags"),
                                                    QStringLiteral("--garden")}.contains(args[2]));
        },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            const bool inferred = args.size() == 3 && args[2] == QLatin1String("--inferred");
            const bool moreTags = args.size() == 3 && args[2] == QLatin1String("--more-tags");
            const bool garden = args.size() == 3 && args[2] == QLatin1String("--garden");
            TagServiceV2 store;
            coro::waitFor(store.loadForVault(args[1]));
            coro::waitFor(store.createTag(QStringLiteral("work"), QStringLiteral("work")));
            coro::waitFor(store.createTag(QStringLiteral("home"), QStringLiteral("home")));
            coro::waitFor(store.createTag(QStringLiteral("2024"), QStringLiteral("2024"), {QStringLiteral("work")}));
            const QList<QPair<QString, QStringList>> notes{{QStringLiteral("Plan"), {QStringLiteral("work"), QStringLiteral("2024")}},
                                                           {QStringLiteral("Memo"), {QStringLiteral("work")}},
                                                           {QStringLiteral("Cake"), {QStringLiteral("home")}},
                                                           {QStringLiteral("Loose"), {}}};
            for (const auto& [title, tags] : notes) coro::waitFor(repo->createNote(QStringLiteral("note"), tags, title));
            if (moreTags) {
                coro::waitFor(repo->createNote(QStringLiteral("note"),
                                               {QStringLiteral("travel"), QStringLiteral("books"), QStringLiteral("music"),
                                                QStringLiteral("garden")},
                                               QStringLiteral("Trip")));
            }
            if (garden) {
                for (const char* title : {"Garden tomatoes", "Garden basil", "Garden roses"}) {
                    coro::waitFor(repo->createNote(QStringLiteral("note"), {QStringLiteral("garden")}, QString::fromUtf8(title)));
                }
            }
            if (inferred) {
                coro::waitFor(store.createTag(QStringLiteral("draft"), QStringLiteral("draft")));
                coro::waitFor(store.createTag(QStringLiteral("recipes"), QStringLiteral("recipes")));
                const std::optional<Json> cache = json::parse(QByteArrayLiteral(R"({"cache_version":1,"inferred_parents":{
                    "draft":[{"parent_id":"work","support":4,"child_total":5,"parent_total":40,"contain":0.7143,
                              "reverse":0.119,"asym":0.5953,"score":0.8,"state":"active"}],
                    "recipes":[{"parent_id":"home","support":3,"child_total":4,"parent_total":9,"contain":0.62,
                                "reverse":0.3,"asym":0.32,"score":0.55,"state":"pending"}]}})"));
                store.graph().importInferenceCache(*cache);
                coro::waitFor(store.saveInferenceCache());
            }
        });
}
