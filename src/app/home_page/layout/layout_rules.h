#pragma once
// The home page layout's rules as plain functions, so they are checked
// without a window.
#include "app/home_page/explorer/explorer_types.h"
#include "ui/sidebar/activity_item.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace layout_rules {

// The main content is wide from 635 px.
constexpr double kWideFrom = 635.0;
inline bool isWide(double width) { return width >= kWideFrom; }
// Opening a note from the list hides the sidebar in windows narrower than
// this, where list and editor side by side leave the editor too little room.
constexpr double kCollapseOnOpenBelow = 684.0;
inline bool collapsesOnOpen(bool narrowLayout, double windowWidth) {
    return narrowLayout || windowWidth < kCollapseOnOpenBelow;
}

constexpr double kSidebarMin = 240.0;
constexpr double kSidebarMax = 800.0;
double clampSidebarWidth(double width);

// Room the list keeps for the search-and-focus area over its top.
struct TopInsetInputs {
    ActivityItem activity = ActivityItem::library;
    ExplorerSubView subView = ExplorerSubView::main;
    bool searchBarHidden = false;
    bool welcomePanelEnabled = false;
    bool welcomePanelExpanded = false;
    bool focusStackCollapsed = true;
    double measuredAreaHeight = 0.0;
};
double listTopInset(const TopInsetInputs& in);
// A new measurement is stored only when it moves more than 1 px.
bool measuredHeightChanged(double stored, double measured);

// Which view the list area shows, before views that are not built fall
// back to the titles list.
enum class ListView { vaultGate, calendar, dateTree, agenda, tagUsage, tagFacet, tagTreeOfDimension, tagTree,
                      topicBoard, topicTimeline, titles, cardGrid, flat };
ListView chooseListView(bool vaultOpen, ListMode mode, NavDimension dimension, TagSubView tagSubView);
// The views this build offers.
bool listViewBuilt(ListView view);
// What shows in place of a view not built: the titles list.
ListView shownListView(ListView view);

// The list modes the header offers for a dimension (tags offers none: its
// three tag views take the place).
QList<ListMode> allowedModesFor(NavDimension dimension);
NavDimension dimensionOf(ActivityItem activity);
// The mode a dimension starts with when none was remembered.
ListMode defaultModeFor(NavDimension dimension);
// Icon name and label (current language) of a list mode tab.
struct ListModeLook {
    QString icon;
    QString label;
};
ListModeLook iconAndLabelForListMode(ListMode mode);

// The header shows icons only below 480 px.
inline bool headerCompact(double width) { return width < 480.0; }
// The sort button shows only with orderable lists.
bool sortButtonShown(ListMode mode);

// The filter panel: at most 45 % of the height it is given, within 280..420.
double filterPanelMaxHeight(double availableHeight);

// The search field's counter chip: the count, "99+" from 100 on.
QString searchCounterText(int matches);

// Day of a note for grouping: created, else updated, else 0, in local time.
QString dateKey(std::optional<qint64> createdMs, std::optional<qint64> updatedMs);

// The narrow list pane released by a drag on its close strip: stays open
// when the fling is not fast to the left and it is at least 0.6 open.
bool listPaneStaysOpen(double value, double velocity);
// A drag over the frame while the editor pane is in front.
bool leftEdgeSwipeStart(double globalX);
bool rightEdgeSwipeStart(double globalX, double frameWidth, bool penMode);
enum class SwipeEnd { openList, closeList, toggleToolbox };
SwipeEnd edgeSwipeEnd(bool leftEdge, bool rightEdge, double velocity, double value);
// The scrim over the editor pane, none at 0.001 or less.
double scrimOpacity(double paneValue);
// The line under the search field while keyword and semantic results show:
// both counts, or the semantic one alone when no keyword result came.
QString searchStatusText(int keywordResults, int semanticResults);

// "Create Topic" closed with this text: the snack for a name, nothing for a
// blank one (a new topic is only announced so far).
std::optional<QString> newTopicSnack(const QString& text);

}  // namespace layout_rules
