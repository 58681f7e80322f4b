#include "ui/tag_center/tag_center_page.h"

#include "ui/tag_center/dialogs/tag_style_editor.h"

#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "models/tag_clock.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/common/passing_texts.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <cmath>

namespace tessik::detail_tag_center_page {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

const char* const kModes[] = {"tree", "card", "cloud", "list"};

QVariantMap chipOf(const TagServiceV2& store, const TagNodePtr& n) {
    return QVariantMap{{QStringLiteral("tagId"), n->tagId},
                       {QStringLiteral("name"), n->name},
                       {QStringLiteral("style"), tag_center_views::styleMap(store, n->tagId)}};
}

}  // namespace tessik::detail_tag_center_page

namespace dtcp = tessik::detail_tag_center_page;
namespace tcv = tag_center_views;

TagCenterPage::TagCenterPage(std::optional<QList<TaggedNote>> notes, TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), store_(store), notes_(std::move(notes)),
      viewMode_(QStringLiteral("tree")) {
    loadStatistics();
    loadNoteCounts();
    updates_ = connect(&this->store(), &TagServiceV2::updates, this, [this](const TagUpdateEvent&) {
        loadStatistics();
        loadNoteCounts();
        rebuild();
    });
    connect(this, &DialogController::layoutChanged, this, [this] {
        // A screen that shrank keeps the frame within the new bounds.
        updateOffset(0, 0);
    });
}

TagCenterPage::~TagCenterPage() {
    *alive_ = false;
    disconnect(updates_);
}

TagServiceV2& TagCenterPage::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

QCoro::Task<std::optional<QString>> TagCenterPage::showAsDialog(QQuickItem* context,
                                                                std::optional<QList<TaggedNote>> notes,
                                                                BatchApplied onBatchApplied) {
    auto* page = new TagCenterPage(std::move(notes));
    page->setBatchApplied(std::move(onBatchApplied));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 77);
    auto showing = runDialog<std::optional<QString>>(context, page, QStringLiteral("ui/tag_center/TagCenterPanel.qml"),
                                                     how, std::nullopt);
    co_return co_await std::move(showing);
}

bool TagCenterPage::chinese() const { return interfaceIsChinese(); }

QVariantList TagCenterPage::viewModes() const {
    QVariantList out;
    for (const char* m : dtcp::kModes) {
        const QString mode = QString::fromLatin1(m);
        QString label;
        QString icon;
        if (mode == QLatin1String("tree")) {
            label = dtcp::tr2("Tree", "树状");
            icon = QStringLiteral("account_tree");
        } else if (mode == QLatin1String("card")) {
            label = dtcp::tr2("Cards", "卡片");
            icon = QStringLiteral("grid_view");
        } else if (mode == QLatin1String("cloud")) {
            label = dtcp::tr2("Cloud", "云状");
            icon = QStringLiteral("cloud");
        } else {
            label = dtcp::tr2("List", "列表");
            icon = QStringLiteral("list");
        }
        out << QVariantMap{{QStringLiteral("mode"), mode}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}};
    }
    return out;
}

// ---- Statistics ------------------------------------------------------------------

void TagCenterPage::loadStatistics() {
    const TagGraph& graph = store().graph();
    const QList<TagNodePtr> live = graph.nodes();
    totalTagCount_ = int(live.size());
    orphanTagCount_ = 0;
    // One pass for the tags with a live child; asking each tag for its
    // children read the whole graph once per tag.
    QSet<QString> withChildren;
    for (const TagNodePtr& n : live) {
        for (const QString& p : n->parents) withChildren.insert(p);
    }
    for (const TagNodePtr& n : live) {
        if (n->parents.isEmpty() && !withChildren.contains(n->tagId)) ++orphanTagCount_;
    }
    Q_EMIT statsChanged();
}

void TagCenterPage::loadNoteCounts() {
    if (notes_) noteCounts_ = store().getTagNoteCounts(*notes_);
}

QVariantList TagCenterPage::recentTags() const {
    QVariantList out;
    for (const TagNodePtr& n : store().getRecentlyUsedTags()) out << dtcp::chipOf(store(), n);
    return out;
}

