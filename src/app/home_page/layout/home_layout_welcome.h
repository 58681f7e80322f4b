#pragma once
// The area over the library's list: the day's welcome panel with its
// timers (the 300 s fold, the look at the next local midnight) and, in its
// place, the focus stack with its folds. The views reach it as the layout's
// `welcomeView`.
#include "utils/timer_source.h"
#include "ui/sidebar/views/focus_stack.h"
#include "ui/sidebar/views/welcome_panel.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class HomeLayoutContext;
class NoteEntry;
struct AppSettings;

class HomeLayoutWelcome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    Q_PROPERTY(WelcomePanelModel* welcome READ welcome CONSTANT)
    Q_PROPERTY(FocusStackModel* focusStack READ focusStack CONSTANT)
    Q_PROPERTY(bool welcomeShown READ welcomeShown NOTIFY welcomeShownChanged)

public:
    explicit HomeLayoutWelcome(HomeLayoutContext& context);
    ~HomeLayoutWelcome() override;

    WelcomePanelModel* welcome() { return &welcome_; }
    FocusStackModel* focusStack() { return &focusStack_; }
    // The day's welcome takes the focus area's place while the setting allows it.
    bool welcomeShown() const;
    Q_INVOKABLE void collapseWelcomePanel();
    void showWelcomePanel(bool shown);
    // The 300 s fold when `collapse`, and the look at the next local midnight.
    void armWelcomeTimers(bool collapse);
    void stopTimers();
    void settingsChanged(const AppSettings& previous);

    // The focus stack's folds, which the navigation preferences keep.
    bool quickFilterExpanded() const { return quickFilterExpanded_; }
    void setQuickFilterExpanded(bool expanded) { quickFilterExpanded_ = expanded; }
    bool focusStackCollapsed() const { return focusStackCollapsed_; }
    void setFocusStackCollapsed(bool collapsed) { focusStackCollapsed_ = collapsed; }
    // Stored from the user's first fold or unfold on.
    bool focusStackCollapsedSet() const { return focusStackCollapsedSet_; }
    void setFocusStackCollapsedSet(bool set) { focusStackCollapsedSet_ = set; }

    // The panel's counts, or the focus stack's in the library, from the
    // explorer's filtered() list of this refresh.
    void refreshWelcome(const QDateTime& now, const QList<std::shared_ptr<NoteEntry>>& searched);

Q_SIGNALS:
    void welcomeShownChanged();

private:
    void wireFocusStack();
    void refreshFocusStack(const QDateTime& now, QList<std::shared_ptr<NoteEntry>> searched);

    HomeLayoutContext& context_;
    WelcomePanelModel welcome_;
    FocusStackModel focusStack_;
    bool welcomeShown_ = false;
    bool quickFilterExpanded_ = true;
    bool focusStackCollapsed_ = true;
    bool focusStackCollapsedSet_ = false;
    std::unique_ptr<TimerSource::Handle> welcomeCollapse_;
    std::unique_ptr<TimerSource::Handle> dayCheck_;
};
