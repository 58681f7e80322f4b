// Adds 300 linked, tagged notes to a vault the application made, with the
// application's own store: ten topics of 30 notes, each note linking by wiki
// link to the next one of its topic and every fifth to its topic's first
// note (a hub), a few links across topics, and three notes titled "Harvest
// ...". Tags: garden (with vegetables and flowers under it), work (with
// meetings), reading, and one tag per topic under them. The password comes
// on standard input.
//
//   graph_vault_fixture_helper <folder>   stdin: the vault password
#include "core/tags/tag_service.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <stdexcept>

namespace tessik::detail_graph_vault_fixture_helper {

constexpr int kTopics = 10;
constexpr int kPerTopic = 30;

const char* const kTopicTags[kTopics] = {"vegetables", "flowers", "meetings", "reading", "vegetables",
                                         "flowers",    "meetings", "reading", "garden",   "work"};

QString titleOf(int topic, int i) {
    if (topic == 0 && i < 3) {
        const char* const harvest[] = {"Harvest plan", "Harvest log", "Harvest budget"};
        return QString::fromLatin1(harvest[i]);
    }
    return QStringLiteral("Topic %1 note %2").arg(topic + 1).arg(i + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace tessik::detail_graph_vault_fixture_helper

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "graph_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            namespace d = tessik::detail_graph_vault_fixture_helper;
            TagServiceV2 store;
            coro::waitFor(store.loadForVault(args[1]));
            coro::waitFor(store.createTag(QStringLiteral("garden"), QStringLiteral("garden")));
            coro::waitFor(store.createTag(QStringLiteral("work"), QStringLiteral("work")));
            coro::waitFor(store.createTag(QStringLiteral("reading"), QStringLiteral("reading")));
            coro::waitFor(store.createTag(QStringLiteral("vegetables"), QStringLiteral("vegetables"), {QStringLiteral("garden")}));
            coro::waitFor(store.createTag(QStringLiteral("flowers"), QStringLiteral("flowers"), {QStringLiteral("garden")}));
            coro::waitFor(store.createTag(QStringLiteral("meetings"), QStringLiteral("meetings"), {QStringLiteral("work")}));
            coro::waitFor(store.createTag(QStringLiteral("archive"), QStringLiteral("archive")));

            // The notes first, so that every link names a note that exists.
            QList<QList<QString>> ids(d::kTopics);
            for (int t = 0; t < d::kTopics; ++t) {
                for (int i = 0; i < d::kPerTopic; ++i) {
                    const IndexRecord r = coro::waitFor(repo->createNote(
                        QStringLiteral("note"), {QString::fromLatin1(d::kTopicTags[t])}, d::titleOf(t, i)));
                    ids[t] << r.id;
                }
            }
            for (int t = 0; t < d::kTopics; ++t) {
                for (int i = 0; i < d::kPerTopic; ++i) {
                    // Each link as the editor writes one: the target's title shown, the
                    // span over it (ends inclusive) naming that title.
                    QList<std::pair<int, int>> targets;
                    if (i + 1 < d::kPerTopic) targets.append({t, i + 1});
                    if (i > 1 && i % 5 == 0) targets.append({t, 0});
                    if (i == 7) targets.append({(t + 1) % d::kTopics, 3});
                    std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(ids[t][i]));
                    if (!document) throw std::runtime_error("a new note has no document");
                    Json spans = Json::array();
                    QString text;
                    for (const auto& [topic, index] : targets) {
                        const QString title = d::titleOf(topic, index);
                        const int start = int(text.size());
                        text += title + QLatin1Char(' ');
                        spans.push_back(Json{{"kind", "wiki"}, {"start", start}, {"end", start + int(title.size()) - 1},
                                             {"data", Json{{"target", title.toStdString()}}}});
                    }
                    Json block = primary_note::textBlock(QStringLiteral("p1"), QStringLiteral("paragraph"), text);
                    block["content"]["spans"] = spans;
                    (*document)["doc"]["root"] = Json::array({"p1"});
                    (*document)["doc"]["blocks"] = Json{{"p1", block}};
                    coro::waitFor(repo->writePrimaryJson(ids[t][i], *document));
                }
            }
        });
}
