#pragma once
// Ids of the note header and footer that the editor puts first and last in
// every document it installs. They belong to the view, never to a draft.
#include <QtCore/QString>

namespace blocks {

inline const QString kVirtualHeaderId = QStringLiteral("__qv_virtual_header__");
inline const QString kVirtualFooterId = QStringLiteral("__qv_virtual_footer__");

inline bool isVirtualNodeId(const QString& id) { return id == kVirtualHeaderId || id == kVirtualFooterId; }

}  // namespace blocks
