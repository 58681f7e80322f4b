#include "app/home_page/reminders/home_page_reminders.h"

#include "app/home_page/agenda/agenda_actions.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/page_snack.h"
#include "app/home_page/reminders/reminder_context_for_ai.h"
#include "app/window_control.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/delivery_receipt_store.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_history_service.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/system_notification_scheduler.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QPointer>

HomePageReminders::HomePageReminders(HomePageContext& context, std::unique_ptr<HomePageRemindersPeers> peers)
    : HomePagePart(context, QStringLiteral("reminders")), peers_(std::move(peers)),
      floatingPanel_(new ReminderFloatingPanelModel(context.services().clock, context.services().timers, this)) {
    actions_ = std::make_unique<AgendaActions>(context, [this] { return peers_->scanLibrary(); });
    AgendaControllerHooks hooks;
    hooks.editStandalone = [this](QString id) { return editStandaloneReminder(std::move(id)); };
    hooks.rescheduleItem = [this](CalReminderItem item) { return rescheduleCalReminder(std::move(item)); };
    hooks.newReminder = [this] { showQuickReminderDialog(std::nullopt); };
    hooks.openNote = [this](QString noteId) {
        for (const std::shared_ptr<NoteEntry>& n : this->context().listedNotes()) {
            if (n->id() != noteId) continue;
            QCoro::connect(peers_->switchToNote(n), this, [] {});
            return;
        }
    };
    hooks.editModeChanged = [this](bool editing) { peers_->agendaEditModeChanged(editing); };
    agenda_ = new AgendaController(context, *actions_, std::move(hooks), this);
    connect(floatingPanel_, &ReminderFloatingPanelModel::actionRequested, this,
            [this](const FiredReminderCard& card, const QString& action) { handleFloatingReminderAction(card, action); });
    connect(floatingPanel_, &ReminderFloatingPanelModel::snoozeRequested, this,
            [this](const FiredReminderCard& card, SnoozeDuration d) { handleFloatingReminderSnooze(card, d); });
}

HomePageReminders::~HomePageReminders() {
    *alive_ = false;
    // Before the actions it holds go.
    delete agenda_;
    agenda_ = nullptr;
}

QCoro::Task<void> HomePageReminders::bindToVault(QString folder, bool encrypted, bool switching) {
    std::weak_ptr<bool> alive = alive_;
    try {
        co_await NotificationService::instance().init();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Reminders] notifications not initialised:" << e.what();
    }
    if (alive.expired()) co_return;
    try {
        co_await ReminderHistoryService::instance().init(folder, encrypted);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Reminders] history not loaded:" << e.what();
    }
    if (alive.expired()) co_return;
    ReminderStore& store = ReminderStore::instance();
    if (switching || !store.loadedForVault() || store.folder() != QDir(folder).filePath(QStringLiteral("reminders"))) {
        try {
            co_await store.init(folder, encrypted);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Reminders] standalone reminders not loaded:" << e.what();
        }
        if (alive.expired()) co_return;
    }
    if (switching) {
        try {
            co_await DeliveryReceiptStore::instance().init(folder, encrypted);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Reminders] receipts not loaded:" << e.what();
        }
        if (alive.expired()) co_return;
    }
    // Views already showing reminders (the agenda opened right after the
    // unlock) read them before the store had loaded: they read again now.
    context().requestRebuild();
    ReminderScheduler& reminders = ReminderScheduler::instance();
    QPointer<HomePageReminders> self = this;
    reminders.onReminderFired = [self](const QString& noteId, const QString& kind) {
        if (self) self->reminderFired(noteId, kind);
    };
    const AppSettings& settings = context().pageSettings();
    SystemNotificationScheduler& system = SystemNotificationScheduler::instance();
    system.updateEnabled(settings.systemNotificationsEnabled);
    system.setPrivacyLevel(settings.notificationPrivacyLevel);
    reminders.setPrivacyLevel(settings.notificationPrivacyLevel);
    // Not awaited: the timers come back while the page goes on.
    reminders.resyncFromIndex();
}

