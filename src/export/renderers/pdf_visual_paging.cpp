#include "export/renderers/pdf_visual_paging.h"

#include "core/table/qv_table_node.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_pdf_visual_paging {

QString blockTypeId(const docedit::NodePtr& node) {
    const docedit::AttributionPtr a = node->metaAttribution(QStringLiteral("blockType"));
    if (a) return a->id();
    return node->meta(QStringLiteral("blockType")).toString();
}

bool isHeaderType(const QString& id) {
    static const QStringList headers{"header1", "header2", "header3", "header4", "header5", "header6"};
    return headers.contains(id);
}

bool isParagraph(const docedit::NodePtr& node) { return docedit::nodeAs<docedit::ParagraphNode>(node) != nullptr; }

}  // namespace tessik::detail_pdf_visual_paging

namespace dpvp = tessik::detail_pdf_visual_paging;

namespace pdf_visual_paging {

bool isHeadingNode(const docedit::NodePtr& node) {
    if (!node || !dpvp::isParagraph(node)) return false;
    if (!node->meta(QStringLiteral("qvHeadingLevel")).isNull()) return true;
    const QString type = dpvp::blockTypeId(node);
    if (dpvp::isHeaderType(type)) return true;
    const QString lower = type.toLower();
    return lower.contains(QLatin1String("header")) || lower.contains(QLatin1String("heading"));
}

bool shouldBreakList(const docedit::NodePtr& node, ListBreakBehavior behavior) {
    if (!node) return false;
    switch (behavior) {
    case ListBreakBehavior::anyNonList: return true;
    case ListBreakBehavior::headingOnly: {
        if (!dpvp::isParagraph(node)) return false;
        const QString type = dpvp::blockTypeId(node);
        return dpvp::isHeaderType(type) || type == QLatin1String("horizontalRule");
    }
    case ListBreakBehavior::blockLevelOnly: {
        if (!dpvp::isParagraph(node)) return docedit::nodeAs<table::QVTableNode>(node) != nullptr;
        const QString type = dpvp::blockTypeId(node);
        return dpvp::isHeaderType(type) || type == QLatin1String("code_block") || type == QLatin1String("horizontalRule");
    }
    }
    return false;
}

QList<QList<int>> groupNodesIntoPages(const QList<double>& heights, const QList<docedit::NodePtr>& nodes,
                                      double pageHeight, double headerHeight) {
    QList<QList<int>> pages;
    QList<int> current;
    double used = headerHeight;
    const int n = int(std::min(heights.size(), nodes.size()));
    auto close = [&] {
        pages << current;
        current.clear();
    };
    for (int i = 0; i < n; ++i) {
        double c = used;
        const double h = heights[i];
        // Keep a heading with the start of what follows it.
        if (isHeadingNode(nodes[i]) && i + 1 < n) {
            const double reserve = std::clamp(0.3 * heights[i + 1], 20.0, 100.0);
            if (used + h + reserve > pageHeight && !current.isEmpty()) {
                close();
                c = 0;
            }
        }
        if (used + h > pageHeight && !current.isEmpty()) {
            close();
            c = 0;
        }
        current << i;
        if (h > pageHeight && current.size() == 1) {
            close();
            used = 0;
        } else {
            used = c + h;
        }
    }
    if (!current.isEmpty()) close();
    if (pages.isEmpty()) pages << QList<int>{};
    return pages;
}

QMap<int, int> precomputeOrderedListNumbers(const QList<docedit::NodePtr>& nodes, ListBreakBehavior behavior) {
    QMap<int, int> counters;  // indent -> last ordinal there
    QMap<int, int> out;
    for (int i = 0; i < nodes.size(); ++i) {
        const docedit::NodePtr& node = nodes[i];
        if (const auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) {
            const int d = item->indent();
            if (item->type() == docedit::ListItemType::Ordered) {
                bool decided = false;
                for (int k = i - 1; k >= 0 && !decided; --k) {
                    const docedit::NodePtr& prev = nodes[k];
                    if (const auto* p = docedit::nodeAs<docedit::ListItemNode>(prev)) {
                        if (p->indent() > d) continue;
                        decided = true;
                        if (p->indent() == d && p->type() == docedit::ListItemType::Ordered) counters[d] = counters.value(d, 0) + 1;
                        else counters[d] = 1;
                    } else if (docedit::nodeAs<docedit::TaskNode>(prev)) {
                        continue;
                    } else if (shouldBreakList(prev, behavior)) {
                        decided = true;
                        counters[d] = 1;
                    }
                }
                if (!decided) counters[d] = 1;
                out[i] = counters.value(d, 1);
            } else {
                for (auto it = counters.begin(); it != counters.end();) {
                    it = it.key() > d ? counters.erase(it) : std::next(it);
                }
            }
        } else if (!docedit::nodeAs<docedit::TaskNode>(node) && shouldBreakList(node, behavior)) {
            counters.clear();
        }
    }
    return out;
}

int pagesWithInk(int pages, double editorTopMargin, double lowestY, double editorPageHeight) {
    if (lowestY < 0 || editorPageHeight <= 0) return pages;
    const int last = int(std::floor((editorTopMargin + lowestY) / editorPageHeight));
    return std::max(pages, std::min(last + 1, pages + 256));
}

}  // namespace pdf_visual_paging
