#pragma once
// Counts failed unlock attempts per vault (or per recovery-key key) in
// "unlock_throttle.json" of the support folder, and says how long the next
// attempt must wait. The dialogs enforce the wait; this only measures it.
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

struct ThrottleState {
    int failCount = 0;
    std::chrono::milliseconds remaining{0};
    bool operator==(const ThrottleState&) const = default;
};

class UnlockThrottle {
public:
    static UnlockThrottle& instance();
    // A throttle over another file and clock (tests). An empty path means the
    // support folder's "unlock_throttle.json".
    explicit UnlockThrottle(QString filePath = {}, std::shared_ptr<const Clock> clock = Clock::system());

    QCoro::Task<ThrottleState> getState(QString key);
    QCoro::Task<ThrottleState> recordFail(QString key);
    QCoro::Task<void> recordSuccess(QString key);

    // The member name of a key: SHA-256 hex of the lower-cased key with every
    // "\" turned into "/".
    static QString hashKey(const QString& key);
    static std::chrono::milliseconds waitFor(int failCount);

private:
    QCoro::Task<void> ensureLoaded();
    QCoro::Task<void> save();
    QString file() const;
    ThrottleState buildState(const Json& record) const;

    QString path_;
    std::shared_ptr<const Clock> clock_;
    std::optional<Json> table_;
    bool unsaved_ = false;  // the last write failed: the file may not match the table
};