QCoro::Task<void> HomePageReminders::unbindFromVault() {
    co_await SystemNotificationScheduler::instance().cancelAllForVault();
    ReminderScheduler::instance().cancelAllReminders();
    ReminderStore::instance().dispose();
    DeliveryReceiptStore::instance().dispose();
}

void HomePageReminders::reminderFired(const QString& noteId, const QString& kind) {
    Q_UNUSED(noteId);
    Q_UNUSED(kind);
    if (!context().isMounted()) return;
    std::weak_ptr<bool> alive = alive_;
    refresh_ = context().services().timers->startSingleShot(kRefreshDelay, [this, alive] {
        if (alive.expired()) return;
        std::unique_ptr<TimerSource::Handle> running = std::move(refresh_);
        if (!context().isMounted()) return;
        peers_->scanLibrary();
    });
}

void HomePageReminders::handleNotificationClick(const QString& payload) {
    const ReminderPayload parsed = NotificationService::parsePayload(payload);
    peers_->removeInAppReminder(parsed.reminderId.value_or(parsed.noteId.value_or(payload)));
    WindowControl* window = context().services().window;
    QString target;
    if (parsed.type == u"standalone") {
        if (!parsed.linkedNoteId || parsed.linkedNoteId->isEmpty()) {
            if (window) window->showAndFocus();
            return;
        }
        target = *parsed.linkedNoteId;
    } else {
        target = parsed.noteId.value_or(payload);
    }
    for (const auto& n : context().listedNotes()) {
        if (n->id() != target) continue;
        if (window) window->showAndFocus();
        peers_->switchToNote(n);
        return;
    }
    // Trashed, deleted or another vault's: nothing more.
}

void HomePageReminders::scheduleTaskReminders() {
    QList<TaskReminderEntry> entries;
    for (const auto& n : context().listedNotes()) {
        const NoteMeta& m = n->meta();
        if (m.kind != NoteKind::task || !m.dueDateMs) continue;
        // A finished task alerts no more.
        if (m.taskStatus && *m.taskStatus == u"completed") continue;
        TaskReminderEntry e;
        e.dueDate = QDateTime::fromMSecsSinceEpoch(*m.dueDateMs);
        e.noteId = n->id();
        e.reminderMinutes = m.reminderMinutesBefore;
        e.title = m.title;
        entries << e;
    }
    NotificationService::instance().scheduleAllTaskReminders(entries);
}

QCoro::Task<void> HomePageReminders::setReminderForNote(std::shared_ptr<NoteEntry> note) {
    if (!note || !noteReminderDialog_) co_return;
    std::weak_ptr<bool> alive = alive_;
    NoteReminderDialogInputs in;
    if (note->meta().remindAtMs) in.initialTime = QDateTime::fromMSecsSinceEpoch(*note->meta().remindAtMs);
    // The rule lives in the index record: the dialog starts from it, so that
    // saving the time keeps it.
    try {
        if (const std::optional<IndexRecord> r = EncryptedRepo::to()->recordCopy(note->id())) {
            in.initialRecurringPattern = r->recurringPattern;
            in.initialRecurringEndMs = r->recurringEndMs;
            in.initialRecurringDays = r->recurringDays;
        }
    } catch (const std::exception&) {
    }
    const std::optional<NoteReminderResult> result = co_await noteReminderDialog_(std::move(in));
    if (alive.expired() || !result) co_return;
    co_await applyNoteReminder(std::move(note), *result);
}

QCoro::Task<void> HomePageReminders::applyNoteReminder(std::shared_ptr<NoteEntry> note, NoteReminderResult result) {
    if (!note) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QString noteId = note->id();
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    ReminderScheduler& reminders = ReminderScheduler::instance();
    if (result.cleared || !result.time) {
        updates.append(qMakePair(noteId, EncryptedRepo::Updater([](IndexRecord& r) {
                                     r.remindAtMs.reset();
                                     r.remindFiredMs.reset();
                                     r.recurringPattern = std::nullopt;
                                     r.recurringEndMs.reset();
                                     r.recurringDays = std::nullopt;
                                 })));
        co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
        reminders.cancelReminder(noteId, QStringLiteral("note"));
    } else {
        const qint64 at = result.time->toMSecsSinceEpoch();
        const NoteReminderResult r = result;
        updates.append(qMakePair(noteId, EncryptedRepo::Updater([at, r](IndexRecord& rec) {
                                     rec.remindAtMs = at;
                                     rec.remindFiredMs.reset();
                                     rec.recurringPattern = r.recurringPattern;
                                     rec.recurringEndMs = r.recurringEndMs;
                                     rec.recurringDays = r.recurringDays;
                                 })));
        co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
        const QString title = note->meta().title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题"))
                                                           : note->meta().title;
        reminders.upsertReminder(noteId, *result.time, QStringLiteral("note"), title);
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("note_reminder_edited"));
    if (alive.expired()) co_return;
    co_await peers_->scanLibrary();
}

