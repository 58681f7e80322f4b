// The header and footer nodes: which changes make the editor take a new header.
#include "core/blocks/virtual_nodes.h"

#include <gtest/gtest.h>

#include <functional>

namespace virtual_nodes_test {

using namespace blocks;

NoteHeaderFields sample() {
    NoteHeaderFields f;
    f.noteId = QStringLiteral("n1");
    f.title = QStringLiteral("Title");
    f.tags = {QStringLiteral("a"), QStringLiteral("b")};
    f.createdMs = 1000;
    f.subtitle = QStringLiteral("Sub");
    return f;
}

TEST(VirtualNodesTest, HeaderEquivalenceCoversEveryShownField) {
    const NoteHeaderNode base(sample());
    EXPECT_EQ(base.id(), kVirtualHeaderId);
    EXPECT_TRUE(base.hasEquivalentContent(NoteHeaderNode(sample())));

    const std::pair<const char*, std::function<void(NoteHeaderFields&)>> changes[] = {
        {"noteId", [](auto& f) { f.noteId = "n2"; }},
        {"title", [](auto& f) { f.title = "Other"; }},
        {"tag order", [](auto& f) { f.tags = {"b", "a"}; }},
        {"tag count", [](auto& f) { f.tags = {"a"}; }},
        {"kind", [](auto& f) { f.kind = NoteKind::journal; }},
        {"pinned", [](auto& f) { f.pinned = true; }},
        {"hidden", [](auto& f) { f.hidden = true; }},
        {"hasNp", [](auto& f) { f.hasNp = true; }},
        {"backlinks", [](auto& f) { f.backlinkCount = 3; }},
        {"style", [](auto& f) { f.headerStyle = HeaderStyle::magazine; }},
        {"subtitle cleared", [](auto& f) { f.subtitle.reset(); }},
        {"author", [](auto& f) { f.authorLine = "Me"; }},
        {"abstract", [](auto& f) { f.abstractText = "Abs"; }},
        {"cover", [](auto& f) { f.coverImageId = "att1"; }},
        {"align", [](auto& f) { f.titleAlign = "center"; }},
        // A picked creation date must reach the tooltip and the sheet.
        {"createdMs", [](auto& f) { f.createdMs = 2000; }},
        {"createdMs removed", [](auto& f) { f.createdMs.reset(); }},
    };
    for (const auto& [name, change] : changes) {
        NoteHeaderFields f = sample();
        change(f);
        EXPECT_FALSE(base.hasEquivalentContent(NoteHeaderNode(f))) << name;
    }
    EXPECT_FALSE(base.hasEquivalentContent(NoteFooterNode()));
}

TEST(VirtualNodesTest, FooterKeepsItsListsAndComparesThem) {
    const QList<BacklinkEntry> in{{"a", "A", std::nullopt, true}};
    const QList<BacklinkEntry> out{{"b", "b", QStringLiteral("n_1"), false}};
    const NoteFooterNode footer(QStringLiteral("n1"), in, out);
    EXPECT_EQ(footer.id(), kVirtualFooterId);
    EXPECT_EQ(footer.incomingLinks(), in);
    EXPECT_EQ(footer.outgoingLinks(), out);
    EXPECT_TRUE(footer.hasEquivalentContent(NoteFooterNode(QStringLiteral("n1"), in, out)));
    EXPECT_FALSE(footer.hasEquivalentContent(NoteFooterNode(QStringLiteral("n1"), out, in)));
    auto copy = footer.withMetadata({});
    EXPECT_TRUE(footer.hasEquivalentContent(*copy));
}

}  // namespace virtual_nodes_test
