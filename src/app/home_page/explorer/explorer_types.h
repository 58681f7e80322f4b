#pragma once
// The explorer's navigation values and their stored names ("navPrefs" keeps
// the enum names as they stand).
#include <QtCore/QString>

#include <optional>

enum class ListMode { titles, flat, cardGrid, dateTree, calendar, agenda, tagTree, topicBoard, topicTimeline };
enum class NavDimension { all, time, tags, topics };
enum class ExplorerSubView { main, filter };
enum class TagSubView { hierarchy, facet, usage };
enum class NoteSortBy { updated, created, title, remindAt, fileSize };

QString listModeName(ListMode mode);
std::optional<ListMode> listModeFromName(const QString& name);
QString navDimensionName(NavDimension dimension);
std::optional<NavDimension> navDimensionFromName(const QString& name);
QString noteSortByName(NoteSortBy sort);
std::optional<NoteSortBy> noteSortByFromName(const QString& name);