QString HomePageReminders::buildReminderContextForAi() const {
    const ReminderStore& store = ReminderStore::instance();
    const QList<StandaloneReminder> all = store.loadedForVault() ? store.listAll() : QList<StandaloneReminder>();
    return reminder_ai::buildContext(context().listedNotes(), store.loadedForVault() ? &all : nullptr,
                                     context().services().clock->nowMs());
}

void HomePageReminders::aiCreateReminder(const QString& title) { createFromChat(title); }

QCoro::Task<void> HomePageReminders::createFromChat(QString title) {
    if (!quickReminderDialog_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = peers_->activeNote();
    QuickReminderInputs in;
    if (note) {
        in.linkedNoteId = note->id();
        in.linkedNoteTitle = title.isEmpty() ? note->meta().title : title;
    } else if (!title.isEmpty()) {
        in.linkedNoteTitle = title;
    }
    try {
        const std::optional<StandaloneReminder> made = co_await quickReminderDialog_(std::move(in));
        if (alive.expired() || !made) co_return;
        co_await ReminderStore::instance().create(*made);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Reminders] reminder from the chat not stored:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("ai_created"));
    if (!alive.expired() && context().isMounted()) context().requestRebuild();
}

void HomePageReminders::showQuickReminderDialog(std::optional<QDateTime> initialDate) {
    createStandaloneReminder(std::move(initialDate));
}

QCoro::Task<void> HomePageReminders::createStandaloneReminder(std::optional<QDateTime> initialDate) {
    if (!quickReminderDialog_) co_return;
    std::weak_ptr<bool> alive = alive_;
    QuickReminderInputs in;
    in.initialDate = std::move(initialDate);
    const std::optional<StandaloneReminder> made = co_await quickReminderDialog_(std::move(in));
    if (alive.expired() || !made) co_return;
    try {
        co_await ReminderStore::instance().create(*made);
    } catch (const std::exception& e) {
        if (!alive.expired()) {
            context().showSnack(bilingual(QStringLiteral("Failed to create reminder: "), QStringLiteral("创建提醒失败：")) +
                                    QString::fromUtf8(e.what()),
                                std::nullopt);
        }
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("standalone_created"));
    if (!alive.expired()) context().requestRebuild();
}

QCoro::Task<void> HomePageReminders::editStandaloneReminder(QString reminderId) {
    if (!quickReminderDialog_) co_return;
    const std::optional<StandaloneReminder> stored = ReminderStore::instance().get(reminderId);
    if (!stored) co_return;
    std::weak_ptr<bool> alive = alive_;
    QuickReminderInputs in;
    in.linkedNoteId = stored->linkedNoteId;
    in.linkedNoteTitle = stored->linkedNoteTitleSnapshot;
    in.existing = stored;
    try {
        const std::optional<StandaloneReminder> edited = co_await quickReminderDialog_(std::move(in));
        if (alive.expired() || !edited) co_return;
        co_await ReminderStore::instance().update(*edited);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Reminders] edited reminder not stored:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("standalone_edited"));
    if (!alive.expired()) context().requestRebuild();
}

std::optional<QDateTime> HomePageReminders::calSnoozeTarget(const QString& choice, const QDateTime& now) {
    if (choice == QStringLiteral("1h")) return now.addSecs(3600);
    if (choice == QStringLiteral("tomorrow")) return QDateTime(now.date().addDays(1), QTime(9, 0));
    if (choice == QStringLiteral("monday")) {
        QDate d = now.date().addDays(1);
        while (d.dayOfWeek() != 1) d = d.addDays(1);
        return QDateTime(d, QTime(9, 0));
    }
    return std::nullopt;
}

