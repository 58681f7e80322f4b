#pragma once
// 10,000 notes in a fresh vault, each carrying the tags "a" and "other" in
// its index record and stored document, listed as the library lists them,
// with a tag store whose hooks are the library's.
#include "core/library/library_entries.h"
#include "core/library/library_tag_hooks.h"
#include "core/tags/tag_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

namespace tag_notes_vault {

constexpr int kNotes = 10000;

Json noteDocument(const QString& id, const QStringList& tagIds) {
    Json assignments = Json::array();
    for (const QString& t : tagIds) {
        assignments.push_back(Json{{"tag_id", t.toStdString()}, {"kind", "static"}, {"source", "user"},
                                   {"visibility", "public"}, {"confirmed", true}, {"created_at", 1}});
    }
    return Json{{"format", "qvnote.primary"},
                {"schema_version", 2},
                {"note_id", id.toStdString()},
                {"meta", Json{{"title", "n"}, {"created_at", 1}, {"updated_at", 1}}},
                {"doc", Json{{"root", Json::array({"b1"})}, {"blocks", Json{{"b1", Json{{"id", "b1"}, {"text", "body"}}}}}}},
                {"tags", Json{{"assignments", assignments}, {"policy", Json::object()}}}};
}

struct Vault {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("vault"));
    std::shared_ptr<EncryptedRepo> repo;
    library::EntryList entries;
    QStringList ids;
    TagServiceV2 store;
    library::LibraryTagHooks hooks;
    Vault() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        coro::waitFor(repo->init(root));
        for (int i = 0; i < kNotes; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            const QStringList tags{QStringLiteral("a"), QStringLiteral("other")};
            repo->insertIndexRecord(IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("Note %1").arg(i), tags,
                                                      false, false, false, 1700000000000 + i, 1700000001000 + i, wraps));
            coro::waitFor(repo->writePrimaryJson(id, noteDocument(id, tags)));
            ids << id;
        }
        coro::waitFor(repo->saveIndexPublic());
        entries = library::entriesFromRecords(coro::waitFor(repo->list()), root);
        coro::waitFor(store.loadForVault(root));
        store.graph().addTag(TagNode(QStringLiteral("a"), QStringLiteral("a")));
        store.graph().addTag(TagNode(QStringLiteral("other"), QStringLiteral("other")));
        coro::waitFor(store.saveStyles());
        hooks.notes = [this] { return entries; };
        hooks.repo = [this] { return repo; };
        hooks.install(store);
    }
};

}  // namespace tag_notes_vault
