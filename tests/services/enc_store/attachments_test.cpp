#include "services/enc_store/attachment_fixture.h"
#include "services/enc_store/vault_attachments.h"

#include <QtCore/QRegularExpression>

using namespace vault_test;

namespace {

const QString kNote = QStringLiteral("note-1");

}  // namespace

class AttachmentTest : public OpenVaultTest {};

TEST_F(AttachmentTest, SavingTheSameBytesAgainWritesNothingAndRefreshesTheEntry) {
    const SecureBytes dek = addNote(kNote);
    const QByteArray png("\x89PNG picture", 12);
    const QString path = save(kNote, QStringLiteral("a.png"), png);
    EXPECT_EQ(path, QDir(root).filePath(attRel(kNote, QStringLiteral("a.png"))));
    const QByteArray stored = read(attRel(kNote, QStringLiteral("a.png")));
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("a.png")), png);

    const ResourceEntryV1 first = *repo->attachments().resourceRegistry()->entry(QStringLiteral("a.png"));
    EXPECT_EQ(first.sha256, crypto_core::sha256Hex(png));
    EXPECT_EQ(first.byteSize, png.size());
    EXPECT_EQ(first.storageRelpath, attRel(kNote, QStringLiteral("a.png")));
    EXPECT_EQ(first.noteRefs, QStringList{kNote});

    clock->advanceMs(5000);
    EXPECT_EQ(save(kNote, QStringLiteral("a.png"), png), path);
    // A rewrite would carry a fresh nonce, so equal bytes mean no write.
    EXPECT_EQ(read(attRel(kNote, QStringLiteral("a.png"))), stored);
    const ResourceEntryV1 second = *repo->attachments().resourceRegistry()->entry(QStringLiteral("a.png"));
    EXPECT_EQ(second.lastSeenAt, first.lastSeenAt + 5000);
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_EQ(load(kNote, QStringLiteral("a.png")), png);
}

TEST_F(AttachmentTest, BytesAnotherAttachmentHoldsBecomeAnAliasWithinOneNoteOnly) {
    const SecureBytes dek1 = addNote(kNote);
    const SecureBytes dek2 = addNote(QStringLiteral("note-2"));
    const QByteArray bytes = QByteArray(3000, 'x');
    save(kNote, QStringLiteral("a.bin"), bytes);
    save(kNote, QStringLiteral("b.bin"), bytes);
    save(QStringLiteral("note-2"), QStringLiteral("c.bin"), bytes);

    EXPECT_EQ(openAtt(dek1, kNote, QStringLiteral("b.bin")), QByteArray(R"({"qv_alias_v1":1,"target":"a.bin"})"));
    EXPECT_EQ(load(kNote, QStringLiteral("b.bin")), bytes);
    const ResourceEntryV1 b = *repo->attachments().resourceRegistry()->entry(QStringLiteral("b.bin"));
    EXPECT_EQ(b.byteSize, bytes.size()) << "the entry describes the saved bytes, not the alias payload";
    EXPECT_EQ(b.sha256, crypto_core::sha256Hex(bytes));
    // Deduplication never crosses notes.
    EXPECT_EQ(openAtt(dek2, QStringLiteral("note-2"), QStringLiteral("c.bin")), bytes);

    const QStringList names = runSync(repo->attachments().listAttachmentNames(kNote));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{"a.bin", "b.bin"}));
}

