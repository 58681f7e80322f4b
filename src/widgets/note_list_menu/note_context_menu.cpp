#include "widgets/note_list_menu/note_context_menu.h"

#include "models/note_model.h"
#include "widgets/frosted_menu.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtQuick/QQuickWindow>

namespace tessik::detail_note_context_menu {

using C = NoteMenuCallbacks;

const QHash<QString, C::OnNote C::*>& singleActions() {
    static const QHash<QString, C::OnNote C::*> table{
        {QStringLiteral("open_in_new_window"), &C::onOpenInNewWindow}, {QStringLiteral("pin"), &C::onTogglePin},
        {QStringLiteral("toggle_hidden"), &C::onToggleHidden},       {QStringLiteral("rename"), &C::onRename},
        {QStringLiteral("delete"), &C::onDelete},                    {QStringLiteral("export"), &C::onExport},
        {QStringLiteral("set_np"), &C::onLockNote},                  {QStringLiteral("clear_np"), &C::onUnlockNote},
        {QStringLiteral("reveal"), &C::onReveal},                    {QStringLiteral("move_to_vault"), &C::onMoveToVault},
        {QStringLiteral("copy_to_vault"), &C::onCopyToVault},        {QStringLiteral("copy_link"), &C::onCopyLink},
        {QStringLiteral("duplicate"), &C::onDuplicate},              {QStringLiteral("set_created_at"), &C::onSetCreatedAt},
        {QStringLiteral("set_reminder"), &C::onSetReminder},         {QStringLiteral("properties"), &C::onProperties},
        {QStringLiteral("history"), &C::onHistory},
    };
    return table;
}

// Pin and hide share one callback each: it stores the flags as they stand.
const QHash<QString, C::OnNotes C::*>& batchActions() {
    static const QHash<QString, C::OnNotes C::*> table{
        {QStringLiteral("batch_pin_all"), &C::onBatchPin},   {QStringLiteral("batch_unpin_all"), &C::onBatchPin},
        {QStringLiteral("batch_hide_all"), &C::onBatchHide}, {QStringLiteral("batch_unhide_all"), &C::onBatchHide},
        {QStringLiteral("batch_tags"), &C::onBatchTags},     {QStringLiteral("batch_delete"), &C::onBatchDelete},
        {QStringLiteral("batch_export"), &C::onBatchExport}, {QStringLiteral("batch_move"), &C::onBatchMove},
        {QStringLiteral("batch_copy"), &C::onBatchCopy},
    };
    return table;
}

}  // namespace tessik::detail_note_context_menu

bool NoteMenuCallbacks::handles(const QString& id) const {
    using namespace tessik::detail_note_context_menu;
    if (const auto it = singleActions().constFind(id); it != singleActions().constEnd()) return bool(this->**it);
    if (const auto it = batchActions().constFind(id); it != batchActions().constEnd()) return bool(this->**it);
    if (id == QLatin1String("edit_tags")) return bool(onEditTags);
    if (id == QLatin1String("import_documents")) return bool(onImportDocuments);
    // Closes the menu and nothing else, so it needs nobody.
    return id == QLatin1String("cancel_selection");
}