void TagCenterPage::refreshFromView() {
    if (!selectedTagId_.isEmpty() && !store().graph().tagIds().contains(selectedTagId_)) {
        selectedTagId_.clear();
        Q_EMIT viewChanged();
    }
    loadStatistics();
    loadNoteCounts();
    rebuild();
}

// ---- Layout ----------------------------------------------------------------------

bool TagCenterPage::compact() const { return windowWidth() < kCompactBelow; }

double TagCenterPage::insetH() const { return windowWidth() > kWideAbove ? 0.08 * windowWidth() : 16; }

double TagCenterPage::insetV() const { return windowWidth() > kWideAbove ? 0.05 * windowHeight() : 24; }

void TagCenterPage::updateOffset(double dx, double dy) {
    const double w = 0.4 * windowWidth();
    const double h = 0.4 * windowHeight();
    const double x = std::clamp(offsetX_ + dx, -w, w);
    const double y = std::clamp(offsetY_ + dy, -h, h);
    if (x == offsetX_ && y == offsetY_) return;
    offsetX_ = x;
    offsetY_ = y;
    Q_EMIT offsetChanged();
}

void TagCenterPage::recenter() {
    if (offsetX_ == 0 && offsetY_ == 0) return;
    offsetX_ = 0;
    offsetY_ = 0;
    Q_EMIT offsetChanged();
}

// ---- Page state ------------------------------------------------------------------

void TagCenterPage::setViewMode(const QString& mode) {
    if (mode == viewMode_) return;
    bool known = false;
    for (const char* m : dtcp::kModes) known = known || mode == QLatin1String(m);
    if (!known) return;
    viewMode_ = mode;
    // The list's own selection and sort do not outlive it.
    listSelected_.clear();
    listSort_ = tcv::SortOption::name;
    listAscending_ = true;
    Q_EMIT viewChanged();
    rebuild();
}

void TagCenterPage::setSearchQuery(const QString& text) {
    if (text == searchQuery_) return;
    searchQuery_ = text;
    Q_EMIT viewChanged();
    rebuild();
}

void TagCenterPage::selectTag(const QString& tagId) {
    selectedTagId_ = tagId;
    Q_EMIT viewChanged();
    rebuild();
}

void TagCenterPage::toggleSelection(const QString& tagId, bool selected) {
    selectedTagIds_.removeAll(tagId);
    if (selected) selectedTagIds_ << tagId;
    Q_EMIT viewChanged();
    rebuild();
}

void TagCenterPage::clearSelection() {
    if (selectedTagIds_.isEmpty()) return;
    selectedTagIds_.clear();
    Q_EMIT viewChanged();
    rebuild();
}

void TagCenterPage::filterNotes(const QString& tagId) {
    result_ = tagId;
    finish();
}

void TagCenterPage::close() {
    result_.reset();
    finish();
}

bool TagCenterPage::handleKey(int key, int modifiers) {
    if (!prompt_.isEmpty()) return false;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (key == Qt::Key_F && mods.testFlag(Qt::ControlModifier)) {
        Q_EMIT focusSearch();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (!searchQuery_.isEmpty()) {
            setSearchQuery(QString());
            return true;
        }
        if (!selectedTagId_.isEmpty()) {
            selectTag(QString());
            return true;
        }
        return false;
    }
    if (selectedTagId_.isEmpty()) return false;
    if (key == Qt::Key_Delete) {
        askDelete();
        return true;
    }
    if (key == Qt::Key_F2) {
        askRename(selectedTagId_);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        showStyleEditor(selectedTagId_);
        return true;
    }
    return false;
}

void TagCenterPage::escapePressed() {
    if (inlineEditing_) {
        inlineEditing_ = false;
        Q_EMIT inlineEditCancelled();
        return;
    }
    if (!prompt_.isEmpty()) {
        cancelPrompt();
        return;
    }
    // With no search and no selection left to clear, Escape leaves the dialog.
    if (!handleKey(Qt::Key_Escape, 0)) close();
}

// ---- Rows ------------------------------------------------------------------------

bool TagCenterPage::hasTags() const { return !tcv::filtered(store().graph(), searchQuery_).isEmpty(); }