TEST_F(AttachmentTest, AliasesKeepTheirBytesWhenTheirTargetIsSavedAgain) {
    const SecureBytes dek = addNote(kNote);
    const QByteArray empty("empty drawing");
    const QByteArray drawn("a drawing with strokes");
    save(kNote, QStringLiteral("ink1"), empty);
    save(kNote, QStringLiteral("ink2"), empty);  // alias of ink1
    save(kNote, QStringLiteral("ink3"), empty);  // alias of ink1
    ASSERT_EQ(openAtt(dek, kNote, QStringLiteral("ink2")), alias(QStringLiteral("ink1")));

    save(kNote, QStringLiteral("ink1"), drawn);
    EXPECT_EQ(load(kNote, QStringLiteral("ink1")), drawn);
    EXPECT_EQ(load(kNote, QStringLiteral("ink2")), empty);
    EXPECT_EQ(load(kNote, QStringLiteral("ink3")), empty);
    // One of them took the bytes and the other names it: still one copy.
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("ink2")), empty);
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("ink3")), alias(QStringLiteral("ink2")));

    // Emptying the drawing again finds the kept copy.
    save(kNote, QStringLiteral("ink1"), empty);
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("ink1")), alias(QStringLiteral("ink2")));
    for (const char* n : {"ink1", "ink2", "ink3"}) EXPECT_EQ(load(kNote, QString::fromLatin1(n)), empty) << n;
}

TEST_F(AttachmentTest, AnAliasOfAnAliasIsPointedOnWhenTheMiddleOneChanges) {
    const SecureBytes dek = addNote(kNote);
    putAtt(dek, kNote, QStringLiteral("z"), "original");
    putAtt(dek, kNote, QStringLiteral("a"), alias(QStringLiteral("z")));
    putAtt(dek, kNote, QStringLiteral("b"), alias(QStringLiteral("a")));

    save(kNote, QStringLiteral("a"), "changed");
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("b")), alias(QStringLiteral("z")));
    EXPECT_EQ(load(kNote, QStringLiteral("b")), QByteArray("original"));
    EXPECT_EQ(load(kNote, QStringLiteral("a")), QByteArray("changed"));
}

TEST_F(AttachmentTest, StaleRegistryEntriesNeverStandInForAWrite) {
    const SecureBytes dek = addNote(kNote);
    const QByteArray mine("bytes saved here");
    const QByteArray synced("bytes another device wrote");
    save(kNote, QStringLiteral("a.png"), mine);
    // Sync replaces the file; the registry still describes the old bytes.
    putAtt(dek, kNote, QStringLiteral("a.png"), synced);

    save(kNote, QStringLiteral("a.png"), mine);
    EXPECT_EQ(load(kNote, QStringLiteral("a.png")), mine) << "the skip hint was stale and must not skip the write";

    putAtt(dek, kNote, QStringLiteral("a.png"), synced);
    save(kNote, QStringLiteral("b.png"), mine);
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("b.png")), mine) << "the reuse hint was stale: no alias to a.png";
    EXPECT_EQ(load(kNote, QStringLiteral("b.png")), mine);
    EXPECT_EQ(load(kNote, QStringLiteral("a.png")), synced);
}

TEST_F(AttachmentTest, AliasChainsAreFollowedFourStepsAndLoopsAreRefused) {
    const SecureBytes dek = addNote(kNote);
    putAtt(dek, kNote, QStringLiteral("real"), "payload");
    // c1 -> c2 -> c3 -> c4 -> real, and c0 in front of them.
    putAtt(dek, kNote, QStringLiteral("c4"), alias(QStringLiteral("real")));
    putAtt(dek, kNote, QStringLiteral("c3"), alias(QStringLiteral("c4")));
    putAtt(dek, kNote, QStringLiteral("c2"), alias(QStringLiteral("c3")));
    putAtt(dek, kNote, QStringLiteral("c1"), alias(QStringLiteral("c2")));
    putAtt(dek, kNote, QStringLiteral("c0"), alias(QStringLiteral("c1")));
    putAtt(dek, kNote, QStringLiteral("self"), alias(QStringLiteral("self")));
    putAtt(dek, kNote, QStringLiteral("x"), alias(QStringLiteral("y")));
    putAtt(dek, kNote, QStringLiteral("y"), alias(QStringLiteral("x")));
    putAtt(dek, kNote, QStringLiteral("dangling"), alias(QStringLiteral("gone")));
    // Not an alias: the marker must be the number 1 and the target not blank.
    putAtt(dek, kNote, QStringLiteral("json1"), R"({"qv_alias_v1":2,"target":"real"})");
    putAtt(dek, kNote, QStringLiteral("json2"), R"({"qv_alias_v1":1,"target":"  "})");

    EXPECT_EQ(load(kNote, QStringLiteral("c1")), QByteArray("payload"));
    EXPECT_EQ(load(kNote, QStringLiteral("json1")), QByteArray(R"({"qv_alias_v1":2,"target":"real"})"));
    EXPECT_EQ(load(kNote, QStringLiteral("json2")), QByteArray(R"({"qv_alias_v1":1,"target":"  "})"));

    struct Case {
        const char* name;
        const char* en;
        const char* zh;
    };
    const Case cases[] = {
        {"c0", "Attachment alias chain too deep: c4 -> real", "附件 alias 链过深: c4 -> real"},
        {"self", "Attachment alias loop: self -> self", "附件 alias 环: self -> self"},
        {"x", "Attachment alias loop: y -> x", "附件 alias 环: y -> x"},
        {"dangling", "Attachment not found: gone", "附件不存在: gone"},
        {"nothing", "Attachment not found: nothing", "附件不存在: nothing"},
    };
    for (const Case& c : cases) {
        const AppError e = expectAppError([&] { load(kNote, QString::fromLatin1(c.name)); });
        EXPECT_EQ(e.en(), QString::fromUtf8(c.en)) << c.name;
        EXPECT_EQ(e.zh(), QString::fromUtf8(c.zh)) << c.name;
    }
}

