// Adds the note "Stickers" to a vault the application made, with the
// application's own store, in a process of its own: forty lines of text and
// a decoration of every kind over them. The heart follows line 3, the washi
// tape line 5, the stamps and the sticky note lines 8 to 12, the photo card
// line 14, its 400 × 300 picture only in the vault's copy (no library holds
// it); the "DONE" stamp is turned by
// 0.35 rad; the "已阅" seal floats at (420, 60) of the view.
//
//   decoration_vault_fixture_helper <folder>   stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"

#include "services/enc_store/vault_blob_store.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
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

// A harbour at dusk, 4 : 3.
QByteArray photo() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x4c, 0x7e));
    QPainter p(&image);
    p.fillRect(0, 200, 400, 100, QColor(0x1d, 0x6f, 0x8a));
    p.setBrush(QColor(0xff, 0xb3, 0x47));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(200, 190), 60, 60);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace decoration_vault_fixture

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "decoration_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            using decoration_vault_fixture::decoration;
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
            const QByteArray picture = decoration_vault_fixture::photo();
            const QString sha = crypto_core::sha256Hex(picture);
            coro::waitFor(repo->blobs().writeDecorationBlob(sha, picture));
            const QByteArray photoExtras = QStringLiteral(R"({"render":"polaroid","text":"Bay","photo_filter":"sepia","sha256":"%1"})").arg(sha).toUtf8();
            list.push_back(decoration("photo", "sticker", "user-123e4567-e89b-12d3-a456-426614174000", QStringLiteral("line14"), "after",
                                      40, 8, 1, 0, 1, photoExtras.constData()));
            (*document)["meta"]["decorations"] = std::move(list);
            coro::waitFor(repo->writePrimaryJson(note.id, *document));
        });
}
