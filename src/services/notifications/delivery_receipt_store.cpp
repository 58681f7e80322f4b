#include "services/notifications/delivery_receipt_store.h"

#include "services/notifications/reminder_numbers.h"
#include "services/notifications/sealed_vault_file.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>

#include <cmath>

namespace tessik::detail_delivery_receipts {

[[noreturn]] void wrongType(const char* key) {
    throw TypeError(QStringLiteral("Receipt field \"%1\" is missing or of the wrong type").arg(QLatin1String(key)),
                    QStringLiteral("回执字段“%1”缺失或类型错误").arg(QLatin1String(key)));
}

qint64 requiredWhole(const Json& o, const char* key, double limit) {
    auto it = o.find(key);
    const std::optional<qint64> v = it == o.end() ? std::nullopt : reminder_numbers::whole(*it, limit);
    if (!v) wrongType(key);
    return *v;
}

qint64 requiredMs(const Json& o, const char* key) { return requiredWhole(o, key, reminder_numbers::kTimeLimitMs); }

}  // namespace tessik::detail_delivery_receipts

using DeliveryReceiptSlot = InstanceSlot<DeliveryReceiptStore, DeliveryReceiptStore*>;

QString DeliveryKey::key() const {
    return reminderId + u':' + QString::number(occurrenceStartMs) + u':' + QString::number(alertOffset);
}

Json DeliveryKey::toJson() const {
    Json o = Json::object();
    o["reminder_id"] = json::toStd(reminderId);
    o["occurrence_start"] = occurrenceStartMs;
    o["alert_offset"] = alertOffset;
    return o;
}

DeliveryKey DeliveryKey::fromJson(const Json& j) {
    namespace d = tessik::detail_delivery_receipts;
    if (!j.is_object()) d::wrongType("receipt");
    auto id = j.find("reminder_id");
    if (id == j.end() || !id->is_string()) d::wrongType("reminder_id");
    DeliveryKey k;
    k.reminderId = json::toQ(id->get<std::string>());
    k.occurrenceStartMs = d::requiredMs(j, "occurrence_start");
    k.alertOffset = int(d::requiredWhole(j, "alert_offset", reminder_numbers::kIntLimit));
    return k;
}

Json DeliveryReceipt::toJson() const {
    Json o = key.toJson();
    o["delivered_at"] = deliveredAtMs;
    return o;
}

DeliveryReceipt DeliveryReceipt::fromJson(const Json& j) {
    DeliveryReceipt r;
    r.key = DeliveryKey::fromJson(j);
    r.deliveredAtMs = tessik::detail_delivery_receipts::requiredMs(j, "delivered_at");
    return r;
}

DeliveryReceiptStore& DeliveryReceiptStore::instance() {
    if (DeliveryReceiptStore* borrowed = DeliveryReceiptSlot::current()) return *borrowed;
    static DeliveryReceiptStore store;
    return store;
}

void DeliveryReceiptStore::setInstanceForTests(DeliveryReceiptStore* store) { DeliveryReceiptSlot::exchange(store); }

DeliveryReceiptStore::DeliveryReceiptStore(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

DeliveryReceiptStore::~DeliveryReceiptStore() { DeliveryReceiptSlot::releaseIf(this); }

QCoro::Task<void> DeliveryReceiptStore::init(QString vaultFolder, bool sealed) {
    folder_ = vaultFolder;
    sealed_ = sealed;
    receipts_.clear();
    co_await load();
}

void DeliveryReceiptStore::dispose() {
    folder_.clear();
    sealed_ = false;
    receipts_.clear();
}

std::optional<DeliveryReceipt> DeliveryReceiptStore::get(const QString& key) const {
    auto it = receipts_.constFind(key);
    if (it == receipts_.constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<void> DeliveryReceiptStore::load() {
    namespace svf = sealed_vault_file;
    const QString folder = folder_;
    const svf::Read got = co_await svf::read(QDir(folder).filePath(fileName()), sealed_);
    if (folder_ != folder) co_return;
    if (got.outcome == svf::Outcome::missing) co_return;
    if (got.outcome != svf::Outcome::read) {
        qWarning().noquote() << "[DeliveryReceiptStore] receipts treated as empty:"
                             << (got.outcome == svf::Outcome::locked ? QStringLiteral("vault locked") : got.error);
        co_return;
    }
    QHash<QString, DeliveryReceipt> kept;
    try {
        if (!got.json.is_array()) tessik::detail_delivery_receipts::wrongType("receipts");
        const qint64 cutOff = clock_->nowMs() - kKeptMs;
        for (const Json& j : got.json) {
            const DeliveryReceipt r = DeliveryReceipt::fromJson(j);
            if (r.deliveredAtMs < cutOff) continue;
            kept.insert(r.key.key(), r);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[DeliveryReceiptStore] receipts treated as empty:" << e.what();
        co_return;
    }
    receipts_ = kept;
    qInfo().noquote() << "[DeliveryReceiptStore] kept" << receipts_.size() << "receipts";
}
