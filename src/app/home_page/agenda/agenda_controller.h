#pragma once
// The agenda list mode's state and what its view shows: the tab, the
// search and type filter, the group limit, the multi-selection and the edit
// mode live here for the page's life; the items are derived anew from the
// listed notes and the standalone store at every refresh. The view only
// lays out what this hands it and calls back.
#include "app/home_page/agenda/agenda_actions.h"
#include "widgets/agenda/agenda_edit_models.h"
#include "widgets/agenda/calendar_day_cell.h"
#include "widgets/agenda/chip_popover_states.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <optional>

class HomePageContext;

// What the agenda asks of the reminder part: the dialogs, opening a note.
struct AgendaControllerHooks {
    std::function<QCoro::Task<void>(QString reminderId)> editStandalone;
    std::function<QCoro::Task<void>(CalReminderItem item)> rescheduleItem;
    std::function<void()> newReminder;
    std::function<void(QString noteId)> openNote;
    // The edit mode begins (true) or ends (false): the sidebar widens for it.
    std::function<void(bool editing)> editModeChanged;
};

class AgendaController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the reminder part's")
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString typeFilter READ typeFilter NOTIFY changed)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool offersBatchDelete READ offersBatchDelete NOTIFY changed)
    Q_PROPERTY(bool offersEdit READ offersEdit NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString todayHeader READ todayHeader NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList completedRows READ completedRows NOTIFY changed)
    Q_PROPERTY(QString completedLine READ completedLine NOTIFY changed)
    Q_PROPERTY(int completedMore READ completedMore NOTIFY changed)
    Q_PROPERTY(bool offersClearAll READ offersClearAll NOTIFY changed)
    Q_PROPERTY(bool editMode READ editMode NOTIFY changed)
    Q_PROPERTY(QVariantList editorRows READ editorRows NOTIFY editorRowsChanged)
    Q_PROPERTY(int dirtyCount READ dirtyCount NOTIFY dirtyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString focusKey READ focusKey NOTIFY editorRowsChanged)
    // The open popover of a row's time or repeat chip, or null.
    Q_PROPERTY(TimeChipPopoverState* timePopover READ timePopover NOTIFY popoversChanged)
    Q_PROPERTY(RepeatChipPopoverState* repeatPopover READ repeatPopover NOTIFY popoversChanged)