namespace NoteContextMenu {

namespace {

Presenter& presenterSlot() {
    static Presenter presenter;
    return presenter;
}

QCoro::Task<std::optional<QString>> present(Context context, QList<NoteMenuEntry> entries, QPointF position,
                                            double width) {
    if (const Presenter& p = presenterSlot()) {
        auto showing = p(std::move(context), std::move(entries), position, width);
        co_return co_await std::move(showing);
    }
    auto showing = showFrostedNoteMenu(std::move(context), std::move(entries), position, width);
    co_return co_await std::move(showing);
}

// A view that went away, or left the window, can host no further menu.
bool mounted(const Context& context) {
    return context.view && context.view->window() && context.view->isVisible();
}

QList<NoteMenuEntry> moreRowsAsEntries(const QList<MoreMenuItem>& items) {
    QList<NoteMenuEntry> out;
    for (const NoteMenuItems::MoreMenuRow& r : NoteMenuItems::moreMenuRows(items)) {
        NoteMenuEntry e;
        e.divider = r.kind == NoteMenuItems::MoreMenuRow::Kind::divider;
        e.id = r.id;
        e.label = r.label;
        e.icon = r.icon;
        e.shortcutHint = r.shortcutHint;
        out << e;
    }
    return out;
}

}  // namespace

void setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

QCoro::Task<std::optional<QString>> showFrostedNoteMenu(Context context, QList<NoteMenuEntry> entries,
                                                        QPointF position, double width) {
    if (!mounted(context)) co_return std::nullopt;
    QList<FrostedMenuEntry*> rows;
    for (const NoteMenuEntry& e : entries) {
        if (e.divider) {
            rows << FrostedMenuEntry::divider();
            continue;
        }
        auto* row = new FrostedMenuEntry;
        // A row without an id is a section header of a submenu.
        if (e.id.isEmpty()) {
            row->isHeader = true;
        } else {
            row->value = e.id;
            row->icon = e.icon;
            row->shortcut = e.shortcutHint;
            row->color = e.color;
        }
        row->label = e.label;
        rows << row;
    }
    FrostedMenuController::Options options;
    options.globalPosition = position;
    options.menuMaxHeight = NoteMenuItems::kMenuMaxHeight;
    options.width = width;
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> chosen = promise->future();
    showFrostedMenu(context.view, rows, context.onSurface, context.surface, options, [promise](const QVariant& v) {
        promise->addResult(v);
        promise->finish();
    });
    const QVariant value = co_await chosen;
    if (!value.isValid() || value.toString().isEmpty()) co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<std::optional<QString>> showMoreMenu(Context context, QList<MoreMenuItem> items, QPointF position) {
    auto showing = present(std::move(context), moreRowsAsEntries(items), position, NoteMenuItems::kMoreMenuWidth);
    co_return co_await std::move(showing);
}

QCoro::Task<void> showSingleSelect(NoteMenuCallbacks callbacks, Context context, bool showOpenInNewWindow,
                                   std::shared_ptr<NoteEntry> entry, QPointF position) {
    if (!entry) co_return;
    const auto handled = [&callbacks](const QString& id) { return callbacks.handles(id); };
    const QList<MoreMenuItem> more = NoteMenuItems::keepHandled(NoteMenuItems::buildSingleSelectMore(), handled);
    QList<NoteMenuEntry> entries = NoteMenuItems::keepHandled(
        NoteMenuItems::buildSingleSelect(*entry, showOpenInNewWindow && bool(callbacks.onOpenInNewWindow)), handled,
        !more.isEmpty());
    auto showing = present(context, std::move(entries), position, NoteMenuItems::kMenuWidth);
    std::optional<QString> id = co_await std::move(showing);
    if (!id) co_return;
    if (*id == QLatin1String("more")) {
        if (!mounted(context)) co_return;
        auto submenu = showMoreMenu(context, more, position);
        id = co_await std::move(submenu);
        if (!id) co_return;
    }
    if (*id == QLatin1String("edit_tags")) {
        if (callbacks.onEditTags) {
            auto editing = callbacks.onEditTags(entry, position);
            co_await std::move(editing);
        }
        co_return;
    }
    auto handling = handleAction(*id, entry, std::nullopt, callbacks);
    co_await std::move(handling);
}

QCoro::Task<void> showMultiSelect(NoteMenuCallbacks callbacks, Context context, QPointF position,
                                  QList<std::shared_ptr<NoteEntry>> selectedNotes) {
    if (selectedNotes.isEmpty()) co_return;
    const int count = int(selectedNotes.size());
    const auto handled = [&callbacks](const QString& id) { return callbacks.handles(id); };
    const QList<MoreMenuItem> more = NoteMenuItems::keepHandled(NoteMenuItems::buildMultiSelectMore(count), handled);
    QList<NoteMenuEntry> entries =
        NoteMenuItems::keepHandled(NoteMenuItems::buildMultiSelect(selectedNotes, count), handled, !more.isEmpty());
    auto showing = present(context, std::move(entries), position, NoteMenuItems::kMenuWidth);
    std::optional<QString> id = co_await std::move(showing);
    if (!id) co_return;
    if (*id == QLatin1String("more")) {
        if (!mounted(context)) co_return;
        auto submenu = showMoreMenu(context, more, position);
        id = co_await std::move(submenu);
        if (!id) co_return;
    }
    if (*id == QLatin1String("cancel_selection")) co_return;
    auto handling = handleAction(*id, nullptr, selectedNotes, callbacks);
    co_await std::move(handling);
}

QCoro::Task<void> handleAction(QString id, std::shared_ptr<NoteEntry> entry,
                               std::optional<QList<std::shared_ptr<NoteEntry>>> selectedNotes,
                               NoteMenuCallbacks callbacks) {
    using namespace tessik::detail_note_context_menu;
    if (const auto it = singleActions().constFind(id); it != singleActions().constEnd()) {
        const C::OnNote& call = callbacks.**it;
        if (!entry || !call) co_return;
        auto running = call(entry);
        co_await std::move(running);
        co_return;
    }
    const bool pinFlag = id == QLatin1String("batch_pin_all") || id == QLatin1String("batch_unpin_all");
    const bool hideFlag = id == QLatin1String("batch_hide_all") || id == QLatin1String("batch_unhide_all");
    if (pinFlag || hideFlag) {
        const C::OnNotes& call = pinFlag ? callbacks.onBatchPin : callbacks.onBatchHide;
        if (!selectedNotes || !call) co_return;
        const bool on = id == QLatin1String("batch_pin_all") || id == QLatin1String("batch_hide_all");
        for (const auto& n : *selectedNotes) {
            if (!n) continue;
            if (pinFlag) {
                n->meta().pinned = on;
            } else {
                n->meta().hidden = on;
            }
        }
        auto running = call(*selectedNotes);
        co_await std::move(running);
        co_return;
    }
    if (const auto it = batchActions().constFind(id); it != batchActions().constEnd()) {
        const C::OnNotes& call = callbacks.**it;
        if (!selectedNotes || !call) co_return;
        auto running = call(*selectedNotes);
        co_await std::move(running);
        co_return;
    }
    if (id == QLatin1String("import_documents") && callbacks.onImportDocuments) {
        auto running = callbacks.onImportDocuments();
        co_await std::move(running);
    }
}

}  // namespace NoteContextMenu