QString TagCenterPage::emptyText() const {
    return searchQuery_.isEmpty() ? dtcp::tr2("No tags yet", "暂无标签") : dtcp::tr2("No matching results", "无匹配结果");
}

QString TagCenterPage::listSort() const {
    return listSort_ == tcv::SortOption::name ? QStringLiteral("name") : QStringLiteral("children");
}

QVariantList TagCenterPage::listRows() const {
    QVariantList out;
    const TagGraph& graph = store().graph();
    const Brightness b = theme()->dark() ? Brightness::dark : Brightness::light;
    for (const QString& id : tcv::listOrder(graph, searchQuery_, listSort_, listAscending_)) {
        const TagNodePtr n = graph.getNode(id);
        QVariantMap row = dtcp::chipOf(store(), n);
        row.insert(QStringLiteral("belongsTo"), n->parents.isEmpty() ? QStringLiteral("—") : n->parents.first());
        row.insert(QStringLiteral("hasParent"), !n->parents.isEmpty());
        row.insert(QStringLiteral("includes"), int(graph.getEffectiveChildren(id).size()));
        row.insert(QStringLiteral("checked"), listSelected_.contains(id));
        row.insert(QStringLiteral("current"), id == selectedTagId_);
        row.insert(QStringLiteral("color"), store().getStyle(id).getPrimaryColor(b));
        out << row;
    }
    return out;
}

bool TagCenterPage::listAllChecked() const {
    const int shown = int(tcv::filtered(store().graph(), searchQuery_).size());
    return shown > 0 && listSelected_.size() == shown;
}

QVariantList TagCenterPage::cardRows() const {
    QVariantList out;
    const TagGraph& graph = store().graph();
    const Brightness b = theme()->dark() ? Brightness::dark : Brightness::light;
    const qint64 now = tag_clock::nowMs();
    for (const QString& id : tcv::cardOrder(graph, searchQuery_)) {
        const TagNodePtr n = graph.getNode(id);
        const TagStyle style = store().getStyle(id);
        QVariantMap row = dtcp::chipOf(store(), n);
        row.insert(QStringLiteral("noteCount"), noteCounts_.value(id, 0));
        row.insert(QStringLiteral("childCount"), int(graph.getEffectiveChildren(id).size()));
        row.insert(QStringLiteral("variant"), tcv::variantWord(enumName(style.variant)));
        row.insert(QStringLiteral("color"), style.getPrimaryColor(b));
        row.insert(QStringLiteral("glow"), style.glowIntensity.value_or(0) > 0);
        row.insert(QStringLiteral("tooltip"), tcv::cardTooltip(store(), id, now));
        row.insert(QStringLiteral("current"), id == selectedTagId_);
        row.insert(QStringLiteral("marked"), selectedTagIds_.contains(id));
        out << row;
    }
    return out;
}

QVariantList TagCenterPage::cloudRows() const {
    QVariantList out;
    const TagGraph& graph = store().graph();
    for (const tcv::CloudChip& c : tcv::cloudChips(graph, searchQuery_, noteCounts_)) {
        const TagNodePtr n = graph.getNode(c.tagId);
        out << QVariantMap{{QStringLiteral("tagId"), c.tagId},
                           {QStringLiteral("name"), n->name},
                           {QStringLiteral("scale"), c.scale},
                           {QStringLiteral("style"), tcv::styleMap(store(), c.tagId, c.scale)},
                           {QStringLiteral("current"), c.tagId == selectedTagId_}};
    }
    return out;
}

// ---- List view -------------------------------------------------------------------

void TagCenterPage::sortListBy(const QString& column) {
    const tcv::SortOption option = column == QLatin1String("children") ? tcv::SortOption::children : tcv::SortOption::name;
    if (option == listSort_) {
        listAscending_ = !listAscending_;
    } else {
        listSort_ = option;
        listAscending_ = true;
    }
    rebuild();
}

void TagCenterPage::toggleListRow(const QString& tagId) {
    if (!listSelected_.removeOne(tagId)) listSelected_ << tagId;
    rebuild();
}