QCoro::Task<void> HomePageReminders::dismissCalReminder(CalReminderItem item) { co_await actions_->dismiss(std::move(item)); }

QCoro::Task<void> HomePageReminders::snoozeCalReminderTo(CalReminderItem item, QDateTime target) {
    co_await actions_->snoozeFromCard(std::move(item), std::move(target));
}

QCoro::Task<void> HomePageReminders::rescheduleCalReminder(CalReminderItem item) {
    std::weak_ptr<bool> alive = alive_;
    if (item.standalone && !item.reminderId.isEmpty()) {
        co_await editStandaloneReminder(item.reminderId);
    } else if (!item.noteId.isEmpty()) {
        for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) {
            if (n->id() != item.noteId) continue;
            co_await setReminderForNote(n);
            break;
        }
    }
    if (!alive.expired()) context().requestRebuild();
}

QCoro::Task<void> HomePageReminders::handleFloatingReminderAction(FiredReminderCard card, QString action) {
    std::weak_ptr<bool> alive = alive_;
    if (action == QStringLiteral("view")) {
        peers_->removeInAppReminder(card.id);
        if (card.noteId) {
            for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) {
                if (n->id() != *card.noteId) continue;
                co_await peers_->switchToNote(n);
                break;
            }
        } else if (card.standalone && card.reminderId) {
            co_await editStandaloneReminder(*card.reminderId);
        }
    } else if (action == QStringLiteral("complete")) {
        peers_->removeInAppReminder(card.id);
        if (card.standalone && card.reminderId) {
            CalReminderItem item;
            item.reminderId = *card.reminderId;
            item.noteId = card.noteId.value_or(QString());
            item.title = card.title;
            item.timeMs = card.remindAtMs;
            item.past = true;
            item.standalone = true;
            co_await dismissCalReminder(item);
        } else if (card.noteId) {
            co_await ReminderScheduler::instance().dismissReminder(*card.noteId);
            if (alive.expired()) co_return;
            co_await peers_->scanLibrary();
        }
    } else if (action == QStringLiteral("close")) {
        peers_->removeInAppReminder(card.id);
    }
}

QCoro::Task<void> HomePageReminders::handleFloatingReminderSnooze(FiredReminderCard card, SnoozeDuration duration) {
    std::weak_ptr<bool> alive = alive_;
    const QDateTime now = context().services().clock->nowLocal();
    const QDateTime target = reminder_floating_panel::snoozeTarget(duration, now);
    peers_->removeInAppReminder(card.id);
    if (card.standalone && card.reminderId) {
        const std::optional<StandaloneReminder> before = ReminderStore::instance().get(*card.reminderId);
        if (!before) co_return;
        StandaloneReminder r = *before;
        if (r.isRecurring()) {
            r.exceptions.append(OccurrenceException{card.remindAtMs, QStringLiteral("snoozed"), now.toMSecsSinceEpoch(),
                                                    std::nullopt, target.toMSecsSinceEpoch()});
        } else {
            r.startMs = target.toMSecsSinceEpoch();
        }
        r.updatedMs = now.toMSecsSinceEpoch();
        try {
            co_await ReminderStore::instance().update(r);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Reminders] snooze not stored:" << e.what();
            co_return;
        }
        SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("snoozed_from_menu"));
        if (!alive.expired()) context().requestRebuild();
    } else if (card.noteId) {
        co_await ReminderScheduler::instance().snoozeReminder(*card.noteId, card.title,
                                                              std::chrono::milliseconds(now.msecsTo(target)));
        if (!alive.expired()) context().requestRebuild();
    }
}

void HomePageReminders::disposeStep(HomeDisposeStep step) {
    if (step != HomeDisposeStep::reminders) return;
    refresh_.reset();
    ReminderScheduler::instance().onReminderFired = {};
    ReminderScheduler::instance().cancelAllReminders();
    SystemNotificationScheduler::instance().dispose();
    ReminderStore::instance().dispose();
    DeliveryReceiptStore::instance().dispose();
}