TEST_F(AttachmentTest, ANotePasswordGuardsReadsButNotSaves) {
    const SecureBytes dek = addNote(kNote, QStringLiteral("secret"));
    save(kNote, QStringLiteral("doc.pdf"), "pdf bytes");
    EXPECT_EQ(openAtt(dek, kNote, QStringLiteral("doc.pdf")), QByteArray("pdf bytes"));
    EXPECT_EQ(load(kNote, QStringLiteral("doc.pdf"), QStringLiteral("secret")), QByteArray("pdf bytes"));

    const AppError none = expectAppError([&] { load(kNote, QStringLiteral("doc.pdf")); });
    EXPECT_EQ(none.en(), QStringLiteral("Note password required"));
    EXPECT_EQ(none.zh(), QStringLiteral("需要笔记密码"));
    const AppError wrong = expectAppError([&] { load(kNote, QStringLiteral("doc.pdf"), QStringLiteral("guess")); });
    EXPECT_EQ(wrong.en(), QStringLiteral("NP_BAD_PASSWORD"));
    EXPECT_EQ(wrong.code(), QStringLiteral("NP_BAD_PASSWORD"));

    runSync(repo->updateIndexMeta(kNote, [](IndexRecord& r) { r.wraps["np"].erase("iter"); }));
    const AppError params = expectAppError([&] { load(kNote, QStringLiteral("doc.pdf"), QStringLiteral("secret")); });
    EXPECT_EQ(params.en(), QStringLiteral("Note password parameters missing (salt/iter)"));
    EXPECT_EQ(params.zh(), QStringLiteral("笔记密码参数缺失（salt/iter）"));
}

TEST_F(AttachmentTest, LockedVaultsAndRecordsWithoutAMasterWrapAreRefused) {
    auto locked = EncryptedRepo::create(prompt.fn(), {}, options());
    const AppError w = expectAppError([&] { runSync(locked->attachments().saveAttachment("x", kNote, QStringLiteral("a"))); });
    EXPECT_EQ(w.en(), QStringLiteral("Vault not unlocked: write prohibited"));
    EXPECT_EQ(w.zh(), QStringLiteral("仓库未解锁：禁止写入操作"));
    const AppError r = expectAppError([&] { runSync(locked->attachments().readAttachment(kNote, QStringLiteral("a"))); });
    EXPECT_EQ(r.en(), QStringLiteral("Vault not unlocked: read prohibited"));
    EXPECT_EQ(r.zh(), QStringLiteral("仓库未解锁：禁止读取操作"));

    repo->insertIndexRecord(record(QStringLiteral("bare")));
    for (bool saving : {true, false}) {
        const AppError e = expectAppError([&] {
            if (saving) {
                save(QStringLiteral("bare"), QStringLiteral("a"), "x");
            } else {
                load(QStringLiteral("bare"), QStringLiteral("a"));
            }
        });
        EXPECT_EQ(e.en(), QStringLiteral("Record missing MK wrap, cannot save"));
        EXPECT_EQ(e.zh(), QStringLiteral("记录缺少 MK 包裹，无法保存"));
    }
    EXPECT_FALSE(exists(QStringLiteral("notes/attachments/bare")));
}

