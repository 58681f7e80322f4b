// Adds the note "Stickers" to a vault the application made, with the
// application's own store, in a process of its own: forty lines of text and
// a decoration of every kind over them. The heart follows line 3, the washi
// tape line 5, the stamps and the sticky note lines 8 to 12, the photo card
// (whose picture is in no library) line 14; the "DONE" stamp is turned by
// 0.35 rad; the "已阅" seal floats at (420, 60) of the view.
//
//   decoration_vault_fixture_helper <folder>   stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <cstdio>
#include <stdexcept>

namespace decoration_vault_fixture {

Json decoration(const char* id, const char* kind, const char* resource, std::optional<QString> block, const char* rel, double dx,
                double dy, double scale, double rotation, int z, const char* extras) {
    Json a = Json::object();
    a["block_id"] = block ? Json(block->toStdString()) : Json();
    a["rel"] = rel;
    a["dx"] = dx;
    a["dy"] = dy;
    Json t = Json::object();
    t["scale"] = scale;
    t["rotation"] = rotation;
    t["z_index"] = z;
    t["opacity"] = 1.0;
    Json d = Json::object();
    d["id"] = id;
    d["kind"] = kind;
    d["resource_id"] = resource;
    d["anchor"] = std::move(a);
    d["transform"] = std::move(t);
    d["locked"] = false;
    std::optional<Json> e = json::parse(QByteArray(extras));
    if (!e) throw std::runtime_error("bad extras");
    d["extras"] = *e;
    return d;
}

}  // namespace decoration_vault_fixture

int main(int argc, char** argv) {
    using decoration_vault_fixture::decoration;
    crypto_core::initForProcess();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: decoration_vault_fixture_helper <folder> (password on stdin)\n");
        return 2;
    }
    try {
        QTextStream in(stdin);
        const QString password = in.readLine();
        auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; });
        coro::waitFor(repo->init(args[1]));
        coro::waitFor(repo->ensureUnlocked(QStringLiteral("fixture")));
        const IndexRecord note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Stickers")));
        std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(note.id));
        if (!document) throw std::runtime_error("the new note has no document");
        Json& doc = (*document)["doc"];
        doc["root"] = Json::array();
        doc["blocks"] = Json::object();
        for (int i = 1; i <= 40; ++i) {
            const QString id = QStringLiteral("line%1").arg(i);
            doc["root"].push_back(id.toStdString());
            doc["blocks"][id.toStdString()] =
                primary_note::textBlock(id, QStringLiteral("paragraph"), QStringLiteral("Line %1 of the sticker note").arg(i));
        }
        Json list = Json::array();
        list.push_back(decoration("heart", "sticker", "sticker-heart", QStringLiteral("line3"), "after", 330, -24, 1.2, 0, 1,
                                  R"({"tint_color":"#E53935","pack_id":"builtin.stickers"})"));
        list.push_back(decoration("tape", "tape", "tape-pink-stripe", QStringLiteral("line5"), "before", 250, 0, 1, 0, 0,
                                  R"({"render":"tape","tape_color":"#F8BBD0","tape_pattern":"stripe"})"));
        list.push_back(decoration("done", "stamp", "stamp-done", QStringLiteral("line8"), "overlay", 60, -18, 1.6, 0.35, 2,
                                  R"({"render":"stamp","tint_color":"#2E7D32","stamp_shape":"rounded_rect"})"));
        list.push_back(decoration("urgent", "stamp", "stamp-urgent", QStringLiteral("line10"), "after", 360, -30, 2, 0, 2,
                                  R"({"render":"stamp","tint_color":"#C62828","stamp_shape":"circle"})"));
        list.push_back(decoration("seal", "stamp", "stamp-cn-yiyue", std::nullopt, "free", 420, 60, 1.5, 0, 3,
                                  R"({"render":"stamp","tint_color":"#9E2B25","stamp_shape":"square","stamp_ink":"intaglio"})"));
        list.push_back(decoration("memo", "sticky_note", "sticky-note-yellow", QStringLiteral("line12"), "after", 420, 10, 0.8, 0, 1,
                                  R"({"bg_color":"#FFEB3B","text_color":"#212121","text":"Buy seeds 买种子"})"));
        list.push_back(decoration("photo", "sticker", "user-123e4567-e89b-12d3-a456-426614174000", QStringLiteral("line14"), "after",
                                  40, 8, 1, 0, 1, R"({"render":"polaroid","text":"Bay","photo_filter":"sepia"})"));
        (*document)["meta"]["decorations"] = std::move(list);
        coro::waitFor(repo->writePrimaryJson(note.id, *document));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
