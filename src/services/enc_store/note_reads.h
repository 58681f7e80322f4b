#pragma once
// Note files read and opened on the repository's workers many at a time.
// Reads asked for while the owning thread runs go out together, a slice of
// them per worker job, and each slice comes back in one event that resumes
// its readers: a note costs no thread hop and no future of its own, which
// was most of what reading a vault's notes cost.
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/vault_layout.h"
#include "utils/json.h"
#include "utils/json_view.h"
#include "utils/shared_json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QObject;
class QThread;

namespace crypto_core {
class SealOpener;
}

class NoteReadBatcher {
public:
    // What the reads asked for under one vault key share: the folders a
    // note is looked for in and the key itself, made once while they are
    // the same rather than copied for every note (the key goes, wiped, with
    // the last read that holds it).
    struct Place {
        VaultLayout layout;
        SecureBytes mk;
    };
    struct Request {
        QString id;
        bool trashed = false;  // looked for in the trash first
        std::shared_ptr<const Place> place;
        // The record's wraps, shared rather than copied: the worker reads
        // "mk" and the owning thread lets go of them with the slot.
        SharedJson wraps;
        // When set, sees the document on the worker instead of it coming
        // back: the tree is freed on the thread that built it.
        std::function<void(const Json& document)> keep;
        // When set, sees a view of the document instead, with no tree built;
        // `keep` then sees the documents a view does not read.
        std::function<void(JsonView document)> see;
    };
    struct Outcome {
        std::optional<Json> document;  // none when neither file exists, or kept
        bool kept = false;             // `keep` saw the document
        std::exception_ptr failure;
    };
    // What the notes of one job open into on their worker: each plain text
    // is opened into the same memory, wiped after every note, and each tree
    // a `keep` sees is read into the one before it (most of a note's nodes
    // then reuse the last one's memory), freed with the job.
    struct Scratch {
        QByteArray plain;
        crypto_core::SealOpener* opener = nullptr;
        Json tree;
        ~Scratch() { json::releaseTree(tree); }
    };
    // Runs on a worker for one slice: fills each request's outcome, a
    // note's failure its own (`outcomes[i]` for `requests[i]`).
    using Open = void (*)(std::span<const Request* const> requests, std::span<Outcome* const> outcomes);
    // A read in flight, and what the batcher keeps (in note_reads.cpp).
    struct Slot;
    struct State;

    // Awaits one read: keep it as a named local and co_await std::move(it).
    class Reading {
    public:
        Reading(Reading&& other) noexcept = default;
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        Reading& operator=(Reading&&) = delete;
        ~Reading();
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter) noexcept;
        Outcome await_resume();

    private:
        friend class NoteReadBatcher;
        explicit Reading(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        std::shared_ptr<Slot> slot_;
    };

    explicit NoteReadBatcher(Open open);
    ~NoteReadBatcher();
    NoteReadBatcher(const NoteReadBatcher&) = delete;
    NoteReadBatcher& operator=(const NoteReadBatcher&) = delete;

    // Reads are taken only on the thread that asked first (the repository's).
    bool servesThisThread() const;
    Reading read(Request request);

    // Reads one slice holds: enough to keep a hop's cost small against the
    // files, few enough that the workers share a batch of a few dozen.
    static constexpr int kSlice = 16;
    // Slices out at once: enough to keep every worker busy; the rest wait,
    // so that a read of thousands of notes holds a few hundred documents at a
    // time, not all of them. A slice whose answers hold documents is out
    // until the owning thread takes them; one whose reads keep or view only
    // until its worker is done, which then starts the next itself. More workers gained nothing where the
    // application's allocator shares its two arenas among them all.
    static constexpr int kRunningSlices = 8;

private:
    void flush();
    std::shared_ptr<State> state_;
};
