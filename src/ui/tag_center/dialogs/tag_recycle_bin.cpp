#include "ui/tag_center/dialogs/tag_recycle_bin.h"

#include "core/tags/tag_service.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "utils/bilingual.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

#include <algorithm>

namespace tessik::detail_tag_recycle_bin {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

ConfirmDialogOptions question(QString title, QString text, QString goLabel) {
    ConfirmDialogOptions o;
    o.title = std::move(title);
    o.text = std::move(text);
    o.iconName = QStringLiteral("delete_forever");
    o.choices = {ConfirmChoice{QStringLiteral("cancel"), tr2("Cancel", "取消"), QStringLiteral("text")},
                 ConfirmChoice{QStringLiteral("go"), std::move(goLabel), QStringLiteral("danger")}};
    return o;
}

}  // namespace tessik::detail_tag_recycle_bin

namespace dtrb = tessik::detail_tag_recycle_bin;

TagRecycleBinState::TagRecycleBinState(TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), store_(store) {
    reload();
}

TagRecycleBinState::~TagRecycleBinState() { *alive_ = false; }

TagServiceV2& TagRecycleBinState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

bool TagRecycleBinState::chinese() const { return interfaceIsChinese(); }

QString TagRecycleBinState::formatDeletedTime(qint64 deletedAtMs, qint64 nowMs, bool zh) {
    const qint64 elapsed = nowMs - deletedAtMs;
    constexpr qint64 minute = 60'000, hour = 60 * minute, day = 24 * hour;
    if (elapsed < minute) return zh ? QStringLiteral("刚刚") : QStringLiteral("Just now");
    if (elapsed < hour) return QString::number(elapsed / minute) + (zh ? QStringLiteral(" 分钟前") : QStringLiteral(" m ago"));
    if (elapsed < day) return QString::number(elapsed / hour) + (zh ? QStringLiteral(" 小时前") : QStringLiteral(" h ago"));
    if (elapsed < 7 * day) return QString::number(elapsed / day) + (zh ? QStringLiteral("天前") : QStringLiteral(" days ago"));
    const QDate d = QDateTime::fromMSecsSinceEpoch(deletedAtMs).toLocalTime().date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

void TagRecycleBinState::reload() {
    deleted_.clear();
    for (const TagNodePtr& n : store().getDeletedTags()) deleted_.push_back({n->tagId, n->deletedAt});
    std::stable_sort(deleted_.begin(), deleted_.end(),
                     [](const auto& a, const auto& b) { return a.second.value_or(0) > b.second.value_or(0); });
    Q_EMIT changed();
}

QStringList TagRecycleBinState::ids() const {
    QStringList out;
    for (const auto& [id, at] : deleted_) out << id;
    return out;
}

QVariantList TagRecycleBinState::rows() const {
    const qint64 now = now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
    QVariantList out;
    for (const auto& [id, at] : deleted_) {
        const TagNodePtr n = store().getTag(id);
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), n ? n->name : id},
                           {QStringLiteral("style"), tag_center_views::styleMap(store(), id)},
                           {QStringLiteral("time"), at ? formatDeletedTime(*at, now, chinese()) : QString()},
                           {QStringLiteral("marked"), marked_.contains(id)}};
    }
    return out;
}

void TagRecycleBinState::toggleMark(const QString& tagId) {
    if (marked_.contains(tagId)) {
        marked_.removeAll(tagId);
    } else {
        marked_ << tagId;
    }
    Q_EMIT changed();
}

void TagRecycleBinState::run(QCoro::Task<void> task) { Q_UNUSED(task) }

