// Adds two notes to a vault the application made, stored in forms the editor
// shows differently or not at all: bracketed link text (alone and under a
// link naming another note), a caption without its image, a raw HTML block,
// a block of a kind this version does not know, malformed root entries and
// empty paragraphs. Opening them must not write them.
//
//   stored_as_is_vault_fixture_helper <folder>   stdin: the vault password
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <stdexcept>

namespace stored_as_is_fixture {

Json paragraph(const char* id, const QString& text) {
    return primary_note::textBlock(QString::fromLatin1(id), QStringLiteral("paragraph"), text);
}

void store(const std::shared_ptr<EncryptedRepo>& repo, const QString& id, Json root, Json blocks) {
    std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(id));
    if (!document) throw std::runtime_error("a new note has no document");
    (*document)["doc"]["root"] = std::move(root);
    (*document)["doc"]["blocks"] = std::move(blocks);
    coro::waitFor(repo->writePrimaryJson(id, *document));
}

}  // namespace stored_as_is_fixture

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "stored_as_is_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            namespace f = stored_as_is_fixture;
            const IndexRecord second = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Second stored note")));
            const IndexRecord first = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Stored as is")));

            Json blocks = Json::object();
            blocks["a"] = f::paragraph("a", QStringLiteral("The first line 第一行"));
            blocks["m"] = f::paragraph("m", QStringLiteral("see [[Plan]] and [docs](notes.md)"));
            // As an older writer stored a link: the brackets in the text, the
            // span naming another note.
            Json under = f::paragraph("w", QStringLiteral("[[link]] [[link]] "));
            under["content"]["spans"] = Json::array(
                {Json{{"kind", "wiki"}, {"start", 0}, {"end", 8}, {"data", Json{{"target", json::toStd(second.id)}}}},
                 Json{{"kind", "wiki"}, {"start", 9}, {"end", 17}, {"data", Json{{"target", json::toStd(second.id)}}}}});
            blocks["w"] = under;
            blocks["c"] = primary_note::textBlock(QStringLiteral("c"), QStringLiteral("image_caption"), QStringLiteral("A caption alone"),
                                                  Json{{"for_node_id", "gone"}});
            blocks["h"] = Json{{"id", "h"}, {"type", "raw"}, {"content", Json{{"raw_kind", "html"}, {"raw", "<div class=\"box\">kept</div>"}}},
                               {"attrs", Json::object()}};
            blocks["u"] = Json{{"id", "u"}, {"type", "sparkle"}, {"content", Json{{"text", "from a later version"}}}, {"attrs", Json{{"glow", 3}}}};
            blocks["s"] = "not a block";
            blocks["e1"] = f::paragraph("e1", QString());
            blocks["z"] = f::paragraph("z", QStringLiteral("The last line 最后一行"));
            f::store(repo, first.id, Json::array({"a", "m", "w", "c", "h", "u", 42, "ghost", "s", Json{{"odd", true}}, "e1", "z"}),
                     std::move(blocks));

            Json other = Json::object();
            other["b"] = f::paragraph("b", QStringLiteral("Another [[Stored as is]] note"));
            other["e"] = f::paragraph("e", QString());
            f::store(repo, second.id, Json::array({"b", "e"}), std::move(other));
        });
}
