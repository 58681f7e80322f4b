#include "core/sync/conflict_records.h"

#include "core/sync/sync_files.h"
#include "core/sync/sync_status_service.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>

#include <cmath>
#include <memory>

namespace tessik::detail_conflict_records {

TypeError badRecord(const char* key) {
    return TypeError(QStringLiteral("Conflict record: \"%1\" is missing or of the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("冲突记录：\"%1\" 缺失或类型错误").arg(QLatin1String(key)));
}

// One turn at a time per vault, in the order they were asked for.
class Turn {
public:
    explicit Turn(std::shared_ptr<QPromise<void>> done) : done_(std::move(done)) {}
    Turn(Turn&&) = default;
    ~Turn() {
        if (done_) done_->finish();
    }

private:
    std::shared_ptr<QPromise<void>> done_;
};

QCoro::Task<Turn> takeTurn(QString key) {
    static QHash<QString, QFuture<void>> last;
    auto mine = std::make_shared<QPromise<void>>();
    mine->start();
    QFuture<void> previous = last.value(key);
    last.insert(key, mine->future());
    if (!previous.isFinished()) co_await previous;
    co_return Turn(std::move(mine));
}

QList<ConflictRecord> readRecords(const QString& path) {
    try {
        QFile f(path);
        if (!f.exists() || !f.open(QIODevice::ReadOnly)) return {};
        const std::optional<Json> doc = json::parse(f.readAll());
        if (!doc || !doc->is_array()) return {};
        QList<ConflictRecord> out;
        for (const Json& item : *doc) out << ConflictRecord::fromJson(item);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

int unresolved(const QList<ConflictRecord>& records) {
    int n = 0;
    for (const ConflictRecord& r : records) n += r.resolved ? 0 : 1;
    return n;
}

void publishStatus(int open) {
    if (open < 1) SyncStatusService::instance().setSynced();
    else SyncStatusService::instance().setConflict(open);
}

}  // namespace tessik::detail_conflict_records

Json ConflictRecord::toJson() const {
    Json j = Json::object();
    j["originalPath"] = json::toStd(originalPath);
    j["conflictPath"] = json::toStd(conflictPath);
    j["timestamp"] = timestamp;
    j["resolved"] = resolved;
    return j;
}

ConflictRecord ConflictRecord::fromJson(const Json& j) {
    namespace d = tessik::detail_conflict_records;
    if (!j.is_object()) throw d::badRecord("record");
    ConflictRecord r;
    auto original = j.find("originalPath");
    if (original == j.end() || !original->is_string()) throw d::badRecord("originalPath");
    auto copy = j.find("conflictPath");
    if (copy == j.end() || !copy->is_string()) throw d::badRecord("conflictPath");
    auto ts = j.find("timestamp");
    if (ts == j.end() || !ts->is_number()) throw d::badRecord("timestamp");
    r.originalPath = json::toQ(original->get<std::string>());
    r.conflictPath = json::toQ(copy->get<std::string>());
    if (ts->is_number_integer()) {
        r.timestamp = ts->get<qint64>();
    } else {
        const double v = ts->get<double>();
        r.timestamp = std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<qint64>(v) : 0;
    }
    auto resolved = j.find("resolved");
    r.resolved = resolved != j.end() && resolved->is_boolean() && resolved->get<bool>();
    return r;
}

ConflictRecord ConflictRecord::copyWith(bool resolvedNow) const {
    ConflictRecord r = *this;
    r.resolved = resolvedNow;
    return r;
}

QString ConflictRecord::toString() const {
    return QStringLiteral("ConflictRecord(original: %1, conflict: %2, resolved: %3)")
        .arg(originalPath, conflictPath, resolved ? QStringLiteral("true") : QStringLiteral("false"));
}

ConflictStore::ConflictStore(QString vaultDir) : vaultDir_(QDir::cleanPath(std::move(vaultDir))) {}

QString ConflictStore::file() const { return vaultDir_ + QStringLiteral("/.sync/conflicts.json"); }

QCoro::Task<QList<ConflictRecord>> ConflictStore::loadConflicts() const {
    auto read = [path = file()] { return tessik::detail_conflict_records::readRecords(path); };
    QList<ConflictRecord> records = co_await sync_files::run(std::move(read));
    co_return records;
}

QCoro::Task<int> ConflictStore::getUnresolvedConflictCount() const {
    const QList<ConflictRecord> records = co_await loadConflicts();
    co_return tessik::detail_conflict_records::unresolved(records);
}

QCoro::Task<void> ConflictStore::writeRecords(QList<ConflictRecord> records) const {
    try {
        Json doc = Json::array();
        for (const ConflictRecord& r : records) doc.push_back(r.toJson());
        co_await sync_files::writeFile(file(), json::dump(doc));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Sync] conflicts.json not written:" << e.what();
    }
}

QCoro::Task<void> ConflictStore::saveConflicts(QList<ConflictRecord> records) {
    auto turn = co_await tessik::detail_conflict_records::takeTurn(vaultDir_);
    co_await writeRecords(std::move(records));
}

QCoro::Task<void> ConflictStore::recordConflict(QString originalPath, QString conflictPath, qint64 timestamp) {
    try {
        auto turn = co_await tessik::detail_conflict_records::takeTurn(vaultDir_);
        QList<ConflictRecord> records = co_await loadConflicts();
        ConflictRecord r;
        r.originalPath = originalPath;
        r.conflictPath = conflictPath;
        r.timestamp = timestamp;
        records << r;
        co_await writeRecords(std::move(records));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Sync] conflict not recorded:" << e.what();
    }
}

