#pragma once
// Which editor nodes go on which page of a note printed as the editor shows
// it, and the ordinals of its ordered lists, before any page is captured:
// pages fill from the top, a heading moves on with the start of what follows
// it, a node taller than a page stands alone, and numbering runs on across
// pages until the list-break rule ends a list.
#include "core/doc_editor/nodes.h"
#include "export/models/export_types.h"

#include <QtCore/QList>
#include <QtCore/QMap>

namespace pdf_visual_paging {

// A paragraph with a heading level, or whose block type is header1..6 or
// names a header or heading.
bool isHeadingNode(const docedit::NodePtr& node);
// Whether the node between list items restarts ordered numbering.
bool shouldBreakList(const docedit::NodePtr& node, ListBreakBehavior behavior);
// Node indexes per page. `heights` holds one height per node; the header
// counts on the first page only; a node ending exactly on the page bottom
// still fits. No nodes give one empty page.
QList<QList<int>> groupNodesIntoPages(const QList<double>& heights, const QList<docedit::NodePtr>& nodes,
                                      double pageHeight, double headerHeight);
// Node index -> ordinal, for the ordered list items only.
QMap<int, int> precomputeOrderedListNumbers(const QList<docedit::NodePtr>& nodes, ListBreakBehavior behavior);
// The pages a note needs for handwriting whose lowest stroke starts at
// `lowestY` (editor coordinates; below 0 for none), given `pages` already:
// up to the editor page it falls on, at most 256 more.
int pagesWithInk(int pages, double editorTopMargin, double lowestY, double editorPageHeight);

}  // namespace pdf_visual_paging
