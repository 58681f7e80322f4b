#include "services/ink_stroke_store/ink_stroke_store.h"

#include "models/ink/ink_entity_codec.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QUuid>

#include <algorithm>

// One drawing's state as last scheduled.
struct InkStrokeStore::Drawing {
    QString noteId;
    QString blobId;
    QList<InkStroke> strokes;
    InkEntityList extras;
    qint64 firstScheduledMs = 0;  // later schedules of the same pending write keep it
    quint64 order = 0;            // when it became pending
};

struct InkStrokeStore::Pending {
    Drawing drawing;
    std::unique_ptr<TimerSource::Handle> timer;
};

struct InkStrokeStore::Write {
    Drawing drawing;
    quint64 seq = 0;
    std::shared_ptr<QPromise<void>> promise;
    QFuture<void> done;
    std::exception_ptr failure;  // set before `done` finishes
    bool retryable = true;       // false when the state cannot be encoded at all
};

namespace tessik::detail_ink_stroke_store {

QCoro::Task<QByteArray> readFromRepository(QString noteId, QString name, std::optional<QString> npPassword) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    QByteArray bytes = co_await repo->attachments().readAttachment(noteId, name, npPassword);
    co_return bytes;
}

QCoro::Task<void> writeToRepository(QString noteId, QString name, QByteArray bytes) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    co_await repo->attachments().saveAttachment(bytes, noteId, name);
}

QCoro::Task<bool> repositoryHasNotePassword(QString noteId) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    const bool has = co_await repo->notePasswords().hasNotePassword(noteId);
    co_return has;
}

InkEntityList entitiesOf(const QList<InkStroke>& strokes, const InkEntityList& extras) {
    InkEntityList out;
    out.reserve(strokes.size() + extras.size());
    for (const InkStroke& s : strokes) out.push_back(StrokeEntity::fromStroke(s));
    out.append(extras);
    return out;
}

}  // namespace tessik::detail_ink_stroke_store

QString InkLoadResultError::message() const { return error ? failureMessage(error) : QString(); }

InkStrokeStore::Vault InkStrokeStore::Vault::ofOpenRepository() {
    namespace d = tessik::detail_ink_stroke_store;
    Vault v;
    v.read = &d::readFromRepository;
    v.write = &d::writeToRepository;
    v.hasNotePassword = &d::repositoryHasNotePassword;
    v.cachedNpPassword = [](QString noteId) { return FileService::instance().getCachedNpPassword(noteId); };
    v.newBlobId = &InkStrokeStore::newBlobId;
    return v;
}

InkStrokeStore& InkStrokeStore::instance() {
    if (InkStrokeStore* s = InstanceOverride<InkStrokeStore>::current()) return *s;
    static InkStrokeStore store;
    return store;
}

void InkStrokeStore::setInstanceForTests(InkStrokeStore* store) { InstanceOverride<InkStrokeStore>::exchange(store); }