QCoro::Task<void> ConflictStore::resolveConflict(QString conflictPath) {
    auto turn = co_await tessik::detail_conflict_records::takeTurn(vaultDir_);
    co_await resolveHoldingTurn(std::move(conflictPath));
}

QCoro::Task<void> ConflictStore::resolveHoldingTurn(QString conflictPath) {
    namespace d = tessik::detail_conflict_records;
    QList<ConflictRecord> records = co_await loadConflicts();
    qsizetype at = -1;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].conflictPath == conflictPath) {
            at = i;
            break;
        }
    }
    if (at < 0) co_return;
    records[at] = records[at].copyWith(true);
    co_await writeRecords(records);
    auto remove = [conflictPath] {
        try {
            sync_files::removeFile(conflictPath);
        } catch (const std::exception&) {
        }
    };
    co_await sync_files::run(std::move(remove));
    d::publishStatus(d::unresolved(records));
}

QCoro::Task<void> ConflictStore::useConflictVersion(QString conflictPath) {
    auto turn = co_await tessik::detail_conflict_records::takeTurn(vaultDir_);
    const QList<ConflictRecord> records = co_await loadConflicts();
    const ConflictRecord* found = nullptr;
    for (const ConflictRecord& r : records) {
        if (r.conflictPath == conflictPath) {
            found = &r;
            break;
        }
    }
    if (!found) {
        throw StateError(QStringLiteral("Conflict not found"), QStringLiteral("未找到该冲突"),
                         QStringLiteral("conflict_not_found"));
    }
    const QString target = vaultDir_ + QLatin1Char('/') + found->originalPath;
    if (!QFileInfo::exists(conflictPath)) co_return;
    auto read = [conflictPath, target] {
        return std::make_pair(sync_files::readAll(target), sync_files::readAll(conflictPath));
    };
    const std::pair<QByteArray, QByteArray> bytes = co_await sync_files::run(std::move(read));
    co_await sync_files::writeFile(target + QStringLiteral(".before_conflict_resolve"), bytes.first);
    co_await sync_files::writeFile(target, bytes.second);
    co_await resolveHoldingTurn(conflictPath);
}
