#pragma once
// A whiteboard's content as stored in a canvas block ("content" ->
// "canvas_data"). This reader keeps only what the indexes read of nodes and
// edges; it checks the types of every stored key as the full document does, so
// a canvas that one build cannot read is unreadable everywhere.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct CanvasNode {
    QString id;
    QString type = QStringLiteral("text");
    std::optional<QString> text;
    std::optional<QString> targetNoteId;
    std::optional<QString> targetTitle;
    std::optional<QString> label;

    bool isNoteRef() const { return type == QLatin1String("note_ref"); }
    // Throws TypeError when a key holds a value of the wrong JSON type.
    static CanvasNode fromJson(const Json& obj);
};

struct CanvasEdge {
    QString id;
    QString fromNode;
    QString toNode;
    std::optional<QString> label;

    static CanvasEdge fromJson(const Json& obj);
};

struct CanvasData {
    int version = 2;
    QList<CanvasNode> nodes;
    QList<CanvasEdge> edges;

    // Throws TypeError when a key holds a value of the wrong JSON type.
    static CanvasData fromJson(const Json& obj);
    // Never throws: an unreadable canvas reads as a new empty one.
    static CanvasData tryFromJson(const Json& obj);

    // The first node or edge in list order with the id.
    const CanvasNode* nodeById(const QString& id) const;
    const CanvasEdge* edgeById(const QString& id) const;
};
