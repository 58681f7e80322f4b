#pragma once
// The document of a duplicated note: a deep copy of the source's primary
// document with fresh block ids (root, decoration anchors and page-ink
// anchors following them), the new title, new times, unpinned, no derived
// data.
#include "utils/json.h"

#include <QtCore/QString>

namespace library {

Json duplicateDocument(const Json& source, const QString& newTitle, qint64 createdMs, qint64 updatedMs);

}  // namespace library