void TagRecycleBinState::showSnack(const QString& text) {
    snack_ = text;
    const quint64 serial = ++snackSerial_;
    Q_EMIT snackChanged();
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(2500, this, [this, alive, serial] {
        if (alive.expired() || serial != snackSerial_) return;
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

QCoro::Task<bool> TagRecycleBinState::ask(ConfirmDialogOptions options) {
    if (confirm_) {
        auto asking = confirm_(std::move(options));
        co_return co_await std::move(asking);
    }
    QQuickWindow* w = window();
    QPointer<QQuickItem> context = w ? w->contentItem() : nullptr;
    if (!context) co_return false;
    auto asking = showConfirmDialog(context, std::move(options));
    co_return (co_await std::move(asking)) == QLatin1String("go");
}

QCoro::Task<void> TagRecycleBinState::restoreTag(QString tagId) {
    std::weak_ptr<bool> alive = alive_;
    auto restoring = store().restoreTag(tagId);
    co_await std::move(restoring);
    if (alive.expired()) co_return;
    marked_.removeAll(tagId);
    reload();
    if (isOpen()) showSnack(dtrb::tr2("Restored tag: ", "已恢复标签：") + tagId);
}

QCoro::Task<void> TagRecycleBinState::restoreSelected() {
    std::weak_ptr<bool> alive = alive_;
    const QStringList ids = marked_;
    TagServiceV2& tags = store();
    for (const QString& id : ids) {
        auto restoring = tags.restoreTag(id);
        co_await std::move(restoring);
    }
    if (alive.expired()) co_return;
    marked_.clear();
    reload();
    if (isOpen()) {
        showSnack(chinese() ? QStringLiteral("已恢复 %1 个标签").arg(ids.size()) : QStringLiteral("Restored %1 tag(s)").arg(ids.size()));
    }
}

QCoro::Task<void> TagRecycleBinState::confirmDeletePermanently(QString tagId) {
    std::weak_ptr<bool> alive = alive_;
    const QString text = chinese() ? QStringLiteral("确定要永久删除标签 \"%1\" 吗？此操作不可撤销。").arg(tagId)
                                   : QStringLiteral("Are you sure you want to permanently delete tag \"%1\"? This cannot be undone.").arg(tagId);
    auto asking = ask(dtrb::question(dtrb::tr2("Delete Permanently", "永久删除"), text, dtrb::tr2("Delete", "删除")));
    if (!co_await std::move(asking) || alive.expired()) co_return;
    auto deleting = store().permanentlyDeleteTag(tagId);
    co_await std::move(deleting);
    if (alive.expired()) co_return;
    marked_.removeAll(tagId);
    reload();
}

QCoro::Task<void> TagRecycleBinState::deleteSelectedPermanently() {
    std::weak_ptr<bool> alive = alive_;
    const QStringList ids = marked_;
    if (ids.isEmpty()) co_return;
    const QString text = chinese() ? QStringLiteral("确定要永久删除选中的 %1 个标签吗？此操作不可撤销。").arg(ids.size())
                                   : QStringLiteral("Are you sure you want to permanently delete %1 tag(s)? This cannot be undone.").arg(ids.size());
    auto asking = ask(dtrb::question(dtrb::tr2("Delete Permanently", "永久删除"), text, dtrb::tr2("Delete", "删除")));
    if (!co_await std::move(asking) || alive.expired()) co_return;
    TagServiceV2& tags = store();
    for (const QString& id : ids) {
        auto deleting = tags.permanentlyDeleteTag(id);
        co_await std::move(deleting);
    }
    if (alive.expired()) co_return;
    marked_.clear();
    reload();
}

QCoro::Task<void> TagRecycleBinState::confirmEmptyRecycleBin() {
    std::weak_ptr<bool> alive = alive_;
    const int n = count();
    if (n == 0) co_return;
    const QString text = chinese() ? QStringLiteral("确定要永久删除回收站中的 %1 个标签吗？此操作不可撤销。").arg(n)
                                   : QStringLiteral("Are you sure you want to permanently delete %1 tag(s) from the recycle bin? This cannot be undone.").arg(n);
    auto asking = ask(dtrb::question(dtrb::tr2("Empty Recycle Bin", "清空回收站"), text, dtrb::tr2("Clear", "清空")));
    if (!co_await std::move(asking) || alive.expired()) co_return;
    auto emptying = store().emptyRecycleBin();
    co_await std::move(emptying);
    if (alive.expired()) co_return;
    marked_.clear();
    reload();
    if (isOpen()) showSnack(dtrb::tr2("Recycle bin emptied", "回收站已清空"));
}

namespace TagRecycleBin {

QCoro::Task<void> show(QQuickItem* context) {
    auto* state = new TagRecycleBinState();
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<bool>(context, state, QStringLiteral("ui/tag_center/dialogs/TagRecycleBinDialog.qml"), how, false);
    co_await std::move(showing);
}

}  // namespace TagRecycleBin
