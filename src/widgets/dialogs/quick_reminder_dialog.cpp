#include "widgets/dialogs/quick_reminder_dialog.h"

#include <QtCore/QUuid>

namespace tessik::detail_quick_reminder_dialog {

const QList<int> kAlertMinutes = {0, 5, 15, 30, 60};
const QStringList kColors = {QString(),
                             QStringLiteral("#4285F4"),
                             QStringLiteral("#34A853"),
                             QStringLiteral("#FBBC04"),
                             QStringLiteral("#EA8600"),
                             QStringLiteral("#EA4335"),
                             QStringLiteral("#A142F4"),
                             QStringLiteral("#F538A0")};

QString alertLabel(int minutes) {
    switch (minutes) {
    case 0: return dialogText("At time", "准时");
    case 5: return dialogText("5 min before", "提前5分钟");
    case 15: return dialogText("15 min before", "提前15分钟");
    case 30: return dialogText("30 min before", "提前30分钟");
    default: return dialogText("1 hour before", "提前1小时");
    }
}

std::optional<QString> nonEmpty(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

}  // namespace tessik::detail_quick_reminder_dialog

QuickReminderDialogState::QuickReminderDialogState(QuickReminderDialogInputs in, std::shared_ptr<const Clock> clock,
                                                   QObject* parent)
    : DialogController(DialogTheme::current(), parent), clock_(std::move(clock)), existing_(std::move(in.existingReminder)),
      linkedNoteId_(std::move(in.linkedNoteId)), linkedNoteTitle_(std::move(in.linkedNoteTitle)) {
    const bool edit = existing_.has_value();
    texts_[QStringLiteral("header")] = edit ? dialogText("Edit Reminder", "编辑提醒") : dialogText("Quick Reminder", "快速提醒");
    texts_[QStringLiteral("titleHint")] = dialogText("What do you want to be reminded of?", "你想被提醒什么？");
    texts_[QStringLiteral("noteHint")] = dialogText("Add a note...", "添加备注…");
    texts_[QStringLiteral("remindMe")] = dialogText("Remind me", "提前提醒");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("confirm")] = edit ? dialogText("Save", "保存") : dialogText("Create", "创建");
    texts_[QStringLiteral("close")] = dialogText("Close", "关闭");

    ReminderTimePickerInputs p;
    if (edit) {
        const StandaloneReminder& r = *existing_;
        p.initialDateTime = QDateTime::fromMSecsSinceEpoch(r.startMs, Qt::LocalTime);
        p.initialAllDay = r.isAllDay;
        p.initialRecurringPattern = r.recurringPattern;
        p.initialRecurringDays = r.recurringDays;
        p.initialRecurringEndMs = r.recurringEndMs;
        p.initiallyExpanded = true;
        title_ = r.title;
        description_ = r.description.value_or(QString());
        alerts_ = r.alertsBefore;
        color_ = r.color;
        detailsShown_ = true;
        descriptionShown_ = !description_.isEmpty();
    } else {
        p.initialDateTime = in.initialDate;
        if (linkedNoteTitle_) title_ = *linkedNoteTitle_;
    }
    picker_ = new ReminderTimePickerState(p, clock_, this);
    connect(picker_, &ReminderTimePickerState::expandedChanged, this, [this](bool shown) {
        detailsShown_ = shown;
        Q_EMIT changed();
    });
}

void QuickReminderDialogState::setTitle(const QString& t) {
    if (t == title_) return;
    title_ = t;
    Q_EMIT changed();
}

void QuickReminderDialogState::setDescription(const QString& t) {
    if (t == description_) return;
    description_ = t;
    Q_EMIT changed();
}

QVariantList QuickReminderDialogState::alertChoices() const {
    namespace d = tessik::detail_quick_reminder_dialog;
    QVariantList out;
    for (int m : d::kAlertMinutes) {
        out << QVariantMap{{QStringLiteral("minutes"), m},
                           {QStringLiteral("label"), d::alertLabel(m)},
                           {QStringLiteral("selected"), alerts_.contains(m)}};
    }
    return out;
}

