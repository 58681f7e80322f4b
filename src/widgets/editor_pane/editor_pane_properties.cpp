// The note's own properties as the header and the toolbox change them: the
// metadata in memory, the vault index where it keeps them, the reminder
// timers, then the owner, who saves the note.
#include "widgets/editor_pane/editor_pane_properties.h"

#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_history.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"

#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/system_notification_scheduler.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/dialogs/creation_date_dialog.h"
#include "widgets/dialogs/note_reminder_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/tag_quick_popover/tag_quick_popover.h"

namespace tessik::detail_editor_pane_properties {

// Copies: the owner may hand the pane new arguments while it is told.
void tellOwner(std::function<void()> specific, std::function<void()> fallback) {
    if (specific) {
        specific();
    } else if (fallback) {
        fallback();
    }
}

}  // namespace tessik::detail_editor_pane_properties

namespace dp = tessik::detail_editor_pane_properties;

EditorPaneProperties::EditorPaneProperties(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("properties")) {}

void EditorPaneProperties::handleToggleHidden() {
    const EditorPaneArgs& a = pane().args();
    if (!a.note) return;
    NoteMeta& meta = a.note->meta();
    meta.hidden = !meta.hidden;
    a.note->markDirty();
    pane().rebuildHeader();
    dp::tellOwner(a.onHiddenChanged, a.onContentChanged);
    if (a.showSnack) {
        a.showSnack(meta.hidden ? bilingual(QStringLiteral("Note hidden"), QStringLiteral("已隐藏此笔记"))
                                : bilingual(QStringLiteral("Note unhidden"), QStringLiteral("已取消隐藏")));
    }
}

void EditorPaneProperties::handleTogglePin() {
    const EditorPaneArgs& a = pane().args();
    if (!a.note) return;
    a.note->setPinned(!a.note->meta().pinned);
    pane().rebuildHeader();
    dp::tellOwner(a.onPinnedChanged, a.onContentChanged);
}

void EditorPaneProperties::handleKindChanged(NoteKind kind, bool fromHeader) {
    const EditorPaneArgs& a = pane().args();
    if (!a.note || a.note->meta().kind == kind) return;
    if (fromHeader && a.onKindChanged) {
        // The owner may hand the pane new args during the call.
        const std::function<void(NoteKind)> changed = a.onKindChanged;
        changed(kind);
        pane().rebuildHeader();
        return;
    }
    a.note->meta().kind = kind;
    a.note->markDirty();
    pane().rebuildHeader();
    if (a.onContentChanged) a.onContentChanged();
}

void EditorPaneProperties::insertTodoSkeletonIfTask() {
    const EditorPaneArgs& a = pane().args();
    if (!a.note || a.note->meta().kind != NoteKind::task || !pane().isWysiwyg() || !pane().controller()) return;
    pane().controller()->appendTodoSkeleton();
}

void EditorPaneProperties::pickCreationDate() { QCoro::connect(handlePickDate(), this, [] {}); }

QCoro::Task<void> EditorPaneProperties::handlePickDate() {
    if (!pane().args().note) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    const std::optional<qint64> created = note->meta().createdMs;
    const QDate initial = (created ? QDateTime::fromMSecsSinceEpoch(*created) : pane().clock()->nowLocal()).date();
    // The app's calendar over the pane unless the host brings its own.
    QCoro::Task<std::optional<QDate>> asking = pane().args().pickCreationDate
                                                   ? pane().args().pickCreationDate(initial)
                                                   : CreationDateDialog::show(pane().editorItem(), initial);
    const std::optional<QDate> picked = co_await std::move(asking);
    if (!picked || alive.expired() || pane().args().note != note) co_return;
    applyCreationDate(*picked);
}

void EditorPaneProperties::applyCreationDate(QDate day) {
    const EditorPaneArgs& a = pane().args();
    if (!a.note || !day.isValid()) return;
    NoteMeta& meta = a.note->meta();
    const QDateTime initial =
        meta.createdMs ? QDateTime::fromMSecsSinceEpoch(*meta.createdMs) : pane().clock()->nowLocal();
    const QDateTime chosen(day, QTime(initial.time().hour(), initial.time().minute()));
    meta.createdMs = chosen.toMSecsSinceEpoch();
    a.note->markDirty();
    pane().rebuildHeader();
    if (a.onContentChanged) a.onContentChanged();
}