bool InkStrokeStore::isInkIoAvailable() {
    try {
        return EncryptedRepo::to() != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

QString InkStrokeStore::newBlobId() {
    return QStringLiteral("res_ink_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

InkStrokeStore::InkStrokeStore(Vault vault, std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers)
    : vault_(std::move(vault)), clock_(std::move(clock)), timers_(std::move(timers)) {}

InkStrokeStore::~InkStrokeStore() {
    // Writes under way finish on their own and find the store gone.
    alive_.reset();
    pending_.clear();
}

QString InkStrokeStore::keyOf(const QString& noteId, const QString& blobId) {
    return noteId + QStringLiteral("::") + blobId;
}

bool InkStrokeStore::isPending(const QString& noteId, const QString& blobId) const {
    return pending_.count(keyOf(noteId, blobId)) > 0;
}

bool InkStrokeStore::isWriting(const QString& noteId, const QString& blobId) const {
    return writing_.contains(keyOf(noteId, blobId));
}

QString InkStrokeStore::schedule(const QString& noteId, const std::optional<QString>& blobId,
                                 const QList<InkStroke>& strokes, const InkEntityList& extraEntities) {
    const QString id = blobId && !blobId->isEmpty() ? *blobId : vault_.newBlobId();
    const QString key = keyOf(noteId, id);
    // Implicitly shared copies: the caller's later changes detach from them.
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        auto p = std::make_unique<Pending>();
        p->drawing = Drawing{noteId, id, strokes, extraEntities, clock_->nowMs(), ++nextOrder_};
        Pending& armed = *pending_.emplace(key, std::move(p)).first->second;
        // However many strokes it holds: the forcing rules start at the
        // second schedule.
        arm(key, armed);
        return id;
    }
    Pending& p = *it->second;
    p.drawing.strokes = strokes;
    p.drawing.extras = extraEntities;
    if (clock_->nowMs() - p.drawing.firstScheduledMs >= kLongestWaitMs || strokes.size() >= kStrokeLimit) {
        startWrite(key);
    } else {
        arm(key, p);
    }
    return id;
}

void InkStrokeStore::arm(const QString& key, Pending& pending) {
    pending.timer.reset();
    std::weak_ptr<bool> alive = alive_;
    pending.timer = timers_->startSingleShot(kDebounce, [this, alive, key] {
        if (!alive.expired()) startWrite(key);
    });
}

std::shared_ptr<InkStrokeStore::Write> InkStrokeStore::startWrite(const QString& key) {
    auto it = pending_.find(key);
    if (it == pending_.end()) return nullptr;
    std::unique_ptr<Pending> p = std::move(it->second);
    pending_.erase(it);
    auto w = std::make_shared<Write>();
    w->drawing = std::move(p->drawing);
    w->seq = ++nextWrite_;
    w->promise = std::make_shared<QPromise<void>>();
    w->promise->start();
    w->done = w->promise->future();
    // A write of the same drawing still under way goes first: two at once
    // reach storage in either order, and an older state written last (a
    // clear finishing after its undo) was what the note kept.
    std::optional<QFuture<void>> before;
    if (auto running = writing_.find(key); running != writing_.end() && !running->isEmpty()) before = running->back()->done;
    writing_[key].push_back(w);
    newestWrite_.insert(key, w->seq);
    // The timer may be the one calling: it goes after this returns to it.
    p->timer.reset();
    runWrite(this, alive_, key, w, vault_.write, std::move(before));
    return w;
}

QCoro::Task<void> InkStrokeStore::runWrite(InkStrokeStore* self, std::weak_ptr<bool> alive, QString key,
                                           std::shared_ptr<Write> write,
                                           std::function<QCoro::Task<void>(QString, QString, QByteArray)> writeFn,
                                           std::optional<QFuture<void>> before) {
    // `writeFn` is this frame's own copy: a capturing coroutine lambda reads
    // its captures from the function object while it is suspended.
    if (before) {
        QFuture<void> earlier = std::move(*before);
        co_await earlier;
    }
    QByteArray bytes;
    try {
        bytes = encodeEntityBlob(tessik::detail_ink_stroke_store::entitiesOf(write->drawing.strokes, write->drawing.extras));
    } catch (...) {
        write->failure = std::current_exception();
        write->retryable = false;
    }
    if (!write->failure) {
        try {
            QCoro::Task<void> written = writeFn(write->drawing.noteId, write->drawing.blobId, bytes);
            co_await std::move(written);
        } catch (...) {
            write->failure = std::current_exception();
        }
    }
    if (write->failure) {
        qWarning().noquote() << "[InkStrokeStore] writing" << write->drawing.blobId << "of note"
                             << write->drawing.noteId << "failed:" << failureMessage(write->failure);
    }
    if (!alive.expired()) self->finishWrite(key, write);
    write->promise->finish();
}

void InkStrokeStore::finishWrite(const QString& key, const std::shared_ptr<Write>& write) {
    auto running = writing_.find(key);
    if (running != writing_.end()) {
        running->removeOne(write);
        if (running->isEmpty()) writing_.erase(running);
    }
    // A failed write's state stays for the next schedule or barrier, unless
    // newer state has been handed in since. No timer: a vault that stays
    // locked must not be tried again and again while nothing changes.
    if (write->failure && write->retryable && !pending_.count(key) && newestWrite_.value(key) == write->seq) {
        auto p = std::make_unique<Pending>();
        p->drawing = write->drawing;
        pending_.emplace(key, std::move(p));
    }
    if (!pending_.count(key) && !writing_.contains(key)) newestWrite_.remove(key);
}

QCoro::Task<InkStrokeStore::Settled> InkStrokeStore::settle(QString key) {
    std::weak_ptr<bool> alive = alive_;
    // What is pending is written below, after the writes under way: its timer
    // must not start a write of its own meanwhile.
    if (auto it = pending_.find(key); it != pending_.end()) it->second->timer.reset();
    std::exception_ptr last;
    quint64 awaited = 0;
    const QList<std::shared_ptr<Write>> running = writing_.value(key);
    for (const std::shared_ptr<Write>& w : running) {
        QFuture<void> done = w->done;
        co_await done;
        if (alive.expired()) co_return Settled{last};
        last = w->failure;
        awaited = std::max(awaited, w->seq);
    }
    // Pending now: scheduled meanwhile, or a failed write's state kept above.
    if (std::shared_ptr<Write> w = startWrite(key)) {
        QFuture<void> done = w->done;
        co_await done;
        co_return Settled{w->failure};
    }
    // A forced schedule during the wait started its own write: that one too.
    const QList<std::shared_ptr<Write>> later = writing_.value(key);
    for (const std::shared_ptr<Write>& w : later) {
        if (w->seq <= awaited) continue;
        QFuture<void> done = w->done;
        co_await done;
        if (alive.expired()) co_return Settled{last};
        last = w->failure;
    }
    co_return Settled{last};
}

QCoro::Task<void> InkStrokeStore::flush(QString noteId, QString blobId) {
    const Settled settled = co_await settle(keyOf(noteId, blobId));
    if (settled.failure) std::rethrow_exception(settled.failure);
}

QCoro::Task<void> InkStrokeStore::flushAll() {
    std::weak_ptr<bool> alive = alive_;
    // Every drawing pending or being written now, in the order each became
    // pending.
    QList<std::pair<quint64, QString>> covered;
    for (const auto& [key, p] : pending_) covered.push_back({p->drawing.order, key});
    for (auto it = writing_.cbegin(); it != writing_.cend(); ++it) {
        if (!pending_.count(it.key()) && !it->isEmpty()) covered.push_back({it->first()->drawing.order, it.key()});
    }
    std::sort(covered.begin(), covered.end());
    std::exception_ptr first;
    for (const auto& entry : covered) {
        const QString key = entry.second;
        const Settled settled = co_await settle(key);
        if (alive.expired()) co_return;
        // Every drawing is tried: one that cannot be written must not keep
        // the others from the disk before a quit.
        if (settled.failure && !first) first = settled.failure;
    }
    if (first) std::rethrow_exception(first);
}

std::optional<InkLoadResultLoaded> InkStrokeStore::heldState(const QString& key) const {
    const Drawing* newest = nullptr;
    if (auto it = pending_.find(key); it != pending_.end()) {
        newest = &it->second->drawing;
    } else if (auto w = writing_.constFind(key); w != writing_.cend() && !w->isEmpty()) {
        newest = &w->last()->drawing;
    }
    if (!newest) return std::nullopt;
    // Copies the caller may change; the store's own lists stay as they are.
    InkLoadResultLoaded loaded;
    loaded.strokes = newest->strokes;
    loaded.extraEntities = newest->extras;
    return loaded;
}

QCoro::Task<InkLoadResult> InkStrokeStore::load(QString noteId, QString blobId) {
    std::weak_ptr<bool> alive = alive_;
    // This frame's own copies (see runWrite).
    auto hasNotePassword = vault_.hasNotePassword;
    auto cachedNpPassword = vault_.cachedNpPassword;
    auto read = vault_.read;
    try {
        // The note password first: a locked note stays locked even while
        // one of its drawings waits to be written.
        std::optional<QString> np;
        QCoro::Task<bool> asked = hasNotePassword(noteId);
        const bool protectedNote = co_await std::move(asked);
        if (protectedNote) {
            np = cachedNpPassword(noteId);
            if (!np) co_return InkLoadResult(InkLoadResultLocked());
        }
        if (alive.expired()) throw StateError(QStringLiteral("The ink store is gone"), QStringLiteral("墨迹存储已关闭"));
        const QString key = keyOf(noteId, blobId);
        if (std::optional<InkLoadResultLoaded> held = heldState(key)) co_return InkLoadResult(std::move(*held));
        QCoro::Task<QByteArray> reading = read(noteId, blobId, np);
        const QByteArray bytes = co_await std::move(reading);
        if (alive.expired()) throw StateError(QStringLiteral("The ink store is gone"), QStringLiteral("墨迹存储已关闭"));
        // Changed while storage was read: the stored blob is older than that.
        if (std::optional<InkLoadResultLoaded> held = heldState(key)) co_return InkLoadResult(std::move(*held));
        InkLoadResultLoaded loaded;
        for (const InkEntityPtr& e : decodeEntityBlob(bytes)) {
            if (e->kind() == InkEntityKind::stroke) {
                loaded.strokes.push_back(static_cast<const StrokeEntity&>(*e).toStroke());
            } else {
                loaded.extraEntities.push_back(e);
            }
        }
        co_return InkLoadResult(std::move(loaded));
    } catch (...) {
        co_return InkLoadResult(InkLoadResultError{std::current_exception()});
    }
}
