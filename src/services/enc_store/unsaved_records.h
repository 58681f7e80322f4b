#pragma once
// ".keyguard/unsaved_records.json": notes whose file was written after the
// last index write known to hold their record. An edit's save returns once
// the note file is on disk and lets the index write follow; a kill before it
// lands leaves the note listed here, and the next unlock puts the record
// right from the document's "meta". Ids only: titles stay in sealed files,
// and the key guard never leaves the device.
//
// Threading: the UI thread. The file goes through the vault's writer, which
// lands the writes of one path in call order.
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

struct IndexRecord;
class NoteMeta;

class UnsavedRecords {
public:
    explicit UnsavedRecords(std::shared_ptr<VaultContext> ctx) : ctx_(std::move(ctx)) {}

    // Lists the note whose record changed at the index's change `mark`;
    // returns once a file naming it is on disk. Throws when it cannot be
    // written: the note file must then not be written either.
    QCoro::Task<void> list(QString id, quint64 mark);
    // What the file of an earlier run lists (the repair at unlock read it).
    void foundInFile(const QStringList& ids) { issued_ = QSet<QString>(ids.begin(), ids.end()); }
    // Keeps the note listed without writing: it is on disk already (the
    // repair at unlock).
    void keep(const QString& id, quint64 mark) { listed_.insert(id, mark); }
    // An index write that holds every change up to `savedThrough` landed:
    // notes changed no later need not stay listed. The file is not
    // rewritten for that (a note saved again soon would be listed again at
    // the cost of a flush); a stale id costs one read at the next unlock.
    void landed(quint64 savedThrough);
    // Rewrites the file with only the notes still unsaved, when it lists
    // more; waits.
    QCoro::Task<void> tidy();
    bool isEmpty() const { return listed_.isEmpty(); }

    // The ids the file lists; none when it is missing or unreadable. Blocking.
    static QStringList readFile(const VaultLayout& layout);

    struct Write;

private:
    std::shared_ptr<Write> issue(QSet<QString> ids);
    QCoro::Task<void> await(std::shared_ptr<Write> w);

    std::shared_ptr<VaultContext> ctx_;
    QHash<QString, quint64> listed_;  // id -> change mark of its record
    QSet<QString> issued_;            // what the last write handed over names (a superset of listed_)
    std::shared_ptr<Write> last_;
};

namespace listed_fields {
// The fields of a record that an edit's save takes from the note's metadata.
void copy(const NoteMeta& meta, IndexRecord& record);
}  // namespace listed_fields
