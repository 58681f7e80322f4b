#pragma once
// The small panel at the top of the library list: how many of the listed
// notes were updated today, in the last seven days and are pinned, with the
// quick focus filter on those groups, the filters in force and the notes
// touched last. The home page owns every piece of state; this model shows
// what it was given and hands taps back.
#include "core/library/library_search.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class NoteEntry;

namespace focus_stack {

struct Counts {
    int today = 0;
    int recent = 0;  // 0..6 whole days ago, not today
    int pinned = 0;
    bool allZero() const { return today == 0 && recent == 0 && pinned == 0; }
};

Counts countsOf(const QList<std::shared_ptr<NoteEntry>>& counted, const QDateTime& nowLocal);
// One for each in force: a kind, a non-empty tag filter, a date range, Show
// Hidden, Pinned Only, Locked Notes.
int activeFilterCount(const library::LibraryFilters& filters);
// The notes updated most recently, newest first.
QList<std::shared_ptr<NoteEntry>> recentNotes(const QList<std::shared_ptr<NoteEntry>>& counted, int limit = 3);
// The counts and the few notes updated last (as `countsOf` and
// `recentNotes` give them) of the notes that are not hidden, or of all with
// `withHidden`, in one pass over the list.
struct Summary {
    Counts counts;
    QList<std::shared_ptr<NoteEntry>> recent;
};
Summary summaryOf(const QList<std::shared_ptr<NoteEntry>>& notes, const QDateTime& nowLocal, bool withHidden,
                  int limit = 3);
// A recent note chip's widest: the width less 8, within 120..260; 220 when
// the width is unbounded (zero, negative or infinite).
double chipMaxWidth(double available);
// The title trimmed; else the last part of the file path; else "(Untitled)".
QString chipTitle(const NoteEntry& note);
QString filterName(library::FocusFilter filter);

}  // namespace focus_stack

class FocusStackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    // "empty", "collapsed" or "expanded".
    Q_PROPERTY(QString form READ form NOTIFY changed)
    Q_PROPERTY(int todayCount READ todayCount NOTIFY changed)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY changed)
    Q_PROPERTY(int pinnedCount READ pinnedCount NOTIFY changed)
    // "none", "today", "recent7" or "pinned".
    Q_PROPERTY(QString focusFilter READ focusFilterName NOTIFY changed)
    Q_PROPERTY(bool quickFiltersExpanded READ quickFiltersExpanded NOTIFY changed)
    Q_PROPERTY(int activeFilterCount READ activeFilterCount NOTIFY changed)
    Q_PROPERTY(QVariantList recentNotes READ recentNotes NOTIFY changed)

public:
    struct Handlers {
        std::function<void(library::FocusFilter)> focus;
        std::function<void()> toggleQuickFilters;
        std::function<void()> toggleCollapsed;
        std::function<void()> clearFilters;
        std::function<void()> openFilters;
        std::function<void()> quickToday;
        std::function<void()> quickMonth;
        std::function<void(const std::shared_ptr<NoteEntry>&)> open;
    };
    struct Content {
        focus_stack::Counts counts;
        library::FocusFilter focus = library::FocusFilter::none;
        bool quickFiltersExpanded = true;
        bool collapsed = true;
        int activeFilterCount = 0;
        QList<std::shared_ptr<NoteEntry>> recent;
    };

    explicit FocusStackModel(QObject* parent = nullptr);
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    void setContent(Content content);

    QString form() const;
    int todayCount() const { return content_.counts.today; }
    int recentCount() const { return content_.counts.recent; }
    int pinnedCount() const { return content_.counts.pinned; }
    QString focusFilterName() const { return focus_stack::filterName(content_.focus); }
    bool quickFiltersExpanded() const { return content_.quickFiltersExpanded; }
    int activeFilterCount() const { return content_.activeFilterCount; }
    QVariantList recentNotes() const { return recentRows_; }

    // A focus pill or the Pinned chip: the active one turns the filter off.
    Q_INVOKABLE void tapFocus(const QString& filter);
    Q_INVOKABLE void toggleQuickFilters();
    Q_INVOKABLE void toggleCollapsed();
    Q_INVOKABLE void clearFilters();
    // The filter bar's arrow and the More... chip.
    Q_INVOKABLE void openFilters();
    Q_INVOKABLE void quickToday();
    Q_INVOKABLE void quickMonth();
    Q_INVOKABLE void open(const QString& file);
    Q_INVOKABLE double chipMaxWidth(double available) const { return focus_stack::chipMaxWidth(available); }

Q_SIGNALS:
    void changed();

private:
    static void call(const std::function<void()>& f) {
        if (f) f();
    }
    Content content_;
    QVariantList recentRows_;
    Handlers handlers_;
};
