// Fills a vault the application made with the export's fixture note, made
// longer for the Word export: every block kind, its pictures and attachment,
// CJK and emoji, a bell character, a magazine header over its cover, a free
// sticker and a table of 120 rows.
//
//   docx_vault_fixture_helper <folder> <fixtures folder> <title>   stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cstdio>
#include <stdexcept>

namespace docx_vault_fixture {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

Json longTable() {
    Json cells = Json::array();
    for (int row = 0; row <= 120; ++row) {
        Json line = Json::array();
        line.push_back(Json{{"text", row == 0 ? std::string("Row") : "row " + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Name") : "名字 " + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Value") : std::to_string(row * 7)}});
        cells.push_back(line);
    }
    return Json{{"id", "long"}, {"type", "table"}, {"content", Json{{"rows", 121}, {"cols", 3}, {"cells", cells}}}, {"attrs", Json::object()}};
}

}  // namespace docx_vault_fixture

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "docx_vault_fixture_helper <folder> <fixtures folder> <title>", [](const QStringList& args) { return args.size() == 4; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            using namespace docx_vault_fixture;
            const QString folder = args[1];
            const QDir fixtures(args[2]);
            const IndexRecord note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, args[3]));
            const struct {
                const char* name;
                const char* file;
            } pictures[] = {{"photo.png", "photo.png"}, {"photo", "photo.jpg"}, {"anim%20file", "anim.gif"}, {"lossy.webp", "lossy.webp"},
                            {"lossless.webp", "lossless.webp"}, {"report.pdf", "report.pdf"}, {"cell pic.png", "photo.png"},
                            {"cover.png", "photo.png"}};
            for (const auto& p : pictures) {
                coro::waitFor(repo->attachments().saveAttachment(readFile(fixtures.filePath(QString::fromLatin1(p.file))), note.id,
                                                                 QString::fromLatin1(p.name)));
            }
            const QByteArray stored = readFile(fixtures.filePath(QStringLiteral("every_block.primary.json")));
            const std::optional<Json> fixture = json::parse(stored);
            std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(note.id));
            if (!fixture || !document) throw std::runtime_error("no fixture or no document");
            Json& doc = (*document)["doc"];
            doc = (*fixture)["doc"];
            doc["blocks"]["bell"] = primary_note::textBlock(QStringLiteral("bell"), QStringLiteral("paragraph"),
                                                            QStringLiteral("Bell\u0007 rings, 🎉 done"));
            doc["blocks"]["long"] = longTable();
            doc["blocks"]["last"] = primary_note::textBlock(QStringLiteral("last"), QStringLiteral("paragraph"), QStringLiteral("The last line"));
            doc["root"].push_back("bell");
            doc["root"].push_back("long");
            doc["root"].push_back("last");
            Json& meta = (*document)["meta"];
            meta["header_preset_id"] = "magazine";
            meta["cover_image_id"] = "cover.png";
            meta["decorations"] = Json::array({Json{{"id", "sticker1"}, {"kind", "sticker"}, {"resource_id", "star"},
                                                    {"anchor", Json{{"rel", "free"}, {"dx", 430}, {"dy", 40}}},
                                                    {"transform", Json{{"scale", 3}, {"rotation", 0.3}, {"z_index", 0}, {"opacity", 1}}},
                                                    {"locked", false}}});
            coro::waitFor(repo->writePrimaryJson(note.id, *document));
        });
}
