#include "app/home_page/layout/layout_rules.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>

namespace layout_rules {

double clampSidebarWidth(double width) { return std::clamp(width, kSidebarMin, kSidebarMax); }

double listTopInset(const TopInsetInputs& in) {
    if (in.activity != ActivityItem::library || in.subView != ExplorerSubView::main || in.searchBarHidden) return 0.0;
    const bool tall = (in.welcomePanelEnabled && in.welcomePanelExpanded) || !in.focusStackCollapsed;
    if (!tall) return 64.0;
    return std::max(64.0, in.measuredAreaHeight + 8.0);
}

bool measuredHeightChanged(double stored, double measured) { return std::abs(measured - stored) > 1.0; }

ListView chooseListView(bool vaultOpen, ListMode mode, NavDimension dimension, TagSubView tagSubView) {
    if (!vaultOpen) return ListView::vaultGate;
    if (mode == ListMode::calendar) return ListView::calendar;
    if (mode == ListMode::dateTree) return ListView::dateTree;
    if (mode == ListMode::agenda) return ListView::agenda;
    if (dimension == NavDimension::tags) {
        switch (tagSubView) {
        case TagSubView::usage: return ListView::tagUsage;
        case TagSubView::facet: return ListView::tagFacet;
        case TagSubView::hierarchy: return ListView::tagTreeOfDimension;
        }
    }
    if (mode == ListMode::tagTree) return ListView::tagTree;
    if (mode == ListMode::topicBoard && dimension == NavDimension::topics) return ListView::topicBoard;
    if (mode == ListMode::topicTimeline && dimension == NavDimension::topics) return ListView::topicTimeline;
    if (mode == ListMode::titles) return ListView::titles;
    if (mode == ListMode::cardGrid) return ListView::cardGrid;
    return ListView::flat;
}

bool listViewBuilt(ListView view) {
    return view == ListView::vaultGate || view == ListView::titles || view == ListView::flat || view == ListView::cardGrid ||
           view == ListView::tagTreeOfDimension || view == ListView::tagTree || view == ListView::dateTree ||
           view == ListView::tagFacet || view == ListView::tagUsage || view == ListView::topicBoard ||
           view == ListView::topicTimeline || view == ListView::calendar || view == ListView::agenda;
}

ListView shownListView(ListView view) {
    return listViewBuilt(view) ? view : ListView::titles;
}

QList<ListMode> allowedModesFor(NavDimension dimension) {
    switch (dimension) {
    case NavDimension::all: return {ListMode::titles, ListMode::cardGrid, ListMode::dateTree};
    case NavDimension::time: return {ListMode::calendar, ListMode::agenda};
    case NavDimension::tags: return {};
    case NavDimension::topics: return {ListMode::topicBoard, ListMode::topicTimeline};
    }
    return {};
}

NavDimension dimensionOf(ActivityItem activity) {
    switch (activity) {
    case ActivityItem::calendar: return NavDimension::time;
    case ActivityItem::tags: return NavDimension::tags;
    case ActivityItem::topics: return NavDimension::topics;
    default: return NavDimension::all;
    }
}

ListMode defaultModeFor(NavDimension dimension) {
    switch (dimension) {
    case NavDimension::all: return ListMode::titles;
    case NavDimension::time: return ListMode::calendar;
    case NavDimension::tags: return ListMode::tagTree;
    case NavDimension::topics: return ListMode::topicBoard;
    }
    return ListMode::titles;
}

ListModeLook iconAndLabelForListMode(ListMode mode) {
    const auto look = [](const char* icon, const char* en, const char* zh) {
        return ListModeLook{QString::fromLatin1(icon), bilingual(QString::fromUtf8(en), QString::fromUtf8(zh))};
    };
    switch (mode) {
    case ListMode::flat: return look("view_agenda", "Flat", "平铺");
    case ListMode::cardGrid: return look("dashboard", "Cards", "卡片");
    case ListMode::dateTree: return look("account_tree", "Date Tree", "日期树");
    case ListMode::tagTree: return look("label", "Tag Tree", "标签树");
    case ListMode::calendar: return look("calendar_month", "Calendar", "日历");
    case ListMode::titles: return look("view_headline", "Titles", "标列");
    case ListMode::topicBoard: return look("dashboard_customize", "Topic Board", "主题看板");
    case ListMode::topicTimeline: return look("timeline", "Topic Timeline", "主题时间线");
    case ListMode::agenda: return look("checklist", "Agenda", "日程");
    }
    return look("list", "List", "列表");
}

bool sortButtonShown(ListMode mode) {
    return mode == ListMode::titles || mode == ListMode::flat || mode == ListMode::cardGrid;
}

double filterPanelMaxHeight(double availableHeight) { return std::clamp(availableHeight * 0.45, 280.0, 420.0); }

QString searchCounterText(int matches) {
    return matches >= 100 ? QStringLiteral("99+") : QString::number(matches);
}

QString dateKey(std::optional<qint64> createdMs, std::optional<qint64> updatedMs) {
    const qint64 ms = createdMs ? *createdMs : updatedMs.value_or(0);
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

bool listPaneStaysOpen(double value, double velocity) { return velocity >= -300.0 && value >= 0.6; }

bool leftEdgeSwipeStart(double globalX) { return globalX < 40.0; }

bool rightEdgeSwipeStart(double globalX, double frameWidth, bool penMode) {
    return globalX > frameWidth - 55.0 && !penMode;
}

SwipeEnd edgeSwipeEnd(bool leftEdge, bool rightEdge, double velocity, double value) {
    if (leftEdge) return (velocity > 300.0 || value > 0.4) ? SwipeEnd::openList : SwipeEnd::closeList;
    if (rightEdge && velocity < -200.0) return SwipeEnd::toggleToolbox;
    return SwipeEnd::closeList;
}

double scrimOpacity(double paneValue) {
    const double o = 0.35 * paneValue;
    return o <= 0.001 ? 0.0 : o;
}

QString searchStatusText(int keywordResults, int semanticResults) {
    const QString s = QString::number(semanticResults);
    if (keywordResults > 0) {
        return bilingual(QStringLiteral("Keyword search"), QStringLiteral("关键词搜索")) + QStringLiteral(": ") +
               QString::number(keywordResults) + QStringLiteral("  ·  ") +
               bilingual(QStringLiteral("Semantic search (AI)"), QStringLiteral("语义搜索 (AI)")) + QStringLiteral(": ") + s;
    }
    return bilingual(s + QStringLiteral(" semantic results"), s + QStringLiteral(" 个语义匹配"));
}

std::optional<QString> newTopicSnack(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) return std::nullopt;
    return bilingual(QStringLiteral("(Placeholder) New topic: "), QStringLiteral("（占位）新建主题：")) + name;
}

}  // namespace layout_rules
