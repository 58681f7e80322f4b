#pragma once
// What the layout's owners (the calendar, the tag tree, the tag and topic
// views, the welcome panel, the frame, the navigation preferences) see of the
// layout: the page, the explorer, the peers, the notes the lists start from
// and the few steps they ask of it. The layout answers (home_layout_context.cpp);
// an owner holds this and never the layout's header, so the layout can change
// under it.
#include "app/home_page/layout/layout_rules.h"
#include "core/library/nav_prefs.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class ExplorerState;
class HomeLayout;
class HomeLayoutFrame;
class HomeLayoutPeers;
class HomeLayoutPrefs;
class HomeLayoutWelcome;
class HomePageContext;
class NoteEntry;

class HomeLayoutContext {
public:
    explicit HomeLayoutContext(HomeLayout& layout) : layout_(layout) {}

    HomePageContext& page() const;
    ExplorerState& explorer() const;
    HomeLayoutPeers& peers() const;
    // Expires with the layout: what waits on a timer or an answer checks it.
    std::weak_ptr<bool> alive() const;

    // The other owners an owner acts through.
    HomeLayoutFrame& frame() const;
    HomeLayoutPrefs& prefs() const;
    HomeLayoutWelcome& welcome() const;

    layout_rules::ListView listView() const;
    ActivityItem activity() const;
    // The notes of the current search and filters, as the layout lists them.
    QList<std::shared_ptr<NoteEntry>> baseNotes() const;
    QList<std::shared_ptr<NoteEntry>> shownNotes() const;
    QList<std::shared_ptr<NoteEntry>> titleOrder(QList<std::shared_ptr<NoteEntry>> notes) const;
    QList<std::shared_ptr<NoteEntry>> boardOrder(QList<std::shared_ptr<NoteEntry>> notes) const;

    // The lists again now, or once for a burst of changes.
    void refreshLists();
    void scheduleRefresh();
    void openNote(const QString& file);
    // The filter view of the library's explorer.
    void openFilterView();
    // What the list's top inset reads of the welcome panel and the focus stack.
    void setWelcomeFocus(bool panelEnabled, bool panelExpanded, bool focusStackCollapsed);
    void toggleToolbox();

    // The navigation as the preferences store it; a stored one taken, and
    // then told to the views.
    library::NavState navState() const;
    void applyNavState(const library::NavState& state);
    void navStateApplied();

private:
    HomeLayout& layout_;
};
