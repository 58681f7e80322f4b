#include "core/unlock_throttle/unlock_throttle.h"

#include "foundation/io/atomic_file.h"
#include "platform/app_paths.h"
#include "foundation/crypto/crypto_core.h"
#include "utils/coro.h"
#include "utils/json_read.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

qint64 intMember(const Json& record, const char* key) {
    if (!record.is_object()) return 0;
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return 0;
    return json_read::truncatedInteger(*it).value_or(0);
}

}  // namespace

UnlockThrottle& UnlockThrottle::instance() {
    static UnlockThrottle throttle;
    return throttle;
}

UnlockThrottle::UnlockThrottle(QString filePath, std::shared_ptr<const Clock> clock)
    : path_(std::move(filePath)), clock_(std::move(clock)) {}

QString UnlockThrottle::file() const {
    if (!path_.isEmpty()) return path_;
    return QDir(AppPaths::supportDir()).filePath(QStringLiteral("unlock_throttle.json"));
}

QString UnlockThrottle::hashKey(const QString& key) {
    QString normal = key.toLower();
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return crypto_core::sha256Hex(normal.toUtf8());
}

std::chrono::milliseconds UnlockThrottle::waitFor(int failCount) {
    if (failCount >= 10) return std::chrono::seconds(30);
    if (failCount >= 5) return std::chrono::seconds(5);
    return std::chrono::milliseconds(0);
}

ThrottleState UnlockThrottle::buildState(const Json& record) const {
    ThrottleState st;
    st.failCount = static_cast<int>(intMember(record, "failCount"));
    const qint64 lastFail = intMember(record, "lastFailMs");
    const auto wait = waitFor(st.failCount);
    if (wait.count() > 0 && lastFail > 0) {
        const qint64 left = wait.count() - (clock_->nowMs() - lastFail);
        // A clock set back, or a time from a damaged file, never lengthens the wait.
        if (left >= 1) st.remaining = std::chrono::milliseconds(std::min(left, qint64(wait.count())));
    }
    return st;
}

QCoro::Task<void> UnlockThrottle::ensureLoaded() {
    if (table_) co_return;
    const QString path = file();
    auto load = [path] {
        QFile f(path);
        if (!f.exists() || !f.open(QIODevice::ReadOnly)) return Json::object();
        std::optional<Json> parsed = json::parseObject(f.readAll());
        return parsed ? std::move(*parsed) : Json::object();
    };
    Json loaded = co_await coro::inBackground(std::move(load));
    // Another call may have loaded (and changed) the table while this one read.
    if (!table_) table_ = std::move(loaded);
}

QCoro::Task<void> UnlockThrottle::save() {
    // Writes of one path keep their order, so the last change always wins.
    AtomicWriter writer;
    QFuture<void> written = writer.write(file(), json::dump(*table_));
    try {
        co_await written;
        unsaved_ = false;
    } catch (const std::exception& e) {
        // The failure was made on the writer's thread.
        thread_hand_over::takenOver(written);
        unsaved_ = true;
        qDebug().noquote() << "[UnlockThrottle] save failed:" << e.what();
    }
}

QCoro::Task<ThrottleState> UnlockThrottle::getState(QString key) {
    co_await ensureLoaded();
    auto it = table_->find(json::toStd(hashKey(key)));
    if (it == table_->end()) co_return ThrottleState{};
    co_return buildState(*it);
}

QCoro::Task<ThrottleState> UnlockThrottle::recordFail(QString key) {
    co_await ensureLoaded();
    const std::string name = json::toStd(hashKey(key));
    Json record = table_->value(name, Json::object());
    if (!record.is_object()) record = Json::object();
    Json updated = Json::object();
    updated["failCount"] = intMember(record, "failCount") + 1;
    updated["lastFailMs"] = clock_->nowMs();
    (*table_)[name] = updated;
    const ThrottleState st = buildState(updated);
    co_await save();
    co_return st;
}

QCoro::Task<void> UnlockThrottle::recordSuccess(QString key) {
    co_await ensureLoaded();
    // The usual unlock has no failures to clear: the file already says so,
    // unless the write that should have said so failed.
    if (table_->erase(json::toStd(hashKey(key))) == 0 && !unsaved_) co_return;
    co_await save();
}
