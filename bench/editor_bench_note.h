#pragma once
// The 5,000-block note the editor benchmarks measure: paragraphs with bold
// and a link, ordered list items, tasks and a few images.
#include "core/doc_editor/attribution.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace editor_bench {

inline constexpr int kBlocks = 5000;

inline QList<docedit::NodePtr> makeNote() {
    using namespace docedit;
    QList<NodePtr> nodes;
    nodes.reserve(kBlocks);
    const QString sentence =
        QStringLiteral("Notes grow one block at a time, with a bold phrase, a link and some 中文 text. ");
    for (int i = 0; i < kBlocks; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        AttributedText t(sentence.repeated(1 + i % 3));
        t.addAttribution(named(attr::kBold), 42, 52);
        t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://example.org")), 56, 59);
        switch (i % 10) {
        case 3:
            nodes << std::make_shared<ListItemNode>(id, ListItemType::Ordered, t, i % 2);
            break;
        case 5:
            nodes << std::make_shared<TaskNode>(id, t, i % 4 == 1);
            break;
        case 7:
            if (i % 50 == 7) {
                nodes << std::make_shared<ImageNode>(id, QStringLiteral("att://img%1").arg(i));
                break;
            }
            [[fallthrough]];
        default:
            nodes << std::make_shared<ParagraphNode>(id, t);
        }
    }
    return nodes;
}

}  // namespace editor_bench