void TagCenterPage::toggleListAll() {
    if (listAllChecked()) {
        listSelected_.clear();
    } else {
        // Every live tag, those the search hides included.
        listSelected_.clear();
        for (const TagNodePtr& n : store().graph().nodes()) listSelected_ << n->tagId;
    }
    rebuild();
}

void TagCenterPage::clearListSelection() {
    listSelected_.clear();
    rebuild();
}

// ---- Questions -------------------------------------------------------------------

void TagCenterPage::openPrompt(const QString& kind, const QString& tagId, const QString& value) {
    prompt_ = kind;
    promptTagId_ = tagId;
    promptValue_ = value;
    Q_EMIT promptChanged();
}

void TagCenterPage::cancelPrompt() {
    if (prompt_.isEmpty()) return;
    openPrompt(QString());
}

QString TagCenterPage::promptTitle() const {
    if (prompt_ == QLatin1String("rename")) return dtcp::tr2("Rename Tag", "重命名标签");
    if (prompt_ == QLatin1String("delete")) return dtcp::tr2("Confirm Delete", "确认删除");
    if (prompt_ == QLatin1String("create")) return dtcp::tr2("New Tag", "新建标签");
    if (prompt_ == QLatin1String("batchDelete") || prompt_ == QLatin1String("listBatchDelete")) {
        return dtcp::tr2("Batch Delete", "批量删除");
    }
    if (prompt_ == QLatin1String("membership")) {
        if (membershipTargets_.size() == 1 && promptValue_ == QLatin1String("single")) {
            return bilingual(QStringLiteral("Edit Memberships for \"%1\"").arg(membershipTargets_.first()),
                             QStringLiteral("编辑 \"%1\" 的所属").arg(membershipTargets_.first()));
        }
        return dtcp::tr2("Edit Memberships", "编辑所属");
    }
    return QString();
}

QString TagCenterPage::promptText() const {
    if (prompt_ == QLatin1String("delete")) {
        return bilingual(QStringLiteral("Are you sure you want to delete tag \"%1\"? This won't affect notes using this tag.")
                             .arg(promptTagId_),
                         QStringLiteral("确定要删除标签 \"%1\" 吗？此操作不会影响已使用该标签的笔记。").arg(promptTagId_));
    }
    if (prompt_ == QLatin1String("batchDelete")) {
        return bilingual(QStringLiteral("Are you sure you want to delete the selected tags? This will delete "),
                         QStringLiteral("确定要删除选中的标签吗？将删除 ")) +
               QString::number(selectedTagIds_.size());
    }
    if (prompt_ == QLatin1String("listBatchDelete")) {
        return bilingual(QStringLiteral("Are you sure you want to delete the selected tags? This will delete %1"),
                         QStringLiteral("确定要删除选中的标签吗？将删除 %1"))
            .arg(listSelected_.size());
    }
    if (prompt_ == QLatin1String("rename") && promptValue_ == QLatin1String("list")) {
        return dtcp::tr2("Note: This will modify all notes containing this tag.", "注意：这将修改所有包含此标签的笔记。");
    }
    return QString();
}

void TagCenterPage::askRename(const QString& tagId) {
    if (!store().getTag(tagId)) return;
    // The list's dialog adds its note and refuses the unchanged id.
    openPrompt(QStringLiteral("rename"), tagId,
               viewMode_ == QLatin1String("list") ? QStringLiteral("list") : QStringLiteral("page"));
}

void TagCenterPage::showStyleEditor(const QString& tagId) { track(styleEditorTask(tagId)); }

QCoro::Task<void> TagCenterPage::styleEditorTask(QString tagId) {
    std::weak_ptr<bool> alive = alive_;
    QQuickWindow* w = window();
    QPointer<QQuickItem> context = w ? w->contentItem() : nullptr;
    auto marking = store().markTagUsed(tagId);
    co_await std::move(marking);
    if (alive.expired() || !context || !isOpen()) co_return;
    auto showing = TagStyleEditor::show(context, tagId);
    co_await std::move(showing);
    if (alive.expired()) co_return;
    rebuild();
}

void TagCenterPage::askDelete() {
    if (selectedTagId_.isEmpty()) return;
    openPrompt(QStringLiteral("delete"), selectedTagId_);
}

void TagCenterPage::askCreate() { openPrompt(QStringLiteral("create")); }

