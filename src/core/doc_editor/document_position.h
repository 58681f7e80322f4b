#pragma once
// Positions inside a document: a text offset in a text node, or one of the two
// edges of a block that the caret cannot enter (image, rule, table).
#include <QtCore/QString>

#include <optional>

namespace docedit {

class Document;

enum class TextAffinity { Upstream, Downstream };
enum class BlockEdge { Upstream, Downstream };

struct NodePosition {
    enum class Kind { Text, Edge };
    Kind kind = Kind::Text;
    int offset = 0;  // Text
    TextAffinity affinity = TextAffinity::Downstream;
    BlockEdge edge = BlockEdge::Upstream;  // Edge

    static NodePosition text(int offset, TextAffinity a = TextAffinity::Downstream) {
        NodePosition p;
        p.kind = Kind::Text;
        p.offset = offset;
        p.affinity = a;
        return p;
    }
    static NodePosition upstream() {
        NodePosition p;
        p.kind = Kind::Edge;
        p.edge = BlockEdge::Upstream;
        return p;
    }
    static NodePosition downstream() {
        NodePosition p;
        p.kind = Kind::Edge;
        p.edge = BlockEdge::Downstream;
        return p;
    }
    bool isText() const { return kind == Kind::Text; }
    // Affinity is a hint for painting at line wraps, not part of the identity.
    bool operator==(const NodePosition& o) const {
        return kind == o.kind && (kind == Kind::Text ? offset == o.offset : edge == o.edge);
    }
    bool operator!=(const NodePosition& o) const { return !(*this == o); }
};

struct DocumentPosition {
    QString nodeId;
    NodePosition position;

    static DocumentPosition text(const QString& id, int offset, TextAffinity a = TextAffinity::Downstream) {
        return {id, NodePosition::text(offset, a)};
    }
    bool operator==(const DocumentPosition& o) const { return nodeId == o.nodeId && position == o.position; }
    bool operator!=(const DocumentPosition& o) const { return !(*this == o); }
    QString toString() const;
};

// An ordered pair start <= end in document order.
struct DocumentRange {
    DocumentPosition start;
    DocumentPosition end;
    bool isCollapsed() const { return start == end; }
    bool operator==(const DocumentRange& o) const { return start == o.start && end == o.end; }
};

// Base is where the selection began, extent where the caret is.
struct DocumentSelection {
    DocumentPosition base;
    DocumentPosition extent;

    static DocumentSelection collapsed(const DocumentPosition& p) { return {p, p}; }
    bool isCollapsed() const { return base == extent; }
    bool operator==(const DocumentSelection& o) const { return base == o.base && extent == o.extent; }
    bool operator!=(const DocumentSelection& o) const { return !(*this == o); }
    QString toString() const;
};

// Compares two positions in document order: <0, 0 or >0. Positions in nodes
// the document does not hold compare as equal.
int comparePositions(const Document& doc, const DocumentPosition& a, const DocumentPosition& b);
// The selection's two ends in document order.
DocumentRange normalize(const Document& doc, const DocumentSelection& sel);
// Whether the selection goes backwards (extent before base).
bool isUpstream(const Document& doc, const DocumentSelection& sel);

}  // namespace docedit
