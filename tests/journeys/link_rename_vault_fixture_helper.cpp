// Fills a vault the application made for the rename journey, with the
// application's own store, in a process of its own: "A" (a heading
// "Results" over a line, two tags), "B" and "C", each a line whose first
// word is a wiki link to "A". The password comes on standard input.
//
//   link_rename_vault_fixture_helper <folder>   stdin: the vault password
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <stdexcept>

namespace link_rename_fixture {

void note(EncryptedRepo& repo, const QString& title, Json blocks, Json root, const QStringList& tags = {}) {
    const IndexRecord rec = coro::waitFor(repo.createNote(QStringLiteral("note"), tags, title));
    std::optional<Json> doc = coro::waitFor(repo.readPrimaryJson(rec.id));
    if (!doc) throw std::runtime_error("the new note has no document");
    (*doc)["doc"] = Json{{"root", std::move(root)}, {"blocks", std::move(blocks)}};
    if (!tags.isEmpty()) (*doc)["meta"]["tags"] = json::fromStringList(tags);
    coro::waitFor(repo.writePrimaryJson(rec.id, *doc));
}

Json linkingLine(const char* id, const char* text) {
    Json span = Json{{"start", 0}, {"end", 1}, {"kind", "wiki"}, {"data", Json{{"target", "A"}}}};
    return Json{{id, Json{{"id", id}, {"type", "paragraph"},
                          {"content", Json{{"text", text}, {"spans", Json::array({span})}}}}}};
}

}  // namespace link_rename_fixture

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "link_rename_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            using namespace link_rename_fixture;
            Json a = Json::object();
            a["intro"] = Json{{"id", "intro"}, {"type", "paragraph"}, {"content", Json{{"text", "Counted at dawn."}}}};
            a["h"] = Json{{"id", "h"}, {"type", "heading"}, {"attrs", Json{{"level", 2}}},
                          {"content", Json{{"text", "Results"}, {"level", 2}}}};
            a["r"] = Json{{"id", "r"}, {"type", "paragraph"}, {"content", Json{{"text", "Forty-two herons."}}}};
            note(*repo, QStringLiteral("A"), a, Json::array({"intro", "h", "r"}), {QStringLiteral("birds"), QStringLiteral("river")});
            note(*repo, QStringLiteral("B"), linkingLine("b1", "A is where the count is."), Json::array({"b1"}));
            note(*repo, QStringLiteral("C"), linkingLine("c1", "A holds the numbers."), Json::array({"c1"}));
        });
}