QCoro::Task<void> EditorPaneProperties::handleTaskStatusChanged(QString status) {
    return changeTaskField(&NoteMeta::taskStatus, &IndexRecord::taskStatus, std::move(status));
}

QCoro::Task<void> EditorPaneProperties::handleTaskPriorityChanged(QString priority) {
    return changeTaskField(&NoteMeta::taskPriority, &IndexRecord::taskPriority, std::move(priority));
}

QCoro::Task<void> EditorPaneProperties::changeTaskField(BoxedOptional<QString> NoteMeta::*field,
                                                        BoxedOptional<QString> IndexRecord::*column, QString value) {
    if (!pane().args().note || pane().args().note->meta().*field == value) co_return;
    const std::function<void()> changed = pane().args().onContentChanged;
    pane().args().note->meta().*field = value;
    pane().args().note->markDirty();
    pane().rebuildHeader();
    if (pane().isPrimaryJsonNote()) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append(qMakePair(pane().noteId(), EncryptedRepo::Updater([column, value](IndexRecord& r) { r.*column = value; })));
        co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
    }
    if (changed) changed();
}

QCoro::Task<void> EditorPaneProperties::handleReminderChangedFromProperties(NoteReminderResult result) {
    if (!pane().args().note) co_return;
    const std::function<void()> changed = pane().args().onContentChanged;
    const QString id = pane().noteId();
    const QString noteTitle = pane().title();
    NoteMeta& meta = pane().args().note->meta();
    std::optional<qint64> at;
    if (!result.cleared && result.time && result.time->isValid()) at = result.time->toMSecsSinceEpoch();
    // A result that is neither a time nor cleared is no answer.
    if (!result.cleared && !at) co_return;
    if (at) {
        meta.remindAtMs = at;
        meta.dueDateMs = at;
    } else {
        meta.remindAtMs.reset();
        meta.dueDateMs.reset();
        meta.reminderMinutesBefore.reset();
    }
    meta.remindFiredMs.reset();
    pane().args().note->markDirty();
    pane().rebuildHeader();
    if (pane().isPrimaryJsonNote()) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append(qMakePair(id, EncryptedRepo::Updater([at, result](IndexRecord& r) {
            r.remindFiredMs.reset();
            if (at) {
                r.remindAtMs = at;
                r.dueDateMs = at;
                r.recurringPattern = result.recurringPattern;
                r.recurringEndMs = result.recurringEndMs;
                r.recurringDays = result.recurringDays;
            } else {
                r.dueDateMs.reset();
                r.reminderMinutesBefore.reset();
                r.remindAtMs.reset();
                r.recurringPattern = std::nullopt;
                r.recurringEndMs.reset();
                r.recurringDays = std::nullopt;
            }
        })));
        co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
        if (at) {
            ReminderScheduler::instance().upsertReminder(id, QDateTime::fromMSecsSinceEpoch(*at), QStringLiteral("note"),
                                                         noteTitle);
        } else {
            ReminderScheduler::instance().cancelReminder(id);
        }
        co_await SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("properties_reminder"));
    }
    if (changed) changed();
}

// ---- The toolbox's Properties tab: its edits arrive here and go on to the
// owner the way the header's own edits do.

PropertiesTabState* EditorPaneProperties::propertiesTab() {
    if (propertiesTab_) return propertiesTab_;
    propertiesTab_ = new PropertiesTabState(propertiesTabInputs(), this);
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged, &EditorPaneContext::titleChanged,
                        &EditorPaneContext::paperChanged}) {
        connect(&pane(), signal, propertiesTab_, [this] {
            if (propertiesTab_) propertiesTab_->setInputs(propertiesTabInputs());
        });
    }
    connect(pane().part<EditorPaneOutline>(), &EditorPaneOutline::wordCountChanged, propertiesTab_, [this] {
        if (propertiesTab_) propertiesTab_->setInputs(propertiesTabInputs());
    });
    return propertiesTab_;
}

