#pragma once
// The menu of a tag path (the path tree's rows). This build offers a new
// note under the path; renaming the path and its style wait for the tag
// dialogs and are not shown.
#include <QtCore/QPointF>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>

class QQuickItem;

class TagMenuHelper {
public:
    struct Callbacks {
        std::function<void(QStringList parts)> newNote;
    };
    static void showContextMenu(QQuickItem* context, QPointF globalPosition, const QStringList& parts,
                                const QString& name, bool chinese, const QColor& onSurface, const QColor& surface,
                                Callbacks callbacks);
};
