// Fills a vault the application made, with the application's own store, in
// a process of its own: the note Photo with the picture "sunrise.png" it
// shows and a file "leftover.png" no note names (an hour old), the note Torn
// whose file was cut short, and a stale sync tag. The password comes on
// standard input.
//
//   repair_vault_fixture_helper <folder>   stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdio>

namespace {

QByteArray sunrise() {
    QImage image(240, 140, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x4c, 0x7e));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xff, 0xb3, 0x47));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(120, 120), 50, 50);
    p.fillRect(0, 110, 240, 30, QColor(0x1d, 0x6f, 0x8a));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "repair_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            const QString folder = args[1];

            // Torn first: Photo, the newest, is the note the library opens.
            const IndexRecord torn = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Torn")));
            write(QDir(folder).filePath(QStringLiteral("notes/") + torn.id + QStringLiteral(".json.enc")), "cut sho");
            const IndexRecord photo = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Photo")));
            coro::waitFor(repo->attachments().saveAttachment(sunrise(), photo.id, QStringLiteral("sunrise.png")));
            coro::waitFor(repo->attachments().saveAttachment(QByteArray(1000, 'x'), photo.id, QStringLiteral("leftover.png")));
            std::optional<Json> document = coro::waitFor(repo->readPrimaryJson(photo.id));
            if (!document) throw std::runtime_error("the new note has no document");
            Json image = Json::object();
            image["id"] = "img1";
            image["type"] = "image";
            image["content"] = Json{{"resource_id", "sunrise.png"}, {"url", "att://sunrise.png"}, {"alt", "sunrise"}};
            image["attrs"] = Json::object();
            Json& doc = (*document)["doc"];
            doc["root"] = Json::array({"p1", "img1"});
            doc["blocks"] = Json::object();
            doc["blocks"]["p1"] = primary_note::textBlock(QStringLiteral("p1"), QStringLiteral("paragraph"),
                                                          QStringLiteral("A sunrise over the bay"));
            doc["blocks"]["img1"] = image;
            coro::waitFor(repo->writePrimaryJson(photo.id, *document));


            QFile leftover(repo->attachments().attachmentPath(photo.id, QStringLiteral("leftover.png")));
            if (!leftover.open(QIODevice::ReadWrite) ||
                !leftover.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime)) {
                throw std::runtime_error("cannot age the leftover file");
            }
            QFile picture(repo->attachments().attachmentPath(photo.id, QStringLiteral("sunrise.png")));
            if (!picture.open(QIODevice::ReadWrite) ||
                !picture.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime)) {
                throw std::runtime_error("cannot age the picture");
            }
            QDir().mkpath(QDir(folder).filePath(QStringLiteral(".sync")));
            write(QDir(folder).filePath(QStringLiteral(".sync/index.etag")), "\"stale\"");
        });
}
