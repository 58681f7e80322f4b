#include "services/enc_store/unsaved_records.h"

#include "models/note_kind.h"
#include "models/note_model.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/repo_io.h"
#include "utils/json.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QPromise>

#include <algorithm>

// One write of the file; later callers that need the same content wait for it.
struct UnsavedRecords::Write {
    QPromise<void> done;
    std::exception_ptr failure;
};

namespace tessik::detail_unsaved_records {

QByteArray encode(QStringList ids) {
    std::sort(ids.begin(), ids.end());
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(json::toStd(id));
    Json doc = Json::object();
    doc["ids"] = std::move(list);
    return json::dump(doc);
}

QCoro::Task<void> run(std::shared_ptr<VaultContext> ctx, QByteArray bytes, std::shared_ptr<UnsavedRecords::Write> w,
                      std::shared_ptr<UnsavedRecords::Write> before) {
    try {
        co_await ctx->writeAtomic(ctx->layout.unsavedRecords, std::move(bytes));
    } catch (...) {
        w->failure = std::current_exception();
    }
    // Writes land in call order: this one is done only once the one before is.
    if (before) {
        QFuture<void> earlier = before->done.future();
        if (!earlier.isFinished()) co_await earlier;
    }
    w->done.finish();
}

}  // namespace tessik::detail_unsaved_records

std::shared_ptr<UnsavedRecords::Write> UnsavedRecords::issue(QSet<QString> ids) {
    issued_ = ids;
    auto w = std::make_shared<Write>();
    w->done.start();
    std::shared_ptr<Write> before = std::exchange(last_, w);
    tessik::detail_unsaved_records::run(ctx_, tessik::detail_unsaved_records::encode(ids.values()), w,
                                        std::move(before));
    return w;
}

QCoro::Task<void> UnsavedRecords::await(std::shared_ptr<Write> w) {
    QFuture<void> done = w->done.future();
    if (!done.isFinished()) co_await done;
    if (w->failure) {
        // Not known what the file holds now: the next listing writes it again.
        if (last_ == w) issued_.clear();
        std::rethrow_exception(w->failure);
    }
}

QCoro::Task<void> UnsavedRecords::list(QString id, quint64 mark) {
    listed_.insert(id, mark);
    // The last write handed over names it: that one, once landed, is enough.
    const bool named = issued_.contains(id) && last_ && !(last_->done.future().isFinished() && last_->failure);
    // Ids listed before stay in the file: saved again, they cost no flush.
    std::shared_ptr<Write> w = named ? last_ : issue(issued_ + QSet<QString>(listed_.keyBegin(), listed_.keyEnd()));
    co_await await(std::move(w));
}

void UnsavedRecords::landed(quint64 savedThrough) {
    for (auto it = listed_.begin(); it != listed_.end();) {
        it = *it <= savedThrough ? listed_.erase(it) : std::next(it);
    }
}

QCoro::Task<void> UnsavedRecords::tidy() {
    QSet<QString> still(listed_.keyBegin(), listed_.keyEnd());
    // Nothing to drop: no write (a vault never listed has no file at all).
    if (still == issued_) co_return;
    co_await await(issue(std::move(still)));
}

QStringList UnsavedRecords::readFile(const VaultLayout& layout) {
    QStringList ids;
    try {
        const std::optional<QByteArray> bytes = enc_io::readIfExists(layout.unsavedRecords);
        if (!bytes) return ids;
        const std::optional<Json> doc = json::parseObject(*bytes);
        if (!doc) return ids;
        auto list = doc->find("ids");
        if (list == doc->end() || !list->is_array()) return ids;
        for (const Json& v : *list) {
            if (v.is_string()) ids << json::toQ(v.get<std::string>());
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncStore] the list of unsaved records is unreadable:" << e.what();
    }
    return ids;
}

namespace listed_fields {

void copy(const NoteMeta& meta, IndexRecord& r) {
    r.title = meta.title;
    r.aliases = meta.aliases;
    r.tags = meta.tags();
    r.pinned = meta.pinned;
    r.hidden = meta.hidden;
    r.kind = noteKindName(meta.kind);
    r.dueDateMs = meta.dueDateMs;
    // Kept once set: an editor that read the note before an outside client
    // made it a deck note knows nothing of it, and nothing makes a deck note
    // a plain one again.
    r.isDeck = r.isDeck || meta.isDeck;
}

}  // namespace listed_fields
