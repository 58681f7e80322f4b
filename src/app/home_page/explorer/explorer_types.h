#pragma once
// The explorer's navigation values and their stored names, as the library
// defines them ("navPrefs" keeps the enum names as they stand).
#include "core/library/library_search.h"
#include "core/library/nav_prefs.h"

#include <QtCore/QString>

#include <optional>

using library::ExplorerSubView;
using library::ListMode;
using library::NavDimension;
using library::NoteSortBy;
using library::TagSubView;
using library::listModeFromName;
using library::listModeName;
using library::navDimensionFromName;
using library::navDimensionName;

QString noteSortByName(NoteSortBy sort);
std::optional<NoteSortBy> noteSortByFromName(const QString& name);
