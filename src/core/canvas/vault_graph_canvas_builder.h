#pragma once
// Turns notes and the wiki links between them into a whiteboard: one note
// reference per note, sized and shaped by its link count and coloured by its
// first tag, one edge per linked pair, laid out by the force engine. Past the
// node limit the least linked notes are summarised as one text node per tag.
#include "models/canvas/canvas_data.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct VaultGraphNoteInput {
    QString id;
    QString title;
    // The first is the note's group.
    QStringList tags;
};

struct VaultGraphLinkInput {
    QString fromId;
    QString toId;
};

struct VaultGraphOptions {
    // Notes without a kept link are left out when false.
    bool includeIsolated = true;
    // Note nodes and group nodes together.
    int maxNodes = 200;
    // From this many links a note is a circle that grows with them.
    int hubDegree = 5;
};

class VaultGraphCanvasBuilder {
public:
    static CanvasData build(const QList<VaultGraphLinkInput>& links, const QList<VaultGraphNoteInput>& notes, const VaultGraphOptions& options,
                            const QHash<QString, QString>& tagNames);

    static CanvasNode buildNoteNode(const VaultGraphNoteInput& note, int degree, const std::optional<QString>& groupTag,
                                    const VaultGraphOptions& options);
    // The same tag always gets the same one of eight pale colours.
    static QString clusterColor(const QString& tagId);
    // Sets the nodes' positions in place.
    static void applyForceLayout(QList<CanvasNode>& nodes, const QList<CanvasEdge>& edges);
};
