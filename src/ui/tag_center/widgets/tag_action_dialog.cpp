#include "ui/tag_center/widgets/tag_action_dialog.h"

#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"

namespace tessik::detail_tag_action_dialog {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_tag_action_dialog

namespace dtad = tessik::detail_tag_action_dialog;

TagActionDialogState::TagActionDialogState(Kind kind, QString tagId, TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), kind_(kind), tagId_(std::move(tagId)), store_(store) {
    if (kind_ == Kind::rename || kind_ == Kind::pathRename) initialText_ = tagId_;
    if (kind_ == Kind::membership) {
        excluded_ = tag_edits::membershipExcluded(this->store().graph(), {tagId_});
        if (const TagNodePtr n = this->store().graph().getNode(tagId_)) selection_ = n->parents;
    }
}

TagServiceV2& TagActionDialogState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

bool TagActionDialogState::chinese() const { return interfaceIsChinese(); }

QString TagActionDialogState::kind() const {
    switch (kind_) {
    case Kind::addTag: return QStringLiteral("add");
    case Kind::rename: return QStringLiteral("rename");
    case Kind::sortOrder: return QStringLiteral("sortOrder");
    case Kind::membership: return QStringLiteral("membership");
    case Kind::confirmDelete: return QStringLiteral("delete");
    case Kind::pathRename: return QStringLiteral("pathRename");
    case Kind::newTag: return QStringLiteral("newTag");
    }
    return QString();
}

QString TagActionDialogState::title() const {
    switch (kind_) {
    case Kind::addTag:
        return parentId_ ? dtad::tr2("Add Included Tag", "添加包含项") : dtad::tr2("Add Top-level Tag", "添加顶级标签");
    case Kind::rename:
    case Kind::pathRename: return dtad::tr2("Rename Tag", "重命名标签");
    case Kind::sortOrder: return dtad::tr2("Set Sort Order", "设置排序序号");
    case Kind::membership:
        return bilingual(QStringLiteral("Edit Memberships for \"%1\"").arg(tagId_), QStringLiteral("编辑 \"%1\" 的所属").arg(tagId_));
    case Kind::confirmDelete: return dtad::tr2("Confirm Delete", "确认删除");
    case Kind::newTag: return dtad::tr2("New Tag", "新建标签");
    }
    return QString();
}

QString TagActionDialogState::lead() const {
    if (kind_ == Kind::addTag && parentId_) {
        return bilingual(QStringLiteral("New tag will belong to \"%1\"").arg(*parentId_),
                         QStringLiteral("新标签将归属到 \"%1\"").arg(*parentId_));
    }
    if (kind_ == Kind::sortOrder) {
        return dtad::tr2("Lower numbers appear first. Leave empty or clear to use default sorting.",
                         "数值越小越靠前。留空或清除将使用默认排序。");
    }
    if (kind_ == Kind::confirmDelete) {
        return bilingual(QStringLiteral("Are you sure you want to delete tag \"%1\"? This won't affect notes using this tag.")
                             .arg(tagId_),
                         QStringLiteral("确定要删除标签 \"%1\" 吗？此操作不会影响已使用该标签的笔记。").arg(tagId_));
    }
    return QString();
}

QString TagActionDialogState::note() const {
    if (kind_ == Kind::rename || kind_ == Kind::pathRename) {
        return dtad::tr2("Note: This will modify all notes containing this tag.", "注意：这将修改所有包含此标签的笔记。");
    }
    return QString();
}

void TagActionDialogState::setCurrentOrder(std::optional<qint64> order) {
    currentOrder_ = order;
    initialText_ = order ? QString::number(*order) : QString();
}

std::optional<qint64> TagActionDialogState::parseSortOrder(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return -1;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

void TagActionDialogState::answer(QVariant value) {
    result_ = std::move(value);
    finish();
}

bool TagActionDialogState::submit(const QString& text) {
    const QString t = text.trimmed();
    switch (kind_) {
    case Kind::addTag:
    case Kind::newTag:
        if (t.isEmpty()) return false;
        answer(t);
        return true;
    case Kind::rename:
        if (t.isEmpty() || t == tagId_) return false;
        answer(t);
        return true;
    case Kind::sortOrder:
        // A text that is no number closes without a change.
        if (const std::optional<qint64> n = parseSortOrder(text)) {
            answer(QVariant::fromValue(*n));
        } else {
            finish();
        }
        return true;
    case Kind::membership: answer(selection_); return true;
    case Kind::confirmDelete: answer(true); return true;
    case Kind::pathRename:
        // Closes in any case; a blank text answers nothing.
        if (t.isEmpty()) {
            finish();
        } else {
            answer(t);
        }
        return true;
    }
    return false;
}

void TagActionDialogState::clearOrder() {
    if (kind_ == Kind::sortOrder) answer(QVariant::fromValue(qint64(-1)));
}

void TagActionDialogState::cancel() {
    if (kind_ == Kind::confirmDelete) {
        answer(false);
        return;
    }
    finish();
}

void TagActionDialogState::toggle(const QString& tagId, bool checked) {
    if (kind_ != Kind::membership) return;
    if (!checked) {
        selection_.removeAll(tagId);
    } else if (!selection_.contains(tagId)) {
        if (const std::optional<QString> refused = tag_edits::membershipRefusal(store().graph(), tagId_, tagId)) {
            SignalService::instance().post(SignalType::error, *refused);
        } else {
            selection_ << tagId;
        }
    }
    Q_EMIT selectionChanged();
}

void TagActionDialogState::clearAll() {
    selection_.clear();
    Q_EMIT selectionChanged();
}

QVariantList TagActionDialogState::chosen() const {
    QVariantList out;
    const Brightness b = theme()->dark() ? Brightness::dark : Brightness::light;
    for (const QString& id : selection_) {
        out << QVariantMap{{QStringLiteral("tagId"), id}, {QStringLiteral("color"), store().getStyle(id).getPrimaryColor(b)}};
    }
    return out;
}

QVariantList TagActionDialogState::candidates() const {
    QVariantList out;
    if (kind_ != Kind::membership) return out;
    const Brightness b = theme()->dark() ? Brightness::dark : Brightness::light;
    for (const TagNodePtr& n : store().graph().nodes()) {
        if (excluded_.contains(n->tagId)) continue;
        out << QVariantMap{{QStringLiteral("tagId"), n->tagId},
                           {QStringLiteral("name"), n->name},
                           {QStringLiteral("checked"), selection_.contains(n->tagId)},
                           {QStringLiteral("color"), store().getStyle(n->tagId).getPrimaryColor(b)}};
    }
    return out;
}

namespace tag_action_dialogs {


QCoro::Task<std::optional<QString>> askNewTag(QQuickItem* context, std::optional<QString> parentId, bool paletteForm) {
    using K = TagActionDialogState::Kind;
    auto* state = new TagActionDialogState(paletteForm ? K::newTag : K::addTag, QString());
    state->setParentId(std::move(parentId));
    auto showing = runDialog<QVariant>(context, state, QStringLiteral("ui/tag_center/widgets/TagActionDialog.qml"),
                                       DialogPresentation(), QVariant());
    const QVariant v = co_await std::move(showing);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toString();
}

QCoro::Task<std::optional<QString>> askRename(QQuickItem* context, QString tagId) {
    auto* state = new TagActionDialogState(TagActionDialogState::Kind::rename, tagId);
    auto showing = runDialog<QVariant>(context, state, QStringLiteral("ui/tag_center/widgets/TagActionDialog.qml"),
                                       DialogPresentation(), QVariant());
    const QVariant v = co_await std::move(showing);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toString();
}

QCoro::Task<std::optional<QStringList>> askMemberships(QQuickItem* context, QString tagId) {
    auto* state = new TagActionDialogState(TagActionDialogState::Kind::membership, tagId);
    auto showing = runDialog<QVariant>(context, state, QStringLiteral("ui/tag_center/widgets/TagActionDialog.qml"),
                                       DialogPresentation(), QVariant());
    const QVariant v = co_await std::move(showing);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toStringList();
}

QCoro::Task<std::optional<qint64>> askSortOrder(QQuickItem* context, std::optional<qint64> current) {
    auto* state = new TagActionDialogState(TagActionDialogState::Kind::sortOrder, QString());
    state->setCurrentOrder(current);
    auto showing = runDialog<QVariant>(context, state, QStringLiteral("ui/tag_center/widgets/TagActionDialog.qml"),
                                       DialogPresentation(), QVariant());
    const QVariant v = co_await std::move(showing);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toLongLong();
}

QCoro::Task<std::optional<bool>> askDelete(QQuickItem* context, QString tagId) {
    auto* state = new TagActionDialogState(TagActionDialogState::Kind::confirmDelete, tagId);
    auto showing = runDialog<QVariant>(context, state, QStringLiteral("ui/tag_center/widgets/TagActionDialog.qml"),
                                       DialogPresentation(), QVariant());
    const QVariant v = co_await std::move(showing);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toBool();
}

QCoro::Task<std::optional<QString>> askPathRename(QQuickItem* context, QString label) {
    auto* state = new TagActionDialogState(TagActionDialogState::Kind::pathRename, label);
    auto showing = runDialog<QVariant>(context, state, QStringLiteral("ui/tag_center/widgets/TagActionDialog.qml"),
                                       DialogPresentation(), QVariant());
    const QVariant v = co_await std::move(showing);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toString();
}

}  // namespace tag_action_dialogs
