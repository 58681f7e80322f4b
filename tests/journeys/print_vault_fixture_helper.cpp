// Adds the note "Seed plan 播种计划" to a vault the application made, with the
// application's own store: a heading, paragraphs, a table of 40 rows, a
// picture and page ink (three strokes hung on the first paragraph). The
// password comes on standard input.
//
//   print_vault_fixture_helper <folder>   stdin: the vault password
#include "models/ink/ink_entity_codec.h"
#include "models/ink/page_ink_anchor.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <stdexcept>

namespace tessik::detail_print_vault_fixture_helper {

QByteArray field() {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(0x6a, 0xa8, 0x4f));
    QPainter p(&image);
    p.fillRect(0, 0, 320, 70, QColor(0x9c, 0xd3, 0xf0));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

Json table() {
    Json cells = Json::array();
    for (int row = 0; row <= 40; ++row) {
        Json line = Json::array();
        line.push_back(Json{{"text", row == 0 ? std::string("Crop") : "crop" + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Bed") : "bed" + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Week") : "week" + std::to_string(row)}});
        cells.push_back(line);
    }
    return Json{{"id", "tbl"}, {"type", "table"}, {"content", Json{{"rows", 41}, {"cols", 3}, {"cells", cells}}}, {"attrs", Json::object()}};
}

}  // namespace tessik::detail_print_vault_fixture_helper

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "print_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            namespace d = tessik::detail_print_vault_fixture_helper;
            const IndexRecord note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Seed plan 播种计划")));
            const QString picture = QStringLiteral("field.png");
            coro::waitFor(repo->attachments().saveAttachment(d::field(), note.id, picture));
            QList<InkStroke> strokes;
            for (int i = 0; i < 3; ++i) {
                InkStroke s;
                s.id = 100 + i;
                s.color = 0xFFD0302A;
                s.width = 4;
                for (int k = 0; k <= 20; ++k) s.points << InkPoint(40 + k * 12, 20 + i * 18 + (k % 2) * 6);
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
            add(QStringLiteral("h1"), primary_note::textBlock(QStringLiteral("h1"), QStringLiteral("heading"),
                                                             QStringLiteral("Spring beds 春季苗床"), Json{{"level", 1}}));
            add(QStringLiteral("p1"), primary_note::textBlock(QStringLiteral("p1"), QStringLiteral("paragraph"),
                                                             QStringLiteral("What goes where this spring, 今年春天种什么。")));
            Json image = Json::object();
            image["id"] = "img1";
            image["type"] = "image";
            image["content"] = Json{{"resource_id", json::toStd(picture)}, {"url", "att://" + json::toStd(picture)}, {"alt", "the field"}};
            image["attrs"] = Json::object();
            add(QStringLiteral("img1"), image);
            add(QStringLiteral("tbl"), d::table());
            add(QStringLiteral("p2"), primary_note::textBlock(QStringLiteral("p2"), QStringLiteral("paragraph"),
                                                             QStringLiteral("Water twice a week until the shoots show.")));
            (*document)["doc"]["root"] = root;
            (*document)["doc"]["blocks"] = blocks;
            (*document)["meta"]["page_ink_blob_id"] = json::toStd(ink);
            PageInkAnchors anchors;
            for (const InkStroke& s : strokes) anchors.insert(s.id, PageInkAnchor{QStringLiteral("p1"), 10.0 + (s.id - 100) * 18});
            (*document)["meta"]["page_ink_anchors"] = encodePageInkAnchors(anchors);
            coro::waitFor(repo->writePrimaryJson(note.id, *document));
        });
}
