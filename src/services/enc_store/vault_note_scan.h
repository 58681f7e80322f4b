#pragma once
// Reads for code that goes over many notes and keeps a part of each (the
// library's entries, the repair's checks, the derived index, the attachment
// cleanup): a document seen on the worker that opened it, as a tree or as a
// view of its text, many notes in one job, and readers for worker threads.
// Reached with EncryptedRepo::scan(); each operation keeps the repository
// alive until it ends, so the handle itself may go at once.
#include "services/enc_store/encrypted_repo.h"
#include "utils/json.h"
#include "utils/json_view.h"
#include "utils/shared_json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class VaultNoteScan {
public:
    explicit VaultNoteScan(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // readPrimaryJson, without a note password, for a caller that keeps only
    // part of the document: `keep` sees it on the worker that opened it, so
    // the caller's thread never frees the tree (most of a read of thousands
    // of notes when it did). `keep` must be safe on any thread and may throw;
    // what it throws is what the read throws. False when the note has no
    // primary file (`keep` not called).
    QCoro::Task<bool> readPrimaryInto(QString noteId, std::function<void(const Json& document)> keep);
    // readPrimaryInto keeping what `project` returns; nullopt when the note
    // has no primary file.
    template <class Project>
    QCoro::Task<std::optional<std::invoke_result_t<Project&, const Json&>>> readPrimaryAs(QString noteId, Project project) {
        return readAs(repo_, std::move(noteId), std::move(project));
    }
    // readPrimaryInto for a caller that can read the document without a
    // tree: `see` looks at a view of it on the worker, and `keep` sees the
    // tree of a document no view reads as its tree would (and every read off
    // the batched path). One of them runs for each document found.
    QCoro::Task<bool> readPrimaryViewing(QString noteId, std::function<void(JsonView document)> see,
                                         std::function<void(const Json& document)> keep);
    // readPrimaryViewing keeping what `project` returns, which takes a
    // JsonView and a Json alike.
    template <class Project>
    QCoro::Task<std::optional<std::invoke_result_t<Project&, const Json&>>> readPrimaryViewAs(QString noteId,
                                                                                             Project project) {
        return viewAs(repo_, std::move(noteId), std::move(project));
    }
    // What a read of many notes fills in, shared with the worker that reads
    // them. `see` and `keep` are called there with the note's place in the
    // list asked for, as readPrimaryViewing calls its own.
    struct ManyReading {
        std::function<void(std::size_t index, JsonView document)> see;
        std::function<void(std::size_t index, const Json& document)> keep;
        // What the views shown to `see` have been checked for (JsonView::read):
        // with KeyCheck::byReader, `see` checks each object it reads and
        // throws JsonView::RepeatedKey to have the note read as a tree.
        JsonView::KeyCheck keys = JsonView::KeyCheck::whole;
        std::vector<char> found;  // the note has a primary file
        std::vector<std::exception_ptr> failures;
    };
    // readPrimaryViewing for many notes at once. Those read through the
    // vault's key go to a worker as one job and come back together, so the
    // asking thread pays nothing per note; the others are read one by one.
    // `listed`, when given, holds what a listing saw of each record (in the
    // order of `ids`), taken instead of its record while the index is as
    // listed then.
    QCoro::Task<void> readPrimaryViewingMany(QList<QString> ids, std::shared_ptr<ManyReading> reading,
                                             std::vector<std::optional<SharedJson>> listed = {}, quint64 listedAt = 0);
    // One note's answer in a read of many.
    template <class Kept>
    struct NoteRead {
        std::optional<Kept> kept;    // none when the note has no primary file
        std::exception_ptr failure;  // what its own read would have thrown
    };
    // readPrimaryViewAs for each of `ids`, answered in their order; a note
    // that fails is that note's failure only. A `Project` with a static
    // member kKeyCheck of JsonView::KeyCheck::byReader is shown views read
    // so (ManyReading::keys) by the batched reads.
    template <class Project>
    QCoro::Task<std::vector<NoteRead<std::invoke_result_t<Project&, const Json&>>>> readPrimaryViewsAs(QList<QString> ids,
                                                                                                     Project project) {
        return viewsAs(repo_, std::move(ids), std::move(project), {}, 0);
    }
    // readPrimaryViewsAs for notes of one listBriefly, answered in their
    // order; they are read before the task first waits. Each note's wraps
    // are taken (it is left without them): a copy of each was counted up
    // here and down again by its caller while the read's worker had the
    // same memory in its cache.
    template <class Project>
    QCoro::Task<std::vector<NoteRead<std::invoke_result_t<Project&, const Json&>>>> readListedViewsAs(
        const std::vector<EncryptedRepo::ListedNote*>& notes, Project project) {
        QList<QString> ids;
        ids.reserve(qsizetype(notes.size()));
        std::vector<std::optional<SharedJson>> listed;
        listed.reserve(notes.size());
        const quint64 listedAt = notes.empty() ? 0 : notes.front()->listedAt;
        bool oneListing = true;
        for (EncryptedRepo::ListedNote* note : notes) {
            ids << note->id;
            listed.push_back(std::move(note->vaultWraps));
            note->vaultWraps.reset();
            oneListing = oneListing && note->listedAt == listedAt;
        }
        // Notes of several listings are each looked up.
        if (!oneListing) listed.clear();
        return viewsAs(repo_, std::move(ids), std::move(project), std::move(listed), listedAt);
    }

    // readPrimaryJson without a note password, for worker threads, many at
    // once: made on the UI thread from the records listed now. None for a
    // note protected by its own password (never opened through the vault's
    // key), one the index does not list or one without a primary file;
    // throws on a file that does not open. Reads nothing once the vault is
    // locked.
    std::function<std::optional<Json>(const QString& noteId)> primaryReaderForWorkers() const;
    // The same read stopped at the decrypted text, unparsed and unchecked:
    // a rebuild reads its entries from the text without building the tree.
    std::function<std::optional<QByteArray>(const QString& noteId)> primaryTextReaderForWorkers() const;
    // For worker threads: whether any file of the note (its primary document
    // or its legacy text, in the notes folder or the trash) is on disk; true
    // for an id that is no file name.
    std::function<bool(const QString& noteId)> noteFileProbeForWorkers() const;

private:
    // The coroutines hold the repository, never the handle.
    static QCoro::Task<bool> into(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                  std::function<void(const Json&)> keep);
    static QCoro::Task<bool> viewing(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                     std::function<void(JsonView)> see, std::function<void(const Json&)> keep);
    static QCoro::Task<void> many(std::shared_ptr<EncryptedRepo> repo, QList<QString> ids,
                                  std::shared_ptr<ManyReading> reading, std::vector<std::optional<SharedJson>> listed,
                                  quint64 listedAt);

    template <class Project>
    static QCoro::Task<std::optional<std::invoke_result_t<Project&, const Json&>>> readAs(
        std::shared_ptr<EncryptedRepo> repo, QString noteId, Project project) {
        using Kept = std::invoke_result_t<Project&, const Json&>;
        auto kept = std::make_shared<std::optional<Kept>>();
        auto reading = into(std::move(repo), std::move(noteId), [kept, project = std::move(project)](const Json& document) mutable {
            kept->emplace(project(document));
        });
        if (!co_await std::move(reading)) co_return std::nullopt;
        co_return std::move(*kept);
    }

    template <class Project>
    static QCoro::Task<std::optional<std::invoke_result_t<Project&, const Json&>>> viewAs(
        std::shared_ptr<EncryptedRepo> repo, QString noteId, Project project) {
        using Kept = std::invoke_result_t<Project&, const Json&>;
        // One holder for both: a single pointer keeps each function's
        // target inline, with no allocation of its own.
        struct Shared {
            Project project;
            std::optional<Kept> kept;
        };
        auto shared = std::make_shared<Shared>(Shared{std::move(project), std::nullopt});
        auto reading = viewing(
            std::move(repo), std::move(noteId), [shared](JsonView document) { shared->kept.emplace(shared->project(document)); },
            [shared](const Json& document) { shared->kept.emplace(shared->project(document)); });
        if (!co_await std::move(reading)) co_return std::nullopt;
        co_return std::move(shared->kept);
    }

    template <class Project>
    static QCoro::Task<std::vector<NoteRead<std::invoke_result_t<Project&, const Json&>>>> viewsAs(
        std::shared_ptr<EncryptedRepo> repo, QList<QString> ids, Project project,
        std::vector<std::optional<SharedJson>> listed, quint64 listedAt) {
        using Kept = std::invoke_result_t<Project&, const Json&>;
        struct Shared {
            Project project;
            std::vector<std::optional<Kept>> kept;
        };
        auto shared = std::make_shared<Shared>(Shared{std::move(project), std::vector<std::optional<Kept>>(ids.size())});
        auto reading = std::make_shared<ManyReading>();
        reading->see = [shared](std::size_t i, JsonView document) { shared->kept[i].emplace(shared->project(document)); };
        reading->keep = [shared](std::size_t i, const Json& document) { shared->kept[i].emplace(shared->project(document)); };
        if constexpr (requires { Project::kKeyCheck; }) reading->keys = Project::kKeyCheck;
        auto all = many(std::move(repo), std::move(ids), reading, std::move(listed), listedAt);
        co_await std::move(all);
        std::vector<NoteRead<Kept>> out(reading->found.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (reading->failures[i]) {
                out[i].failure = std::move(reading->failures[i]);
            } else if (reading->found[i]) {
                out[i].kept = std::move(shared->kept[i]);
            }
        }
        co_return out;
    }

    std::shared_ptr<EncryptedRepo> repo_;
};
