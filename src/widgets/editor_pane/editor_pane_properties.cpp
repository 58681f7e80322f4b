// The note's own properties as the header and the toolbox change them: the
// metadata in memory, the vault index where it keeps them, the reminder
// timers, then the owner, who saves the note.
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include "core/app_settings/note_style_resolver.h"
#include "core/app_settings/settings_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/system_notification_scheduler.h"
#include "services/notifications/reminder_scheduler.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "services/signal_service/signal_service.h"
#include "widgets/dialogs/creation_date_dialog.h"
#include "widgets/dialogs/note_reminder_dialog.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/tag_quick_popover/tag_quick_popover.h"

namespace tessik::detail_editor_pane_properties {

void tellOwner(const std::function<void()>& specific, const std::function<void()>& fallback) {
    if (specific) {
        specific();
    } else if (fallback) {
        fallback();
    }
}

}  // namespace tessik::detail_editor_pane_properties

void EditorPaneState::rebuildHeader() {
    ++headerRevision_;
    part<EditorPaneHeader>()->refreshVirtualHeader();
    Q_EMIT metaChanged();
}

void EditorPaneState::handleToggleHidden() {
    if (!args_.note) return;
    NoteMeta& meta = args_.note->meta();
    meta.hidden = !meta.hidden;
    args_.note->markDirty();
    rebuildHeader();
    tessik::detail_editor_pane_properties::tellOwner(args_.onHiddenChanged, args_.onContentChanged);
    if (args_.showSnack) {
        args_.showSnack(meta.hidden ? bilingual(QStringLiteral("Note hidden"), QStringLiteral("已隐藏此笔记"))
                                    : bilingual(QStringLiteral("Note unhidden"), QStringLiteral("已取消隐藏")));
    }
}

void EditorPaneState::handleTogglePin() {
    if (!args_.note) return;
    args_.note->setPinned(!args_.note->meta().pinned);
    rebuildHeader();
    tessik::detail_editor_pane_properties::tellOwner(args_.onPinnedChanged, args_.onContentChanged);
}

void EditorPaneState::handleKindChanged(NoteKind kind, bool fromHeader) {
    if (!args_.note || args_.note->meta().kind == kind) return;
    if (fromHeader && args_.onKindChanged) {
        // The owner may hand the pane new args during the call.
        const std::function<void(NoteKind)> changed = args_.onKindChanged;
        changed(kind);
        rebuildHeader();
        return;
    }
    args_.note->meta().kind = kind;
    args_.note->markDirty();
    rebuildHeader();
    if (args_.onContentChanged) args_.onContentChanged();
}

void EditorPaneState::insertTodoSkeletonIfTask() {
    if (!args_.note || args_.note->meta().kind != NoteKind::task || !isWysiwyg() || !controller_) return;
    controller_->appendTodoSkeleton();
}

QString EditorPaneState::currentContent() const {
    if (isWysiwyg()) return controller_ ? controller_->markdownSnapshot() : QString();
    return source_ ? source_->text() : QString();
}

void EditorPaneState::pickCreationDate() { QCoro::connect(handlePickDate(), this, [] {}); }

QCoro::Task<void> EditorPaneState::handlePickDate() {
    if (!args_.note) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const std::optional<qint64> created = note->meta().createdMs;
    const QDate initial = (created ? QDateTime::fromMSecsSinceEpoch(*created) : clock_->nowLocal()).date();
    // The app's calendar over the pane unless the host brings its own.
    QCoro::Task<std::optional<QDate>> asking = args_.pickCreationDate
                                                   ? args_.pickCreationDate(initial)
                                                   : CreationDateDialog::show(item_.data(), initial);
    const std::optional<QDate> picked = co_await std::move(asking);
    if (!picked || alive.expired() || args_.note != note) co_return;
    applyCreationDate(*picked);
}

void EditorPaneState::applyCreationDate(QDate day) {
    if (!args_.note || !day.isValid()) return;
    NoteMeta& meta = args_.note->meta();
    const QDateTime initial = meta.createdMs ? QDateTime::fromMSecsSinceEpoch(*meta.createdMs) : clock_->nowLocal();
    const QDateTime chosen(day, QTime(initial.time().hour(), initial.time().minute()));
    meta.createdMs = chosen.toMSecsSinceEpoch();
    args_.note->markDirty();
    rebuildHeader();
    if (args_.onContentChanged) args_.onContentChanged();
}

QCoro::Task<void> EditorPaneState::handleTaskStatusChanged(QString status) {
    if (!args_.note || args_.note->meta().taskStatus == status) co_return;
    const std::function<void()> changed = args_.onContentChanged;
    args_.note->meta().taskStatus = status;
    args_.note->markDirty();
    rebuildHeader();
    if (isPrimaryJsonNote()) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append(qMakePair(noteId(), EncryptedRepo::Updater([status](IndexRecord& r) { r.taskStatus = status; })));
        co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
    }
    if (changed) changed();
}

QCoro::Task<void> EditorPaneState::handleTaskPriorityChanged(QString priority) {
    if (!args_.note || args_.note->meta().taskPriority == priority) co_return;
    const std::function<void()> changed = args_.onContentChanged;
    args_.note->meta().taskPriority = priority;
    args_.note->markDirty();
    rebuildHeader();
    if (isPrimaryJsonNote()) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append(qMakePair(noteId(), EncryptedRepo::Updater([priority](IndexRecord& r) { r.taskPriority = priority; })));
        co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
    }
    if (changed) changed();
}

