#include "core/doc_editor/document_position.h"

#include "core/doc_editor/document.h"

namespace docedit {

QString DocumentPosition::toString() const {
    if (position.isText()) return QStringLiteral("%1@%2").arg(nodeId).arg(position.offset);
    return QStringLiteral("%1@%2").arg(nodeId, position.edge == BlockEdge::Upstream ? QStringLiteral("up")
                                                                                     : QStringLiteral("down"));
}

QString DocumentSelection::toString() const { return base.toString() + QStringLiteral("->") + extent.toString(); }

namespace {
int rankWithin(const NodePosition& p) {
    if (p.isText()) return p.offset;
    return p.edge == BlockEdge::Upstream ? 0 : 1;
}
}  // namespace

int comparePositions(const Document& doc, const DocumentPosition& a, const DocumentPosition& b) {
    if (a.nodeId != b.nodeId) {
        const int ia = doc.indexOf(a.nodeId);
        const int ib = doc.indexOf(b.nodeId);
        if (ia < 0 || ib < 0) return 0;
        return ia < ib ? -1 : 1;
    }
    const int ra = rankWithin(a.position);
    const int rb = rankWithin(b.position);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

DocumentRange normalize(const Document& doc, const DocumentSelection& sel) {
    if (comparePositions(doc, sel.base, sel.extent) <= 0) return {sel.base, sel.extent};
    return {sel.extent, sel.base};
}

bool isUpstream(const Document& doc, const DocumentSelection& sel) {
    return comparePositions(doc, sel.base, sel.extent) > 0;
}

}  // namespace docedit
