#pragma once
// The QML engine that draws an item made from C++: the nearest ancestor's,
// else the window's (its content item is made by C++, its children by QML).
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

inline QQmlEngine* engineForItem(QQuickItem* item) {
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (QQmlEngine* e = qmlEngine(p)) return e;
    }
    if (item && item->window()) {
        if (QQmlEngine* e = qmlEngine(item->window())) return e;
        for (QQuickItem* child : item->window()->contentItem()->childItems()) {
            if (QQmlEngine* e = qmlEngine(child)) return e;
        }
    }
    return nullptr;
}