QVariantList QuickReminderDialogState::colorChoices() const {
    namespace d = tessik::detail_quick_reminder_dialog;
    QVariantList out;
    for (const QString& c : d::kColors) {
        const bool selected = c.isEmpty() ? !color_.has_value() : color_ == c;
        out << QVariantMap{{QStringLiteral("value"), c}, {QStringLiteral("selected"), selected}};
    }
    return out;
}

QString QuickReminderDialogState::linkLine() const {
    if (!linkedNoteId_) return {};
    return linkedNoteTitle_ && !linkedNoteTitle_->isEmpty() ? *linkedNoteTitle_ : *linkedNoteId_;
}

void QuickReminderDialogState::showDescription() {
    if (descriptionShown_) return;
    descriptionShown_ = true;
    Q_EMIT changed();
}

void QuickReminderDialogState::toggleAlert(int minutes) {
    if (alerts_.contains(minutes)) {
        alerts_.removeAll(minutes);
        // At least one alert always remains.
        if (alerts_.isEmpty()) alerts_.append(0);
    } else {
        alerts_.append(minutes);
    }
    Q_EMIT changed();
}

void QuickReminderDialogState::chooseColor(const QString& value) {
    if (value.isEmpty()) color_.reset();
    else color_ = value;
    Q_EMIT changed();
}

void QuickReminderDialogState::confirm() {
    namespace d = tessik::detail_quick_reminder_dialog;
    if (!isOpen()) return;
    const QString title = title_.trimmed();
    if (title.isEmpty()) {
        ++titleRefused_;
        Q_EMIT changed();
        return;
    }
    const qint64 now = clock_->nowMs();
    const std::optional<QString> description = d::nonEmpty(description_.trimmed());
    StandaloneReminder r;
    if (existing_) {
        r = *existing_;
    } else {
        r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        r.linkedNoteId = linkedNoteId_;
        r.linkedNoteTitleSnapshot = linkedNoteTitle_;
        r.source = linkedNoteId_ ? ReminderSource::linkedNote : ReminderSource::standalone;
        r.status = ReminderStatus::active;
        r.createdMs = now;
    }
    // Every value of the form replaces the stored one, an absent one too.
    r.title = title;
    r.description = description;
    r.startMs = picker_->selectedDateTime().toMSecsSinceEpoch();
    r.isAllDay = picker_->isAllDay();
    r.alertsBefore = alerts_;
    r.recurringPattern = picker_->recurringPattern();
    r.recurringDays = picker_->recurringDays();
    r.recurringEndMs = picker_->recurringEndMs();
    r.color = color_;
    r.updatedMs = now;
    result_ = QuickReminderResult{r};
    finish();
}

void QuickReminderDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace QuickReminderDialog {

namespace {
QCoro::Task<std::optional<QuickReminderResult>> run(QQuickItem* context, QuickReminderDialogInputs in,
                                                     std::shared_ptr<const Clock> clock) {
    auto* dialog = new QuickReminderDialogState(std::move(in), std::move(clock));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<QuickReminderResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/QuickReminderDialog.qml"), how, std::nullopt);
}
}  // namespace

QCoro::Task<std::optional<QuickReminderResult>> show(QQuickItem* context, std::optional<QDateTime> initialDate,
                                                      std::optional<QString> linkedNoteId,
                                                      std::optional<QString> linkedNoteTitle,
                                                      std::shared_ptr<const Clock> clock) {
    QuickReminderDialogInputs in;
    in.initialDate = std::move(initialDate);
    in.linkedNoteId = std::move(linkedNoteId);
    in.linkedNoteTitle = std::move(linkedNoteTitle);
    co_return co_await run(context, std::move(in), std::move(clock));
}

QCoro::Task<std::optional<QuickReminderResult>> edit(QQuickItem* context, StandaloneReminder reminder,
                                                      std::shared_ptr<const Clock> clock) {
    QuickReminderDialogInputs in;
    in.linkedNoteId = reminder.linkedNoteId;
    in.linkedNoteTitle = reminder.linkedNoteTitleSnapshot;
    in.existingReminder = std::move(reminder);
    co_return co_await run(context, std::move(in), std::move(clock));
}

}  // namespace QuickReminderDialog
