// Adds the note "Garden plan 花园计划" to a vault the application made, with
// the application's own store: a heading and short lines, a captioned
// picture, a captioned one that does not decode and a captioned attached
// one, a table of 120 crops
// under a header row, a sticker, a washi tape, a stamp hung after the first
// line and a sticky note, and three strokes of handwriting on the first
// page, and a captioned picture attached as a file. Each decoration and the ink has a colour nothing else of the note
// uses; the note is shown on A4 pages. The password comes on standard input.
//
//   pdf_overlay_vault_fixture_helper <folder>   stdin: the vault password
#include "models/ink/ink_entity_codec.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <stdexcept>

namespace tessik::detail_pdf_overlay_vault_fixture_helper {

QByteArray greyPicture(QSize size = QSize(320, 160)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x9e, 0x9e, 0x9e));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

Json decoration(const char* id, const char* kind, const char* resource, std::optional<const char*> block, const char* rel, double dx,
                double dy, double scale, const char* extras) {
    Json anchor{{"block_id", block ? Json(*block) : Json()}, {"rel", rel}, {"dx", dx}, {"dy", dy}};
    std::optional<Json> e = json::parse(QByteArray(extras));
    if (!e) throw std::runtime_error("bad extras");
    return Json{{"id", id},
                {"kind", kind},
                {"resource_id", resource},
                {"anchor", anchor},
                {"transform", Json{{"scale", scale}, {"rotation", 0.0}, {"z_index", 0}, {"opacity", 1.0}}},
                {"locked", false},
                {"extras", *e}};
}

Json picture(const char* id, const QString& name, const char* alt) {
    return Json{{"id", id},
                {"type", "image"},
                {"content", Json{{"resource_id", json::toStd(name)}, {"url", "att://" + json::toStd(name)}, {"alt", alt}}},
                {"attrs", Json::object()}};
}

Json table() {
    Json cells = Json::array();
    for (int row = 0; row <= 120; ++row) {
        Json line = Json::array();
        line.push_back(Json{{"text", row == 0 ? std::string("Crop 作物") : "crop" + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Bed 苗床") : "bed" + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Week 周") : "week" + std::to_string(row)}});
        cells.push_back(line);
    }
    return Json{{"id", "tbl"}, {"type", "table"}, {"content", Json{{"rows", 121}, {"cols", 3}, {"cells", cells}}}, {"attrs", Json::object()}};
}

}  // namespace tessik::detail_pdf_overlay_vault_fixture_helper

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "pdf_overlay_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            namespace d = tessik::detail_pdf_overlay_vault_fixture_helper;
            const IndexRecord note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Garden plan 花园计划")));
            const QString field = QStringLiteral("field.png"), pond = QStringLiteral("pond.png");
            coro::waitFor(repo->attachments().saveAttachment(d::greyPicture(), note.id, field));
            // A picture's signature and header, its pixels cut off: it cannot be decoded.
            coro::waitFor(repo->attachments().saveAttachment(d::greyPicture().left(40), note.id, pond));
            const QString shed = QStringLiteral("shed.png");
            coro::waitFor(repo->attachments().saveAttachment(d::greyPicture(QSize(200, 200)), note.id, shed));
            QList<InkStroke> strokes;
            for (int i = 0; i < 3; ++i) {
                InkStroke s;
                s.id = 200 + i;
                s.color = 0xFFFF6F00;
                s.width = 4;
                for (int k = 0; k <= 16; ++k) s.points << InkPoint(360 + k * 12, 150 + i * 30 + (k % 2) * 8);
                strokes << s;
            }
            const QString ink = QStringLiteral("page_ink.bin");
            coro::waitFor(repo->attachments().saveAttachment(encodeStrokeBlob(strokes), note.id, ink));
            std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(note.id));
            if (!document) throw std::runtime_error("the new note has no document");
            Json root = Json::array();
            Json blocks = Json::object();
            auto add = [&](const QString& id, Json block) {
                root.push_back(id.toStdString());
                blocks[id.toStdString()] = std::move(block);
            };
            auto text = [&](const QString& id, const QString& type, const QString& body, Json attrs = Json::object()) {
                add(id, primary_note::textBlock(id, type, body, std::move(attrs)));
            };
            text(QStringLiteral("h1"), QStringLiteral("heading"), QStringLiteral("Beds 苗床"), Json{{"level", 1}});
            text(QStringLiteral("p1"), QStringLiteral("paragraph"), QStringLiteral("Short lines, 短句。"));
            text(QStringLiteral("p2"), QStringLiteral("paragraph"), QStringLiteral("Room for the ink."));
            text(QStringLiteral("p3"), QStringLiteral("paragraph"), QStringLiteral("And for the notes."));
            add(QStringLiteral("img1"), d::picture("img1", field, "the field 田地"));
            add(QStringLiteral("img2"), d::picture("img2", pond, "the pond 池塘"));
            // A picture attached as a file, captioned as the pictures are.
            text(QStringLiteral("a1"), QStringLiteral("asset"), shed,
                 Json{{"resource_id", json::toStd(shed)}, {"mime", "image/png"}, {"alt", "the shed 棚屋"}});
            add(QStringLiteral("tbl"), d::table());
            text(QStringLiteral("p4"), QStringLiteral("paragraph"), QStringLiteral("End of the plan 计划结束。"));
            (*document)["doc"]["root"] = root;
            (*document)["doc"]["blocks"] = blocks;
            (*document)["meta"]["decorations"] = Json::array({
                d::decoration("heart", "sticker", "sticker-heart", std::nullopt, "free", 520, 10, 1.2,
                              R"({"tint_color":"#E53935","pack_id":"builtin.stickers"})"),
                d::decoration("tape", "tape", "tape-purple", std::nullopt, "free", 250, 250, 1,
                              R"({"render":"tape","tape_color":"#7E57C2"})"),
                d::decoration("done", "stamp", "stamp-done", "p1", "after", 200, 4, 1.4,
                              R"({"render":"stamp","tint_color":"#2E7D32","stamp_shape":"rounded_rect"})"),
                d::decoration("memo", "sticky_note", "sticky-note-blue", std::nullopt, "free", 470, 300, 0.8,
                              R"({"bg_color":"#4FC3F7","text_color":"#212121","text":"Sow 播种"})"),
            });
            (*document)["meta"]["page_ink_blob_id"] = json::toStd(ink);
            // Shown on A4 pages, where the handwriting has its place.
            (*document)["meta"]["style_override"] = Json{{"page_size_mode", "fixed"}, {"page_paper_preset", "A4"}};
            coro::waitFor(repo->writePrimaryJson(note.id, *document));
        });
}
