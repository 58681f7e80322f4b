#pragma once
// Finding items of a Qt Quick scene by object name in the visual tree, where
// delegates and overlays live without a QObject parent.
#include <QtCore/QString>
#include <QtQuick/QQuickItem>

namespace quick_items {

inline QQuickItem* find(QQuickItem* at, const QString& name) {
    if (!at) return nullptr;
    if (at->objectName() == name) return at;
    for (QQuickItem* child : at->childItems()) {
        if (QQuickItem* hit = find(child, name)) return hit;
    }
    return nullptr;
}

}  // namespace quick_items