void TagCenterPage::askBatchDelete() {
    if (selectedTagIds_.isEmpty()) return;
    openPrompt(QStringLiteral("batchDelete"));
}

void TagCenterPage::askListBatchDelete() {
    if (listSelected_.isEmpty()) return;
    openPrompt(QStringLiteral("listBatchDelete"));
}

bool TagCenterPage::submitPrompt(const QString& text) {
    const QString kind = prompt_;
    const QString tagId = promptTagId_;
    const QString trimmed = text.trimmed();
    const bool batch = promptValue_ == QLatin1String("batch");
    if (kind == QLatin1String("rename")) {
        if (trimmed.isEmpty()) return false;
        if (promptValue_ == QLatin1String("list") && trimmed == tagId) return false;
        openPrompt(QString());
        track(rename(tagId, trimmed));
        return true;
    }
    if (kind == QLatin1String("create")) {
        if (trimmed.isEmpty()) return false;
        openPrompt(QString());
        track(createTag(trimmed));
        return true;
    }
    openPrompt(QString());
    if (kind == QLatin1String("delete")) track(deleteSelected());
    if (kind == QLatin1String("batchDelete")) track(batchDelete(selectedTagIds_, false));
    if (kind == QLatin1String("listBatchDelete")) track(batchDelete(listSelected_, true));
    if (kind == QLatin1String("membership")) {
        track(applyMembership(membershipTargets_, membershipChosen_, batch));
    }
    return true;
}

void TagCenterPage::createPicked(const QString& tagId) {
    if (prompt_ != QLatin1String("create") || tagId.isEmpty()) return;
    openPrompt(QString());
    track(createTag(tagId));
}

void TagCenterPage::renameFromCard(const QString& tagId, const QString& newName) {
    const TagNodePtr n = store().getTag(tagId);
    if (!n) return;
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty() || trimmed == n->name) return;
    track(rename(tagId, trimmed));
}

void TagCenterPage::track(QCoro::Task<void> task) {
    ++runningCount_;
    std::weak_ptr<bool> alive = alive_;
    task.then([this, alive] {
        if (!alive.expired()) --runningCount_;
    });
}

