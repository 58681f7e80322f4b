#pragma once
// Finding items of a Qt Quick scene by object name in the visual tree, where
// delegates and overlays live without a QObject parent.
#include <QtCore/QString>
#include <QtCore/QStringList>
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

// Animations running on items that are not shown, each named by the path of
// named items down to its own: a running animation keeps the window drawing frames, and on a hidden
// item every one of them shows nothing new.
inline void collectHiddenAnimations(QQuickItem* at, const QString& path, QStringList& out) {
    const QString here = at->objectName().isEmpty() ? path : path + QLatin1Char('/') + at->objectName();
    for (QObject* child : at->children()) {
        const bool animation = child->inherits("QQuickAbstractAnimation") || child->inherits("QQuickBusyIndicator");
        if (!animation || !child->property("running").toBool()) continue;
        auto* target = qobject_cast<QQuickItem*>(child->property("target").value<QObject*>());
        if (!target) target = qobject_cast<QQuickItem*>(child);
        if (!target) target = at;
        if (!target->isVisible()) {
            out << here + QStringLiteral(" in ") + QString::fromLatin1(at->metaObject()->className()) + QStringLiteral(" (") +
                       QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(')');
        }
    }
    for (QQuickItem* child : at->childItems()) collectHiddenAnimations(child, here, out);
}

inline QStringList hiddenAnimations(QQuickItem* root) {
    QStringList out;
    if (root) collectHiddenAnimations(root, QString(), out);
    return out;
}

}  // namespace quick_items