public:
    AgendaController(HomePageContext& context, AgendaActions& actions, AgendaControllerHooks hooks, QObject* parent = nullptr);
    ~AgendaController() override;

    bool shown() const { return shown_; }
    void setShown(bool shown);
    QString tab() const { return completedTab_ ? QStringLiteral("completed") : QStringLiteral("upcoming"); }
    bool searchShown() const { return searchShown_; }
    QString query() const { return query_; }
    QString typeFilter() const { return typeFilter_; }
    bool multiSelect() const { return multiSelect_; }
    int selectedCount() const { return int(selected_.size()); }
    bool offersBatchDelete() const;
    bool offersEdit() const { return !sorted_.isEmpty(); }
    bool empty() const { return filtered_.isEmpty(); }
    QString todayHeader() const { return todayHeader_; }
    QVariantList rows() const { return rows_; }
    QVariantList completedRows() const { return completedRows_; }
    QString completedLine() const { return completedLine_; }
    int completedMore() const { return completedMore_; }
    bool offersClearAll() const { return offersClearAll_; }
    bool editMode() const { return bool(session_); }
    TimeChipPopoverState* timePopover() const { return timePopover_; }
    RepeatChipPopoverState* repeatPopover() const { return repeatPopover_; }
    QVariantList editorRows() const;
    int dirtyCount() const { return session_ ? session_->dirtyCount() : 0; }
    bool saving() const { return saving_; }
    QString focusKey() const { return focusKey_; }

    // Derives the agenda anew; done on every change while shown.
    Q_INVOKABLE void refresh();

    Q_INVOKABLE void setTab(const QString& tab);
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setQuery(const QString& query);
    Q_INVOKABLE void setTypeFilter(const QString& filter);
    Q_INVOKABLE void showAllInGroups();
    Q_INVOKABLE void showMoreCompleted();

    // A tap toggles the selection while selecting, else edits the item.
    Q_INVOKABLE void tap(const QString& key);
    Q_INVOKABLE void longPress(const QString& key);
    Q_INVOKABLE void toggleSelected(const QString& key);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void cancelSelection();
    // "dismiss", "skip", "snooze_1h", "snooze_tomorrow", "snooze_monday",
    // "reschedule", "edit", "open" or "delete".
    Q_INVOKABLE void itemAction(const QString& key, const QString& action);
    // A card's snooze button ("1h", "tomorrow", "monday"): says "Reminder snoozed".
    Q_INVOKABLE void cardSnooze(const QString& key, const QString& choice);
    // The context menu's entries for the item, in order.
    Q_INVOKABLE QVariantList menuEntries(const QString& key) const;
    Q_INVOKABLE void batchComplete();
    Q_INVOKABLE void batchSnooze(const QString& choice);
    Q_INVOKABLE void batchDelete(QQuickItem* host);
    Q_INVOKABLE void restore(const QString& reminderId);
    Q_INVOKABLE void clearAll(QQuickItem* host);
    Q_INVOKABLE void newReminder();

    // ---- Edit mode --------------------------------------------------------------
    Q_INVOKABLE void enterEditMode();
    Q_INVOKABLE void editorToggleComplete(const QString& key);
    Q_INVOKABLE void editorSetTitle(const QString& key, const QString& title);
    // A time chip's quick choice: "1h", "tonight", "tomorrow" or "nextWeek".
    Q_INVOKABLE void editorQuickTime(const QString& key, const QString& choice);
    Q_INVOKABLE void editorSetRepeat(const QString& key, const QString& pattern);
    Q_INVOKABLE void editorDelete(const QString& key);
    // A chip's tap: opens its popover from the row's values, or closes it
    // when it is the one open; a row holds one popover at a time.
    Q_INVOKABLE void toggleTimePopover(const QString& key);
    Q_INVOKABLE void toggleRepeatPopover(const QString& key);
    Q_INVOKABLE void closePopovers();
    Q_INVOKABLE void editorAddRow();
    // Enter in a title: the next row's title, or a new row after the last.
    Q_INVOKABLE void editorSubmitTitle(const QString& key);
    Q_INVOKABLE void editorSave();
    // Asks before discarding pending changes.
    Q_INVOKABLE void editorCancel(QQuickItem* host);

    QCoro::Task<void> save();
    void leaveEditMode();
    const AgendaEditSession* session() const { return session_.get(); }
    QStringList selectedKeys() const { return QStringList(selected_.begin(), selected_.end()); }

Q_SIGNALS:
    void changed();
    // Typing in a title changes only the count: the rows stay, and so does the focus.
    void dirtyChanged();
    // The edit mode's rows and the row to focus, made anew by the editor's
    // own changes only: a refresh of the agenda behind them (a note saved)
    // made every row again under the title being typed, whose next keys
    // then went nowhere.
    void editorRowsChanged();
    void popoversChanged();

private:
    std::optional<CalReminderItem> itemOf(const QString& key) const;
    QList<CalReminderItem> selectedFiltered() const;
    QCoro::Task<void> runBatchDelete(QPointer<QQuickItem> host);
    QCoro::Task<void> runClearAll(QPointer<QQuickItem> host);
    QCoro::Task<void> runCancel(QPointer<QQuickItem> host);
    void endSelection();
    void editorChanged();

    HomePageContext& context_;
    AgendaActions& actions_;
    AgendaControllerHooks hooks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool shown_ = false;
    bool completedTab_ = false;
    bool searchShown_ = false;
    QString query_;
    QString typeFilter_ = QStringLiteral("all");
    int groupLimit_ = 20;
    int completedLimit_ = 10;
    bool multiSelect_ = false;
    QSet<QString> selected_;
    QList<CalReminderItem> sorted_;
    QList<CalReminderItem> filtered_;
    QString todayHeader_;
    QVariantList rows_;
    QVariantList completedRows_;
    QString completedLine_;
    int completedMore_ = 0;
    bool offersClearAll_ = false;
    std::unique_ptr<AgendaEditSession> session_;
    bool saving_ = false;
    QString focusKey_;
    TimeChipPopoverState* timePopover_ = nullptr;
    RepeatChipPopoverState* repeatPopover_ = nullptr;
};