TEST_F(AttachmentTest, NamesThatWouldLeaveTheNoteFolderAreRefused) {
    const SecureBytes dek = addNote(kNote);
    const auto before = folderState();
    for (const char* bad : {"", "..", ".", "x/..", "x/", "a\\b", "..\\mk.json", "tab\tname"}) {
        const QString name = QString::fromLatin1(bad);
        const AppError e = expectAppError([&] { save(kNote, name, "x"); });
        EXPECT_EQ(e.code(), enc_errors::kUnsafeName) << bad;
        const AppError r = expectAppError([&] { load(kNote, name); });
        EXPECT_EQ(r.code(), enc_errors::kUnsafeName) << bad;
    }
    for (const char* badNote : {"..", "../notes", "", "a/b"}) {
        const AppError e = expectAppError([&] { repo->attachments().attachmentPath(QString::fromLatin1(badNote), QStringLiteral("a")); });
        EXPECT_EQ(e.code(), enc_errors::kUnsafeName) << badNote;
    }
    EXPECT_EQ(folderState(), before);

    // Only the last path component names the file, inside the note's folder.
    const QString path = save(kNote, QStringLiteral("../../mk.json"), "not the vault's mk.json");
    EXPECT_EQ(path, QDir(root).filePath(attRel(kNote, QStringLiteral("mk.json"))));
    EXPECT_EQ(json::parse(read(QStringLiteral("mk.json"))).value()["iter"], kTestIterations);

    // Alias targets read from a file are names like any other.
    putAtt(dek, kNote, QStringLiteral("sneaky"), alias(QStringLiteral("..")));
    EXPECT_EQ(expectAppError([&] { load(kNote, QStringLiteral("sneaky")); }).code(), enc_errors::kUnsafeName);
}

TEST_F(AttachmentTest, ListingShowsEncryptedFilesOnly) {
    const SecureBytes dek = addNote(kNote);
    EXPECT_TRUE(runSync(repo->attachments().listAttachmentNames(kNote)).isEmpty());
    save(kNote, QStringLiteral("one.png"), "1");
    write(QStringLiteral("notes/attachments/") + kNote + QStringLiteral("/stray.png"), "plain");
    write(QStringLiteral("notes/attachments/") + kNote + QStringLiteral("/two.png.enc"), "sealed?");
    QStringList names = runSync(repo->attachments().listAttachmentNames(kNote));
    names.sort();
    EXPECT_EQ(names, (QStringList{"one.png", "two.png"}));
}

TEST_F(AttachmentTest, SavesOfOneNoteDoNotInterleave) {
    const SecureBytes dek = addNote(kNote);
    const QByteArray old("old bytes");
    save(kNote, QStringLiteral("a"), old);
    save(kNote, QStringLiteral("b"), old);  // alias of a

    // a changes while c is saved with a's old bytes: c must not end up
    // naming a after a changed.
    auto both = [&]() -> QCoro::Task<void> {
        auto first = repo->attachments().saveAttachment("new bytes", kNote, QStringLiteral("a"));
        auto second = repo->attachments().saveAttachment(old, kNote, QStringLiteral("c"));
        co_await std::move(first);
        co_await std::move(second);
    };
    runSync(both());
    EXPECT_EQ(load(kNote, QStringLiteral("a")), QByteArray("new bytes"));
    EXPECT_EQ(load(kNote, QStringLiteral("b")), old);
    EXPECT_EQ(load(kNote, QStringLiteral("c")), old);
}