QCoro::Task<void> EditorPaneState::handleReminderChangedFromProperties(NoteReminderResult result) {
    if (!args_.note) co_return;
    const std::function<void()> changed = args_.onContentChanged;
    const QString id = noteId();
    const QString noteTitle = title();
    NoteMeta& meta = args_.note->meta();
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
    args_.note->markDirty();
    rebuildHeader();
    if (isPrimaryJsonNote()) {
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

QCoro::Task<void> EditorPaneState::handleSettingsChanged(AppSettings settings) {
    // The owner adopts and saves them: a save of its own here would race
    // the owner's next save of what it holds.
    std::weak_ptr<bool> alive = alive_;
    if (const std::function<void(const AppSettings&)> tell = args_.onSettingsChanged) {
        tell(settings);
    } else {
        co_await SettingsService::instance().saveApp(settings);
    }
    if (alive.expired() || !mounted_) co_return;
    // The note's own style and its kind's theme stay over the new settings.
    adoptAppSettings(settings);
    part<EditorPaneAi>()->settingsAdopted();
    Q_EMIT toolbarInputsChanged();
}

// ---- The toolbox's Properties tab: its edits arrive here and go on to the
// owner the way the header's own edits do.

namespace tessik::detail_editor_pane_properties_tab {

// Copies: the owner may hand the pane new arguments while it is told.
void tellOwner(std::function<void()> specific, std::function<void()> fallback) {
    if (specific) {
        specific();
    } else if (fallback) {
        fallback();
    }
}

}  // namespace tessik::detail_editor_pane_properties_tab

PropertiesTabState* EditorPaneState::propertiesTab() {
    if (propertiesTab_) return propertiesTab_;
    propertiesTab_ = new PropertiesTabState(propertiesTabInputs(), this);
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged, &EditorPaneContext::titleChanged,
                        &EditorPaneContext::paperChanged}) {
        connect(this, signal, propertiesTab_, [this] {
            if (propertiesTab_) propertiesTab_->setInputs(propertiesTabInputs());
        });
    }
    connect(part<EditorPaneOutline>(), &EditorPaneOutline::wordCountChanged, propertiesTab_, [this] {
        if (propertiesTab_) propertiesTab_->setInputs(propertiesTabInputs());
    });
    return propertiesTab_;
}

PropertiesTabInputs EditorPaneState::propertiesTabInputs() {
    namespace dt = tessik::detail_editor_pane_properties_tab;
    PropertiesTabInputs in;
    in.entry = args_.note;
    in.paperColorHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    in.clock = clock_;
    std::weak_ptr<bool> alive = alive_;
    in.onPinnedChanged = [this, alive] {
        if (alive.expired()) return;
        rebuildHeader();
        dt::tellOwner(args_.onPinnedChanged, args_.onContentChanged);
    };
    in.onHiddenChanged = [this, alive] {
        if (alive.expired()) return;
        rebuildHeader();
        dt::tellOwner(args_.onHiddenChanged, args_.onContentChanged);
    };
    in.onKindChanged = [this, alive](NoteKind kind) {
        if (!alive.expired()) handleKindChanged(kind);
    };
    in.onToggleNoteLock = [this, alive] {
        if (!alive.expired()) part<EditorPaneNoteLock>()->toggleNoteLock();
    };
    in.onTitleChanged = [this, alive](const QString& t) {
        if (!alive.expired()) part<EditorPaneTitle>()->handleTitleChangedFromProperties(t);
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
        if (!alive.expired()) showHistoryDialog();
    };
    in.getPlainText = [this, alive]() -> QString {
        if (alive.expired()) return {};
        const QString live = controller_ ? controller_->getLivePlainText() : QString();
        return live.isEmpty() && args_.note ? args_.note->text() : live;
    };
    in.showSnack = args_.showSnack;
    return in;
}

void EditorPaneState::handleTagsChangedFromProperties(const QStringList& tags) {
    if (!args_.note) return;
    args_.note->setTags(tags);
    rebuildHeader();
    tessik::detail_editor_pane_properties_tab::tellOwner(args_.onTagsChanged, args_.onContentChanged);
}

void EditorPaneState::handleEditTags(QQuickItem* anchor) {
    if (!args_.note || !item_) return;
    std::weak_ptr<bool> alive = alive_;
    const QString text = controller_ ? controller_->getLivePlainText() : QString();
    TagQuickPopover::show(
        anchor, item_, args_.note->tags(), text.isEmpty() ? args_.note->text() : text, noteId(), title(),
        [open = args_.onOpenTagCenter] {
            if (open) open();
        },
        [this, alive](QStringList tags) {
            if (!alive.expired()) applyTagsFromPopover(tags);
        },
        QVcolorFromHex(paperColor().isEmpty() ? args_.settings.editorPaperColorHex : paperColor()));
}

void EditorPaneState::applyTagsFromPopover(const QStringList& tags) {
    if (!args_.note) return;
    handleTagsChangedFromProperties(tags);
    SignalService::instance().post(SignalType::saving, bilingual(QStringLiteral("Syncing tags..."), QStringLiteral("同步标签中...")));
}

QCoro::Task<void> EditorPaneState::openDueDateFromProperties() {
    if (!args_.note || !item_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const NoteMeta& meta = note->meta();
    // The reminder's time, else the due date; the repeat rule starts empty.
    const std::optional<qint64> at = meta.remindAtMs ? meta.remindAtMs : meta.dueDateMs;
    NoteReminderDialogInputs in;
    if (at) in.initialTime = QDateTime::fromMSecsSinceEpoch(*at);
    std::optional<NoteReminderResult> result = co_await NoteReminderDialog::show(item_.data(), in, clock());
    if (!result || alive.expired() || args_.note != note) co_return;
    co_await handleReminderChangedFromProperties(std::move(*result));
}
