#pragma once
// The menu of a tag path (the path tree's rows): a new note under the path
// and a rename of the node's segment. The menu changes nothing itself; its
// caller does the work. Its style entry waits for the tag style editor.
#include <QtCore/QPointF>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>

class QQuickItem;

class TagMenuHelper {
public:
    struct Callbacks {
        std::function<void(QStringList parts)> newNote;
        // The path joined with U+0001, and the trimmed new segment.
        std::function<void(QString joinedPath, QString newSegment)> rename;
        // Unset: the style entry is not offered.
        std::function<void()> editStyle;
    };
    // `context` hosts the menu and the rename's question: the tree, which
    // outlives the row the menu was opened on.
    static void showContextMenu(QQuickItem* context, QPointF globalPosition, const QStringList& parts,
                                const QString& nodeLabel, const QColor& onSurface, const QColor& surface,
                                Callbacks callbacks);
    static QString joinPath(const QStringList& parts);
    // What the chosen entry does, without the menu (the rename asks first).
    static void choose(QQuickItem* context, const QString& value, const QStringList& parts, const QString& nodeLabel,
                       const Callbacks& callbacks);
};
