// Adds the note "Harvest 收获" to a vault the application made, with the
// application's own store: a heading, English, Chinese and mixed paragraphs
// with a link, an emoji and an inline formula, lists, tasks, a quote and, on
// its second page, a formula block with Chinese text in it. The password
// comes on standard input.
//
//   pdf_vault_fixture_helper <folder>   stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <cstdio>
#include <stdexcept>

namespace tessik::detail_pdf_vault_fixture_helper {

Json span(const char* kind, int start, int end, Json data = Json()) {
    Json s = Json{{"kind", kind}, {"start", start}, {"end", end}};
    if (!data.is_null()) s["data"] = std::move(data);
    return s;
}

}  // namespace tessik::detail_pdf_vault_fixture_helper

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "pdf_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            namespace d = tessik::detail_pdf_vault_fixture_helper;
            const IndexRecord note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Harvest 收获")));
            std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(note.id));
            if (!document) throw std::runtime_error("the new note has no document");
            Json root = Json::array();
            Json blocks = Json::object();
            auto add = [&](const QString& id, const QString& type, const QString& text, Json attrs = Json::object(), Json spans = Json()) {
                Json b = primary_note::textBlock(id, type, text, std::move(attrs));
                if (!spans.is_null()) b["content"]["spans"] = std::move(spans);
                root.push_back(id.toStdString());
                blocks[id.toStdString()] = std::move(b);
            };
            add(QStringLiteral("h1"), QStringLiteral("heading"), QStringLiteral("Field notes 田间记录"), Json{{"level", 1}});
            const QString mixed = QStringLiteral("Rows of beans and 豆角 grow well 😀, as the almanac says.");
            add(QStringLiteral("p1"), QStringLiteral("paragraph"), mixed, Json::object(),
                Json::array({d::span("link", int(mixed.indexOf(QStringLiteral("almanac"))), int(mixed.indexOf(QStringLiteral("almanac"))) + 6,
                                     Json{{"url", "https://almanac.example/beans"}})}));
            const QString cjk = QStringLiteral("中文排版需要处理标点符号，例如句号。逗号，以及（括号）和「引号」不能出现在行首或行尾。");
            for (int i = 0; i < 3; ++i) add(QStringLiteral("c%1").arg(i), QStringLiteral("paragraph"), cjk.repeated(2));
            add(QStringLiteral("h2"), QStringLiteral("heading"), QStringLiteral("Tasks 任务"), Json{{"level", 2}});
            add(QStringLiteral("l1"), QStringLiteral("list_item"), QStringLiteral("Water the beans"), Json{{"indent", 0}});
            add(QStringLiteral("l2"), QStringLiteral("list_item"), QStringLiteral("浇水两次"), Json{{"indent", 1}});
            add(QStringLiteral("t1"), QStringLiteral("todo_item"), QStringLiteral("Weed the rows"), Json{{"checked", true}});
            add(QStringLiteral("t2"), QStringLiteral("todo_item"), QStringLiteral("Pick the pods"), Json{{"checked", false}});
            add(QStringLiteral("q1"), QStringLiteral("blockquote"), QStringLiteral("A garden is a grand teacher."));
            for (int i = 0; i < 6; ++i)
                add(QStringLiteral("e%1").arg(i), QStringLiteral("paragraph"),
                    QStringLiteral("Evening %1: the soil stayed damp, the leaves stood up again and the first flowers opened.").arg(i + 1));
            add(QStringLiteral("k1"), QStringLiteral("code_block"),
                QStringLiteral("def water(rows):\n    return \"twice a day\"  # evenings"), Json{{"language", "python"}});
            // A whiteboard of two cards, which leaves as a picture.
            {
                Json board{{"version", 2},
                           {"nodes", Json::array({Json{{"id", "n1"}, {"type", "text"}, {"x", 0}, {"y", 0}, {"width", 240}, {"height", 120},
                                                       {"text", "Sow"}, {"color", "#FFCDD2"}},
                                                  Json{{"id", "n2"}, {"type", "text"}, {"x", 320}, {"y", 0}, {"width", 240}, {"height", 120},
                                                       {"text", "Harvest"}, {"color", "#C8E6C9"}}})},
                           {"edges", Json::array({Json{{"id", "e1"}, {"from", "n1"}, {"to", "n2"}}})},
                           {"viewport", Json{{"x", 0}, {"y", 0}, {"zoom", 1}}}};
                Json b = primary_note::textBlock(QStringLiteral("w1"), QStringLiteral("canvas"), QString());
                b["content"] = Json{{"canvas_data", board}};
                root.push_back("w1");
                blocks["w1"] = std::move(b);
            }
            add(QStringLiteral("h3"), QStringLiteral("heading"), QStringLiteral("Yield 产量"), Json{{"level", 2}});
            add(QStringLiteral("m1"), QStringLiteral("math_block"), QStringLiteral("\\text{产量} = \\sum_{k=1}^{n} r_k"));
            // A star beside the heading, which leaves on the first page.
            (*document)["meta"]["decorations"] = Json::array(
                {Json{{"id", "star1"}, {"kind", "sticker"}, {"resource_id", "star"}, {"anchor", Json{{"rel", "free"}, {"dx", 430}, {"dy", 10}}},
                      {"transform", Json{{"scale", 2}, {"rotation", 0}, {"z_index", 0}, {"opacity", 1}}}, {"locked", false}}});
            (*document)["doc"]["root"] = root;
            (*document)["doc"]["blocks"] = blocks;
            coro::waitFor(repo->writePrimaryJson(note.id, *document));
        });
}
