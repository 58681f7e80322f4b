#pragma once
// Shared by the tag tests: readable failure output for the Qt types they
// compare, and the clock unit they count in.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "core/tags/tag_events.h"
#include "support/qt_printers.h"

#include <ostream>

// One day on the tag clock.
constexpr qint64 kDay = 86'400'000;

inline void PrintTo(const TagUpdateEvent& e, std::ostream* os) {
    *os << describe(e.type).toStdString() << '(' << e.tagId.toStdString() << ')';
}
