#pragma once
// The store of drawings: each an ink entity blob kept as an encrypted
// attachment of its note, named by its blob id ("res_ink_" + a UUID v4).
// Surfaces hand it every change; it coalesces the changes of a user drawing
// into few writes (800 ms debounce; at once from the second change on when
// the drawing has waited 5 s or holds 50 strokes), answers reads from the
// newest unsaved state first, and offers the barriers awaited before a
// drawing closes, a sync round runs, a vault changes or the app quits.
//
// Threading: the UI thread; no locks.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

struct InkLoadResultLoaded {
    QList<InkStroke> strokes;      // the blob's strokes, in blob order
    InkEntityList extraEntities;   // every other entity, in blob order
};
// The note has a note password that is not unlocked in this run.
struct InkLoadResultLocked {};
struct InkLoadResultError {
    std::exception_ptr error;
    // The error's text (the repository's or the decoder's message).
    QString message() const;
};
using InkLoadResult = std::variant<InkLoadResultLoaded, InkLoadResultLocked, InkLoadResultError>;

class InkStrokeStore {
public:
    // What the store reads and writes through; the open vault by default.
    struct Vault {
        std::function<QCoro::Task<QByteArray>(QString noteId, QString name, std::optional<QString> npPassword)> read;
        std::function<QCoro::Task<void>(QString noteId, QString name, QByteArray bytes)> write;
        std::function<QCoro::Task<bool>(QString noteId)> hasNotePassword;
        std::function<std::optional<QString>(QString noteId)> cachedNpPassword;
        std::function<QString()> newBlobId;

        // The repository current when each call is made, and the note
        // passwords the file service holds.
        static Vault ofOpenRepository();
    };

    static constexpr std::chrono::milliseconds kDebounce{800};
    static constexpr qint64 kLongestWaitMs = 5000;
    static constexpr int kStrokeLimit = 50;

    static InkStrokeStore& instance();
    // Tests put another store in place; null restores the process one.
    static void setInstanceForTests(InkStrokeStore* store);
    // Ink is read and written only while a vault repository is open.
    static bool isInkIoAvailable();
    // "res_ink_" followed by a new random UUID.
    static QString newBlobId();

    explicit InkStrokeStore(Vault vault = Vault::ofOpenRepository(), std::shared_ptr<const Clock> clock = Clock::system(),
                            std::shared_ptr<TimerSource> timers = TimerSource::system());
    virtual ~InkStrokeStore();
    InkStrokeStore(const InkStrokeStore&) = delete;
    InkStrokeStore& operator=(const InkStrokeStore&) = delete;

    // Queues the drawing's whole state and returns its blob id at once: the
    // given one, or a new one when none (or an empty one) is given. Never
    // fails; a write's failure keeps the state for the next try.
    QString schedule(const QString& noteId, const std::optional<QString>& blobId, const QList<InkStroke>& strokes,
                     const InkEntityList& extraEntities = {});
    // Writes the drawing's pending state now, after any write of it already
    // under way; fails when the drawing's newest state could not be written.
    QCoro::Task<void> flush(QString noteId, QString blobId);
    // The same for every drawing pending or being written at the call, one
    // after another in the order they became pending; every one is tried,
    // and the first failure is rethrown at the end.
    virtual QCoro::Task<void> flushAll();
    // The newest state the store holds, else the stored blob. Never throws.
    QCoro::Task<InkLoadResult> load(QString noteId, QString blobId);

    // Whether a drawing waits to be written (or is being written).
    bool isPending(const QString& noteId, const QString& blobId) const;
    bool isWriting(const QString& noteId, const QString& blobId) const;

private:
    struct Drawing;
    struct Pending;
    struct Write;

    static QString keyOf(const QString& noteId, const QString& blobId);
    void arm(const QString& key, Pending& pending);
    // Hands the key's pending state to storage; null when nothing is pending.
    std::shared_ptr<Write> startWrite(const QString& key);
    // `before` is the drawing's write still under way, which goes first.
    static QCoro::Task<void> runWrite(InkStrokeStore* self, std::weak_ptr<bool> alive, QString key,
                                      std::shared_ptr<Write> write, std::function<QCoro::Task<void>(QString, QString, QByteArray)> writeFn,
                                      std::optional<QFuture<void>> before);
    void finishWrite(const QString& key, const std::shared_ptr<Write>& write);
    // What a barrier does for one drawing: the newest write's failure, if any.
    struct Settled {
        std::exception_ptr failure;
    };
    QCoro::Task<Settled> settle(QString key);
    // Copies of the newest state the store holds for the key: pending, else
    // being written.
    std::optional<InkLoadResultLoaded> heldState(const QString& key) const;

    Vault vault_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unordered_map<QString, std::unique_ptr<Pending>> pending_;
    QHash<QString, QList<std::shared_ptr<Write>>> writing_;
    // The newest write started per drawing: an older one's failure does not
    // bring back state that a newer write carries.
    QHash<QString, quint64> newestWrite_;
    quint64 nextOrder_ = 0;
    quint64 nextWrite_ = 0;
};
