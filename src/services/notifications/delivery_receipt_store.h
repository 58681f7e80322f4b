#pragma once
// Which reminder occurrence reached the user when: ".delivery_receipts.json"
// in the vault folder, sealed exactly when the vault is encrypted. Read when
// a vault is switched to; receipts older than 30 days are dropped.
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

struct DeliveryKey {
    QString reminderId;
    qint64 occurrenceStartMs = 0;
    int alertOffset = 0;

    // "<id>:<occurrence start>:<offset>"; keys are equal when these are.
    QString key() const;
    bool operator==(const DeliveryKey& other) const { return key() == other.key(); }
    Json toJson() const;
    // TypeError when a member is missing or of the wrong type.
    static DeliveryKey fromJson(const Json& json);
};

inline size_t qHash(const DeliveryKey& k, size_t seed = 0) { return qHash(k.key(), seed); }

struct DeliveryReceipt {
    DeliveryKey key;
    qint64 deliveredAtMs = 0;
    Json toJson() const;
    static DeliveryReceipt fromJson(const Json& json);
};

class DeliveryReceiptStore {
public:
    static DeliveryReceiptStore& instance();
    static void setInstanceForTests(DeliveryReceiptStore* store);

    explicit DeliveryReceiptStore(std::shared_ptr<const Clock> clock = Clock::system());
    ~DeliveryReceiptStore();

    QCoro::Task<void> init(QString vaultFolder, bool sealed);
    void dispose();

    bool isBound() const { return !folder_.isEmpty(); }
    int count() const { return int(receipts_.size()); }
    std::optional<DeliveryReceipt> get(const QString& key) const;

    static QString fileName() { return QStringLiteral(".delivery_receipts.json"); }
    static constexpr qint64 kKeptMs = 30LL * 24 * 60 * 60 * 1000;

private:
    QCoro::Task<void> load();

    std::shared_ptr<const Clock> clock_;
    QString folder_;
    bool sealed_ = false;
    QHash<QString, DeliveryReceipt> receipts_;
};