PropertiesTabInputs EditorPaneProperties::propertiesTabInputs() {
    const EditorPaneArgs& a = pane().args();
    PropertiesTabInputs in;
    in.entry = a.note;
    in.paperColorHex = a.paperColorHex.isEmpty() ? a.settings.editorPaperColorHex : a.paperColorHex;
    in.clock = pane().clock();
    std::weak_ptr<bool> alive = pane().aliveToken();
    in.onPinnedChanged = [this, alive] {
        if (alive.expired()) return;
        pane().rebuildHeader();
        dp::tellOwner(pane().args().onPinnedChanged, pane().args().onContentChanged);
    };
    in.onHiddenChanged = [this, alive] {
        if (alive.expired()) return;
        pane().rebuildHeader();
        dp::tellOwner(pane().args().onHiddenChanged, pane().args().onContentChanged);
    };
    in.onKindChanged = [this, alive](NoteKind kind) {
        if (!alive.expired()) handleKindChanged(kind);
    };
    in.onToggleNoteLock = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneNoteLock>()->toggleNoteLock();
    };
    in.onTitleChanged = [this, alive](const QString& t) {
        if (!alive.expired()) pane().part<EditorPaneTitle>()->handleTitleChangedFromProperties(t);
    };
    in.onTagsChanged = [this, alive](const QStringList& tags) {
        if (!alive.expired()) handleTagsChangedFromProperties(tags);
    };
    in.onPickCreatedDate = [this, alive] {
        if (!alive.expired()) pickCreationDate();
    };
    in.onOpenDueDate = [this, alive] {
        if (!alive.expired()) QCoro::connect(openDueDateFromProperties(), this, [] {});
    };
    in.onOpenHistory = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneHistory>()->showHistoryDialog();
    };
    in.getPlainText = [this, alive]() -> QString {
        if (alive.expired()) return {};
        const QString live = pane().controller() ? pane().controller()->getLivePlainText() : QString();
        return live.isEmpty() && pane().args().note ? pane().args().note->text() : live;
    };
    in.showSnack = a.showSnack;
    return in;
}

void EditorPaneProperties::handleTagsChangedFromProperties(const QStringList& tags) {
    const EditorPaneArgs& a = pane().args();
    if (!a.note) return;
    a.note->setTags(tags);
    pane().rebuildHeader();
    dp::tellOwner(a.onTagsChanged, a.onContentChanged);
}

void EditorPaneProperties::handleEditTags(QQuickItem* anchor) {
    const EditorPaneArgs& a = pane().args();
    RichDocEditor* item = pane().editorItem();
    if (!a.note || !item) return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const QString text = pane().controller() ? pane().controller()->getLivePlainText() : QString();
    TagQuickPopover::show(
        anchor, item, a.note->tags(), text.isEmpty() ? a.note->text() : text, pane().noteId(), pane().title(),
        [open = a.onOpenTagCenter] {
            if (open) open();
        },
        [this, alive](QStringList tags) {
            if (!alive.expired()) applyTagsFromPopover(tags);
        },
        QVcolorFromHex(a.paperColorHex.isEmpty() ? a.settings.editorPaperColorHex : a.paperColorHex));
}

void EditorPaneProperties::applyTagsFromPopover(const QStringList& tags) {
    if (!pane().args().note) return;
    handleTagsChangedFromProperties(tags);
    SignalService::instance().post(SignalType::saving, bilingual(QStringLiteral("Syncing tags..."), QStringLiteral("同步标签中...")));
}

QCoro::Task<void> EditorPaneProperties::openDueDateFromProperties() {
    RichDocEditor* item = pane().editorItem();
    if (!pane().args().note || !item) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    const NoteMeta& meta = note->meta();
    // The reminder's time, else the due date; the repeat rule starts empty.
    const std::optional<qint64> at = meta.remindAtMs ? meta.remindAtMs : meta.dueDateMs;
    NoteReminderDialogInputs in;
    if (at) in.initialTime = QDateTime::fromMSecsSinceEpoch(*at);
    std::optional<NoteReminderResult> result = co_await NoteReminderDialog::show(item, in, pane().clock());
    if (!result || alive.expired() || pane().args().note != note) co_return;
    co_await handleReminderChangedFromProperties(std::move(*result));
}
