#pragma once
// One standalone reminder made or changed in a small form: a title, an
// optional note, the time picker, the alert offsets and a colour. It closes
// with the finished reminder; the caller stores it.
#include "services/notifications/reminder_store.h"
#include "utils/clock.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/reminder_time_picker.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

struct QuickReminderResult {
    StandaloneReminder reminder;
};

struct QuickReminderDialogInputs {
    std::optional<QDateTime> initialDate;
    std::optional<QString> linkedNoteId;
    std::optional<QString> linkedNoteTitle;
    // Edit mode when set.
    std::optional<StandaloneReminder> existingReminder;
};

class QuickReminderDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through QuickReminderDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(ReminderTimePickerState* picker READ picker CONSTANT)
    Q_PROPERTY(bool editMode READ editMode CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(bool descriptionShown READ descriptionShown NOTIFY changed)
    Q_PROPERTY(bool detailsShown READ detailsShown NOTIFY changed)
    // [{minutes, label, selected}] in order.
    Q_PROPERTY(QVariantList alertChoices READ alertChoices NOTIFY changed)
    // [{value ("" for none), selected}] in order.
    Q_PROPERTY(QVariantList colorChoices READ colorChoices NOTIFY changed)
    // Empty without a linked note.
    Q_PROPERTY(QString linkLine READ linkLine CONSTANT)
    // Bumped when a blank title keeps the dialog open: the view focuses the title.
    Q_PROPERTY(int titleRefused READ titleRefused NOTIFY changed)
public:
    QuickReminderDialogState(QuickReminderDialogInputs inputs, std::shared_ptr<const Clock> clock,
                             QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    ReminderTimePickerState* picker() const { return picker_; }
    bool editMode() const { return existing_.has_value(); }
    QString title() const { return title_; }
    void setTitle(const QString& t);
    QString description() const { return description_; }
    void setDescription(const QString& t);
    bool descriptionShown() const { return descriptionShown_; }
    bool detailsShown() const { return detailsShown_; }
    QVariantList alertChoices() const;
    QVariantList colorChoices() const;
    QString linkLine() const;
    int titleRefused() const { return titleRefused_; }
    QList<int> alertsBefore() const { return alerts_; }
    std::optional<QString> selectedColor() const { return color_; }
    std::optional<QuickReminderResult> result() const { return result_; }

    Q_INVOKABLE void showDescription();
    Q_INVOKABLE void toggleAlert(int minutes);
    // "" for no colour.
    Q_INVOKABLE void chooseColor(const QString& value);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<const Clock> clock_;
    QVariantMap texts_;
    ReminderTimePickerState* picker_;
    std::optional<StandaloneReminder> existing_;
    std::optional<QString> linkedNoteId_;
    std::optional<QString> linkedNoteTitle_;
    QString title_;
    QString description_;
    bool descriptionShown_ = false;
    bool detailsShown_ = false;
    QList<int> alerts_{0};
    std::optional<QString> color_;
    int titleRefused_ = 0;
    std::optional<QuickReminderResult> result_;
};

namespace QuickReminderDialog {
// Modal, dismissed by a tap outside; none when closed without confirming.
QCoro::Task<std::optional<QuickReminderResult>> show(QQuickItem* context, std::optional<QDateTime> initialDate,
                                                      std::optional<QString> linkedNoteId,
                                                      std::optional<QString> linkedNoteTitle,
                                                      std::shared_ptr<const Clock> clock = Clock::system());
QCoro::Task<std::optional<QuickReminderResult>> edit(QQuickItem* context, StandaloneReminder reminder,
                                                      std::shared_ptr<const Clock> clock = Clock::system());
}
