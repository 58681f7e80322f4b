#include "ui/tag_center/dialogs/tag_analytics_dialog.h"

#include "core/tags/tag_service.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "utils/bilingual.h"
#include "utils/json_variant.h"

#include <QtCore/QTimer>

namespace tessik::detail_tag_analytics_dialog {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QVariantMap styleMap(const TagStyle& style) {
    return json::toVariant(style.toJson()).toMap();
}

}  // namespace tessik::detail_tag_analytics_dialog

namespace dtad = tessik::detail_tag_analytics_dialog;

TagAnalyticsState::TagAnalyticsState(std::optional<QList<TaggedNote>> notes, TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), notes_(std::move(notes)), store_(store) {
    computeAnalytics();
}

TagAnalyticsState::~TagAnalyticsState() { *alive_ = false; }

TagServiceV2& TagAnalyticsState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

bool TagAnalyticsState::chinese() const { return interfaceIsChinese(); }

void TagAnalyticsState::computeAnalytics() {
    QList<QStringList> lists;
    for (const TaggedNote& n : notes_.value_or(QList<TaggedNote>())) {
        try {
            lists << (n.tags ? n.tags() : QStringList());
        } catch (const std::exception&) {
            lists << QStringList();
        }
    }
    summary_ = TagAnalyticsSummary::compute(store(), lists);
    Q_EMIT changed();
}

QVariantList TagAnalyticsState::cards() const {
    const TagAnalyticsSummary& s = summary_;
    auto card = [](const QString& caption, const QString& value, const QString& icon, const QString& tone) {
        return QVariantMap{{QStringLiteral("caption"), caption}, {QStringLiteral("value"), value},
                           {QStringLiteral("icon"), icon}, {QStringLiteral("tone"), tone}};
    };
    auto alarm = [](int n) { return n > 0 ? QStringLiteral("error") : QStringLiteral("muted"); };
    return {card(dtad::tr2("Total Tags", "总标签数"), QString::number(s.totalTags), QStringLiteral("label"), QStringLiteral("#1E88E5")),
            card(dtad::tr2("Total Usages", "总使用次数"), QString::number(s.totalUsages), QStringLiteral("bar_chart"), QStringLiteral("#43A047")),
            card(dtad::tr2("Avg per Tag", "平均每个标签"), QString::number(s.avgUsagePerTag, 'f', 1), QStringLiteral("functions"), QStringLiteral("#8E24AA")),
            card(dtad::tr2("Max Depth", "最大深度"), QString::number(s.maxDepth), QStringLiteral("account_tree"), QStringLiteral("#00897B")),
            card(dtad::tr2("Root Tags", "根标签"), QString::number(s.rootCount), QStringLiteral("park"), QStringLiteral("#6D4C41")),
            card(dtad::tr2("Leaf Tags", "叶标签"), QString::number(s.leafCount), QStringLiteral("eco"), QStringLiteral("#7CB342")),
            card(dtad::tr2("Unused", "未使用"), QString::number(s.unusedCount), QStringLiteral("label_off"), alarm(s.unusedCount)),
            card(dtad::tr2("Orphans", "孤立标签"), QString::number(s.orphanCount), QStringLiteral("link_off"), alarm(s.orphanCount))};
}

QVariantMap TagAnalyticsState::row(const TagStats& t, int rank, const QString& detail) const {
    return QVariantMap{{QStringLiteral("id"), t.tagId}, {QStringLiteral("name"), t.name},
                       {QStringLiteral("rank"), rank}, {QStringLiteral("detail"), detail},
                       {QStringLiteral("style"), dtad::styleMap(t.style)}};
}

QVariantList TagAnalyticsState::sections() const {
    const bool zh = chinese();
    QVariantList out;
    auto section = [&](const QString& key, const QString& title, const QString& icon, bool error, const QVariantList& rows) {
        if (rows.isEmpty()) return;
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("title"), title}, {QStringLiteral("icon"), icon},
                           {QStringLiteral("error"), error}, {QStringLiteral("rows"), rows}};
    };
    QVariantList used, linked, unused;
    int rank = 0;
    for (const TagStats& t : summary_.topUsed) {
        used << row(t, ++rank, zh ? QStringLiteral("%1 篇笔记").arg(t.noteCount) : QStringLiteral("%1 notes").arg(t.noteCount));
    }
    rank = 0;
    for (const TagStats& t : summary_.topConnected) {
        if (t.connections() <= 0) continue;
        linked << row(t, ++rank, zh ? QStringLiteral("%1 个连接").arg(t.connections()) : QStringLiteral("%1 connections").arg(t.connections()));
    }
    rank = 0;
    for (const TagStats& t : summary_.unusedTags) unused << row(t, ++rank, dtad::tr2("No notes", "无笔记"));
    section(QStringLiteral("used"), dtad::tr2("Most Used Tags", "最常用标签"), QStringLiteral("trending_up"), false, used);
    section(QStringLiteral("connected"), dtad::tr2("Most Connected Tags", "连接最多"), QStringLiteral("hub"), false, linked);
    section(QStringLiteral("unused"), dtad::tr2("Unused Tags", "未使用标签"), QStringLiteral("label_off"), true, unused);
    return out;
}

QVariantList TagAnalyticsState::orphans() const {
    QVariantList out;
    for (const TagStats& t : summary_.orphanTags) out << row(t, 0, QString());
    return out;
}

void TagAnalyticsState::deleteOrphan(const QString& tagId) {
    const TagNodePtr n = store().getTag(tagId);
    auto running = deleteOrphanTag(tagId, n ? n->name : tagId);
    Q_UNUSED(running)
}

QCoro::Task<void> TagAnalyticsState::deleteOrphanTag(QString tagId, QString name) {
    std::weak_ptr<bool> alive = alive_;
    ConfirmDialogOptions o;
    o.title = dtad::tr2("Confirm Delete", "确认删除");
    o.text = chinese() ? QStringLiteral("确定要删除标签 \"%1\" 吗？此操作不会影响已使用该标签的笔记。").arg(name)
                       : QStringLiteral("Are you sure you want to delete tag \"%1\"? This won't affect notes using this tag.").arg(name);
    o.choices = {ConfirmChoice{QStringLiteral("cancel"), dtad::tr2("Cancel", "取消"), QStringLiteral("text")},
                 ConfirmChoice{QStringLiteral("go"), dtad::tr2("Delete", "删除"), QStringLiteral("danger")}};
    bool yes = false;
    if (confirm_) {
        auto asking = confirm_(o);
        yes = co_await std::move(asking);
    } else if (QQuickWindow* w = window()) {
        auto asking = showConfirmDialog(w->contentItem(), o);
        yes = (co_await std::move(asking)) == QLatin1String("go");
    }
    if (!yes || alive.expired() || !isOpen()) co_return;
    try {
        auto deleting = store().deleteTag(tagId, true);
        co_await std::move(deleting);
    } catch (const std::exception&) {
        co_return;
    }
    if (alive.expired() || !isOpen()) co_return;
    snack_ = dtad::tr2("Tags deleted: ", "已删除标签: ") + name;
    Q_EMIT snackChanged();
    computeAnalytics();
    QTimer::singleShot(2500, this, [this] {
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

namespace TagAnalyticsDialog {

QCoro::Task<void> show(QQuickItem* context, std::optional<QList<TaggedNote>> notes) {
    auto* state = new TagAnalyticsState(std::move(notes));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<bool>(context, state, QStringLiteral("ui/tag_center/dialogs/TagAnalyticsDialog.qml"), how, false);
    co_await std::move(showing);
}

}  // namespace TagAnalyticsDialog
