#include "core/vault/example_vault_builder.h"

#include "core/backup/zip_archive.h"
#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/mk_file.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

namespace example_vault {

namespace {

struct ExampleNote {
    const char* title;
    const char* kind;
    QStringList tags;
    QStringList paragraphs;
};

QList<ExampleNote> exampleNotes() {
    return {
        {"Welcome · 欢迎",
         "note",
         {QStringLiteral("examples")},
         {QStringLiteral("This is the example library. Everything in it is encrypted, like in any vault, but its "
                         "password is public: keep your own notes in a vault of your own."),
          QStringLiteral("这是示例库。其中的内容和其他笔记库一样经过加密，但它的密码是公开的：请把自己的笔记放在自己的笔记库中。")}},
        {"Tags form a graph · 标签构成图",
         "reference",
         {QStringLiteral("examples"), QStringLiteral("tags")},
         {QStringLiteral("A tag may have several parents, so one note can be found from every side it belongs to."),
          QStringLiteral("一个标签可以有多个父标签，因此一条笔记可以从它所属的每个方向被找到。")}},
        {"A small plan · 一个小计划",
         "task",
         {QStringLiteral("examples")},
         {QStringLiteral("Try a note password on a note of your own, then move a note to another vault."),
          QStringLiteral("给自己的笔记设置独立密码，再把一条笔记移动到另一个笔记库。")}},
    };
}

}  // namespace

QByteArray buildBundleZip(const QString& password, int iterations) {
    const MkKdfParams params = MkKdfParams::newDefault(iterations);
    const SecureBytes mk = crypto_core::deriveMkBlocking(password, params);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    QList<zip_archive::MemoryEntry> entries;
    MkFile mkFile;
    mkFile.params = params;
    entries << zip_archive::MemoryEntry{QStringLiteral("mk.json"), mkFile.toBytes()};

    std::vector<IndexRecord> records;
    qint64 created = now;
    for (const ExampleNote& n : exampleNotes()) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const SecureBytes dek = crypto_core::randKey();
        Json wraps = Json::object();
        wraps["mk"] = crypto_core::wrapDek(mk, dek).toJson();

        primary_note::FirstDocument first;
        first.noteId = id;
        first.title = QString::fromUtf8(n.title);
        first.kind = QString::fromLatin1(n.kind);
        first.createdMs = created;
        first.tags = n.tags;
        for (const QString& text : n.paragraphs) {
            const QString blockId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            first.root.push_back(json::toStd(blockId));
            first.blocks[json::toStd(blockId)] = primary_note::textBlock(blockId, QStringLiteral("paragraph"), text);
        }
        const QByteArray sealed =
            crypto_core::encryptTextWithDek(dek, json::dumpString(primary_note::firstDocument(first)));
        entries << zip_archive::MemoryEntry{QStringLiteral("notes/") + id + QStringLiteral(".json.enc"), sealed};
        records.push_back(IndexRecord::make(id, first.kind, first.title, n.tags, false, false, false, created, created,
                                            wraps));
        --created;  // newest first, as the index lists them
    }
    QByteArray plainIndex = index_codec::encodeDocument(records);
    entries << zip_archive::MemoryEntry{QStringLiteral("index.json.enc"), crypto_core::encryptBytesWithDek(mk, plainIndex)};
    return zip_archive::writeToMemory(entries);
}

}  // namespace example_vault