void TagCenterPage::showSnack(const QString& text, bool error, int ms) {
    snack_ = text;
    snackError_ = error;
    const quint64 serial = ++snackSerial_;
    Q_EMIT snackChanged();
    passing_texts::shown(QStringLiteral("tagCenterSnackText"), text);
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(ms, this, [this, alive, serial] {
        if (alive.expired() || serial != snackSerial_) return;
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

// ---- Tag operations --------------------------------------------------------------

QCoro::Task<void> TagCenterPage::rename(QString oldId, QString newText) {
    std::weak_ptr<bool> alive = alive_;
    tag_edits::RenameOutcome out;
    try {
        auto renaming = tag_edits::renameByRecreation(store(), oldId, newText);
        out = co_await std::move(renaming);
    } catch (const AppError& e) {
        if (!alive.expired()) showSnack(e.message(), true, 5000);
        co_return;
    }
    if (alive.expired()) co_return;
    if (out.kind == tag_edits::RenameOutcome::Kind::exists) {
        showSnack(out.message, true);
        co_return;
    }
    if (out.kind != tag_edits::RenameOutcome::Kind::renamed) co_return;
    if (selectedTagId_ == oldId) selectedTagId_ = out.newId;
    for (QString& id : selectedTagIds_) {
        if (id == oldId) id = out.newId;
    }
    listSelected_.removeAll(oldId);
    Q_EMIT viewChanged();
    loadStatistics();
    loadNoteCounts();
    rebuild();
    // Both tags stay when the old one could not be binned: say so after the rename.
    if (out.errorMessage.isEmpty()) {
        showSnack(out.message);
    } else {
        showSnack(out.message + QStringLiteral("\n") + out.errorMessage, true, 5000);
    }
}

QCoro::Task<void> TagCenterPage::deleteSelected() {
    std::weak_ptr<bool> alive = alive_;
    const QString id = selectedTagId_;
    if (id.isEmpty()) co_return;
    bool deleted = false;
    try {
        auto deleting = store().deleteTag(id);
        deleted = co_await std::move(deleting);
    } catch (const AppError& e) {
        if (!alive.expired()) showSnack(e.message(), true, 5000);
        co_return;
    }
    if (alive.expired()) co_return;
    if (!deleted) {
        showSnack(tag_edits::deleteRefusedText(), true, 5000);
        co_return;
    }
    showSnack(dtcp::tr2("Tags deleted", "已删除标签") + QStringLiteral(": ") + id);
    selectedTagId_.clear();
    Q_EMIT viewChanged();
    loadStatistics();
    rebuild();
}

QCoro::Task<void> TagCenterPage::batchDelete(QStringList ids, bool fromList) {
    std::weak_ptr<bool> alive = alive_;
    QStringList failed;
    int deleted = 0;
    for (const QString& id : ids) {
        bool ok = false;
        try {
            auto deleting = store().deleteTag(id);
            ok = co_await std::move(deleting);
        } catch (const AppError&) {
            ok = false;
        }
        if (alive.expired()) co_return;
        if (ok) {
            ++deleted;
        } else {
            failed << id;
        }
    }
    if (fromList) {
        listSelected_.clear();
    } else {
        selectedTagIds_.clear();
    }
    if (!selectedTagId_.isEmpty() && !store().graph().tagIds().contains(selectedTagId_)) selectedTagId_.clear();
    Q_EMIT viewChanged();
    loadStatistics();
    rebuild();
    if (!fromList || failed.isEmpty()) {
        showSnack(dtcp::tr2("Tags deleted", "已删除标签") + QStringLiteral(": ") + QString::number(deleted));
    } else if (deleted == 0) {
        showSnack(QStringLiteral("删除失败：%1（相关笔记已加密，需先解锁）").arg(failed.join(QStringLiteral(", "))), true, 5000);
    } else {
        showSnack(QStringLiteral("已删除 %1 个标签，%2 个失败（笔记已加密）").arg(deleted).arg(failed.size()), true, 5000);
    }
}

QCoro::Task<void> TagCenterPage::createTag(QString text) {
    std::weak_ptr<bool> alive = alive_;
    const QString id = text.trimmed();
    if (id.isEmpty()) co_return;
    if (!store().graph().tagIds().contains(id)) {
        // A binned tag under that name is replaced, as creating one does anywhere.
        store().graph().addTag(TagNode(id, id));
        try {
            auto saving = store().saveStyles();
            co_await std::move(saving);
        } catch (const AppError& e) {
            if (!alive.expired()) showSnack(e.message(), true, 5000);
            co_return;
        }
    }
    if (alive.expired()) co_return;
    loadStatistics();
    selectedTagId_ = id;
    Q_EMIT viewChanged();
    rebuild();
}

// ---- Memberships -----------------------------------------------------------------

void TagCenterPage::openMembership(const QString& tagId) {
    const TagNodePtr n = store().graph().getNode(tagId);
    if (!n) return;
    membershipTargets_ = {tagId};
    membershipChosen_ = n->parents;
    openPrompt(QStringLiteral("membership"), tagId, QStringLiteral("single"));
}

void TagCenterPage::openBatchMembership() {
    if (listSelected_.isEmpty()) return;
    membershipTargets_ = listSelected_;
    membershipChosen_.clear();
    openPrompt(QStringLiteral("membership"), QString(), QStringLiteral("batch"));
}

void TagCenterPage::toggleMembership(const QString& tagId, bool checked) {
    if (prompt_ != QLatin1String("membership")) return;
    if (!checked) {
        membershipChosen_.removeAll(tagId);
        Q_EMIT promptChanged();
        return;
    }
    if (membershipChosen_.contains(tagId)) return;
    if (promptValue_ == QLatin1String("single")) {
        if (const std::optional<QString> refused =
                tag_edits::membershipRefusal(store().graph(), membershipTargets_.value(0), tagId)) {
            showSnack(*refused, true);
            Q_EMIT promptChanged();  // the box goes back to unchecked
            return;
        }
    }
    membershipChosen_ << tagId;
    Q_EMIT promptChanged();
}

void TagCenterPage::clearMemberships() {
    membershipChosen_.clear();
    Q_EMIT promptChanged();
}

QVariantList TagCenterPage::membershipChosen() const {
    QVariantList out;
    const Brightness b = theme()->dark() ? Brightness::dark : Brightness::light;
    for (const QString& id : membershipChosen_) {
        out << QVariantMap{{QStringLiteral("tagId"), id}, {QStringLiteral("color"), store().getStyle(id).getPrimaryColor(b)}};
    }
    return out;
}

QVariantList TagCenterPage::membershipCandidates() const {
    QVariantList out;
    if (prompt_ != QLatin1String("membership")) return out;
    const TagGraph& graph = store().graph();
    const Brightness b = theme()->dark() ? Brightness::dark : Brightness::light;
    for (const QString& id : tag_edits::membershipCandidates(graph, membershipTargets_)) {
        const TagNodePtr n = graph.getNode(id);
        QString parents;
        if (!n->parents.isEmpty()) {
            parents = QStringLiteral("← ") + n->parents.first();
            if (n->parents.size() > 1) parents += QStringLiteral(" +%1").arg(n->parents.size() - 1);
        }
        out << QVariantMap{{QStringLiteral("tagId"), id},
                           {QStringLiteral("name"), n->name},
                           {QStringLiteral("parents"), parents},
                           {QStringLiteral("checked"), membershipChosen_.contains(id)},
                           {QStringLiteral("color"), store().getStyle(id).getPrimaryColor(b)}};
    }
    return out;
}

QCoro::Task<void> TagCenterPage::applyMembership(QStringList targets, QStringList chosen, bool batch) {
    std::weak_ptr<bool> alive = alive_;
    tag_edits::MembershipOutcome out;
    try {
        auto applying = tag_edits::applyMemberships(store(), targets, chosen);
        out = co_await std::move(applying);
    } catch (const AppError& e) {
        if (!alive.expired()) showSnack(e.message(), true, 5000);
        co_return;
    }
    if (alive.expired()) co_return;
    if (batch) listSelected_.clear();
    loadStatistics();
    rebuild();
    showSnack(out.message, !out.kept.isEmpty(), out.kept.isEmpty() ? 2500 : 5000);
}

// ---- Menu ------------------------------------------------------------------------

void TagCenterPage::showTagMenu(const QString& tagId, QQuickItem* view, QPointF globalPosition) {
    if (!store().getTag(tagId)) return;
    tag_center::TagMenuFlags flags;
    flags.showManageTags = false;
    std::weak_ptr<bool> alive = alive_;
    QPointer<QQuickItem> host = view;
    tag_center::showTagContextMenu(view, globalPosition, true, tagId, flags, theme()->onSurface(), theme()->surface(),
                                   [this, alive, host](std::optional<tag_center::TagContextResult> result) {
        if (!result || alive.expired()) return;
        if (result->action == tag_center::TagContextAction::viewInferenceDetails) {
            Q_EMIT reviewRequested();
            return;
        }
        track(runMenuAction(host, *result));
    });
}

tag_center::TagContextCallbacks TagCenterPage::menuCallbacks() {
    std::weak_ptr<bool> alive = alive_;
    tag_center::TagContextCallbacks callbacks;
    callbacks.onFilterNotes = [this, alive](QString id) {
        if (!alive.expired()) filterNotes(id);
    };
    callbacks.onRefresh = [this, alive] {
        if (!alive.expired()) refreshFromView();
    };
    callbacks.onEditStyle = [this, alive](QString id) {
        if (!alive.expired()) showStyleEditor(id);
    };
    return callbacks;
}

QCoro::Task<void> TagCenterPage::runMenuAction(QPointer<QQuickItem> view, tag_center::TagContextResult result) {
    tag_center::TagActionContext context;
    context.item = view;
    context.store = store_;
    std::weak_ptr<bool> alive = alive_;
    // The pane may be left for another view meanwhile; the page is what must still be open.
    context.mountedTest = [this, alive] { return !alive.expired() && isOpen(); };
    context.prompts = menuPrompts_;
    if (timers_) context.timers = timers_;
    auto handling = tag_center::handleTagContextResult(context, result, menuCallbacks());
    co_await std::move(handling);
}
