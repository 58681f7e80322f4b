// The collapsible block node and its two edit requests run through an editor.
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/collapsible_block_requests.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/document.h"

#include <gtest/gtest.h>

namespace collapsible_block_test {

using namespace docedit;
using blocks::QVCollapsibleBlockNode;

AttributedText bold(const QString& text) {
    return AttributedText(text, {AttributionSpan{named(QStringLiteral("bold")), 0, int(text.size()) - 1}});
}

struct Fixture {
    Document doc;
    DocumentComposer composer;
    Editor editor{&doc, &composer};
    QList<DocumentChangeLog> logs;

    Fixture() {
        doc.insertNodeAt(0, std::make_shared<QVCollapsibleBlockNode>(bold(QStringLiteral("Body")), QStringLiteral("c"),
                                                                     true, bold(QStringLiteral("Title")),
                                                                     Metadata{{QStringLiteral("keep"), 1}}));
        doc.insertNodeAt(1, std::make_shared<ParagraphNode>(QStringLiteral("p"), AttributedText(QStringLiteral("x"))));
        editor.prependHandler(blocks::qvCollapsibleBlockRequestHandler);
        QObject::connect(&doc, &Document::changed, [this](const DocumentChangeLog& l) { logs << l; });
    }
    const QVCollapsibleBlockNode* fold() const { return nodeAs<QVCollapsibleBlockNode>(doc.nodeById("c")); }
};

TEST(CollapsibleBlockCommands, ToggleAndTextUpdates) {
    Fixture f;
    f.editor.execute(request<blocks::QVToggleCollapsibleBlockRequest>(QStringLiteral("c")));
    ASSERT_TRUE(f.fold());
    EXPECT_FALSE(f.fold()->isExpanded());
    EXPECT_EQ(f.fold()->titleText(), bold(QStringLiteral("Title"))) << "a toggle keeps the spans";
    EXPECT_EQ(f.fold()->meta(QStringLiteral("isExpanded")), QVariant(false));
    EXPECT_EQ(f.fold()->meta(QStringLiteral("keep")), QVariant(1));
    ASSERT_EQ(f.logs.size(), 1);
    ASSERT_EQ(f.logs[0].size(), 1);
    EXPECT_EQ(f.logs[0][0].nodeId, QStringLiteral("c"));
    EXPECT_EQ(f.logs[0][0].type, DocumentChange::Type::NodeChanged);

    // Only the given text is replaced, unstyled; the flag stays.
    f.editor.execute(request<blocks::QVUpdateCollapsibleBlockTextRequest>(QStringLiteral("c"), QStringLiteral("New"),
                                                                          std::nullopt));
    EXPECT_FALSE(f.fold()->isExpanded());
    EXPECT_EQ(f.fold()->titleText(), AttributedText(QStringLiteral("New")));
    EXPECT_EQ(f.fold()->contentText(), bold(QStringLiteral("Body")));
    EXPECT_EQ(f.fold()->meta(QStringLiteral("title")), QVariant(QStringLiteral("New")));
    EXPECT_FALSE(f.fold()->metadata().contains(QStringLiteral("content")));

    // Unknown ids and other kinds change nothing.
    const int before = f.logs.size();
    for (const char* id : {"missing", "p"}) {
        f.editor.execute(request<blocks::QVToggleCollapsibleBlockRequest>(QString::fromLatin1(id)));
        f.editor.execute(request<blocks::QVUpdateCollapsibleBlockTextRequest>(QString::fromLatin1(id), QStringLiteral("t"),
                                                                              QStringLiteral("b")));
    }
    EXPECT_EQ(nodeAs<ParagraphNode>(f.doc.nodeById("p"))->text().text(), QStringLiteral("x"));
    int changes = 0;
    for (int i = before; i < f.logs.size(); ++i) changes += f.logs[i].size();
    EXPECT_EQ(changes, 0);
}

TEST(CollapsibleBlockCommands, HandlerAnswersOnlyItsRequests) {
    auto toggle = blocks::qvCollapsibleBlockRequestHandler(blocks::QVToggleCollapsibleBlockRequest(QStringLiteral("a")));
    auto* t = dynamic_cast<blocks::QVToggleCollapsibleBlockCommand*>(toggle.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nodeId(), QStringLiteral("a"));
    auto update = blocks::qvCollapsibleBlockRequestHandler(
        blocks::QVUpdateCollapsibleBlockTextRequest(QStringLiteral("a"), std::nullopt, QStringLiteral("b")));
    auto* u = dynamic_cast<blocks::QVUpdateCollapsibleBlockTextCommand*>(update.get());
    ASSERT_TRUE(u);
    EXPECT_EQ(u->title(), std::nullopt);
    EXPECT_EQ(u->body(), QStringLiteral("b"));
    EXPECT_FALSE(blocks::qvCollapsibleBlockRequestHandler(DeleteNodeRequest(QStringLiteral("a"))));
}

TEST(CollapsibleBlockNode, EqualityIgnoresSpansAndMetadataAndCopyGivesTitleThenBody) {
    const QVCollapsibleBlockNode a(bold(QStringLiteral("B")), QStringLiteral("c"), true, AttributedText(QStringLiteral("T")),
                                   {{QStringLiteral("x"), 1}});
    const QVCollapsibleBlockNode plain(AttributedText(QStringLiteral("B")), QStringLiteral("c"), true,
                                       AttributedText(QStringLiteral("T")));
    EXPECT_TRUE(a == plain);
    EXPECT_EQ(a.hash(), plain.hash());
    EXPECT_FALSE(a.hasEquivalentContent(plain)) << "the stored form still differs";
    const QVCollapsibleBlockNode others[] = {
        {AttributedText(QStringLiteral("B")), QStringLiteral("d"), true, AttributedText(QStringLiteral("T"))},
        {AttributedText(QStringLiteral("B")), QStringLiteral("c"), false, AttributedText(QStringLiteral("T"))},
        {AttributedText(QStringLiteral("B2")), QStringLiteral("c"), true, AttributedText(QStringLiteral("T"))},
        {AttributedText(QStringLiteral("B")), QStringLiteral("c"), true, AttributedText(QStringLiteral("T2"))},
    };
    for (const auto& o : others) EXPECT_FALSE(a == o) << o.id().toStdString();
    EXPECT_EQ(a.copyContent(NodePosition::upstream(), NodePosition::downstream()), QStringLiteral("T\nB"));
}

}  // namespace collapsible_block_test
