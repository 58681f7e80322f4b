// Fills a vault the application made for the knowledge organizer's journey,
// with the application's own stores, in a process of its own: the tags
// Travel, travel_ (a duplicate of it) and Work; the notes Untitled (a weak
// title, no tags, a paragraph on the Berlin office move), Berlin office and
// Trip ideas (complete: two tags each, the latter's one the duplicate). The
// password comes on standard input.
//
//   knowledge_vault_fixture_helper <folder>   stdin: the vault password
#include "core/tags/tag_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

namespace knowledge_fixture {

void note(EncryptedRepo& repo, const QString& title, const QString& text, const QStringList& tags) {
    const IndexRecord rec = coro::waitFor(repo.createNote(QStringLiteral("note"), tags, title));
    Json doc = *coro::waitFor(repo.readPrimaryJson(rec.id));
    doc["doc"] = Json{{"root", Json::array({"p1"})},
                      {"blocks", Json{{"p1", Json{{"id", "p1"}, {"type", "paragraph"}, {"content", Json{{"text", json::toStd(text)}}}}}}}};
    Json assignments = Json::array();
    for (const QString& t : tags) {
        assignments.push_back(Json{{"tag_id", json::toStd(t)}, {"kind", "static"}, {"source", "user"}, {"visibility", "public"}});
    }
    doc["tags"] = Json{{"assignments", assignments}, {"tag_ids", json::fromStringList(tags)}};
    coro::waitFor(repo.writePrimaryJson(rec.id, doc));
}

}  // namespace knowledge_fixture

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "knowledge_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            TagServiceV2 store;
            coro::waitFor(store.loadForVault(args[1]));
            coro::waitFor(store.createTag(QStringLiteral("Travel"), QStringLiteral("Travel")));
            coro::waitFor(store.createTag(QStringLiteral("travel_"), QStringLiteral("travel_")));
            coro::waitFor(store.createTag(QStringLiteral("Work"), QStringLiteral("Work")));
            knowledge_fixture::note(*repo, QStringLiteral("Berlin office"), QStringLiteral("The office in Berlin opens in spring with forty desks."),
                                    {QStringLiteral("Work"), QStringLiteral("Travel")});
            knowledge_fixture::note(*repo, QStringLiteral("Trip ideas"), QStringLiteral("Lisbon in May, Porto in June, trains between them."),
                                    {QStringLiteral("Work"), QStringLiteral("travel_")});
            knowledge_fixture::note(*repo, QStringLiteral("Untitled"),
                                    QStringLiteral("Notes about the Berlin office move and the new desks for the team."), {});
        });
}
