// The body's geometry by window width, its document padding, list settings,
// loading texts and the editor's own builders and their order.
#include "core/doc_editor/document.h"
#include "core/table/table_test_host.h"
#include "core/doc_editor/edit_requests.h"
#include "core/editor/editor_typography.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"

#include <gtest/gtest.h>

namespace rich_doc_editor_body_test {

using namespace docedit;

TEST(EditorBodyGeometry, PaddingsFollowTheWindowWidth) {
    struct Case {
        double width;
        double keyboard;
        double left, right, bottom, gutter;
    } cases[] = {
        {599, 0, 14, 10, 24, 0}, {599, 200, 14, 10, 12, 0}, {600, 0, 28, 24, 48, 16},
        {959, 0, 28, 24, 48, 16}, {960, 0, 60, 48, 48, 16}, {960, 200, 60, 48, 48, 16},
    };
    for (const auto& c : cases) {
        const EditorBodyGeometry g = editorBodyGeometry(c.width, false, c.keyboard);
        EXPECT_EQ(g.left, c.left) << c.width;
        EXPECT_EQ(g.right, c.right) << c.width;
        EXPECT_EQ(g.top, 20) << c.width;
        EXPECT_EQ(g.bottom, c.bottom) << c.width << " keyboard " << c.keyboard;
        EXPECT_EQ(g.rightGutter, c.gutter) << c.width;
    }
    const EditorBodyGeometry fixed = editorBodyGeometry(1200, true);
    EXPECT_EQ(fixed.left + fixed.right + fixed.top + fixed.bottom + fixed.rightGutter, 0);
    EXPECT_EQ(editorContentWidth(800, fixed, true), 800);
    EXPECT_EQ(editorContentWidth(800, editorBodyGeometry(800, false), false), 748);
    EXPECT_EQ(editorContentWidth(20, editorBodyGeometry(20, false), false), 0) << "never negative";
}

TEST(EditorBodyGeometry, PaneExtraPaddingsReplaceTheStylesheetsOnlyWhenSet) {
    RichDocEditorParams p;
    EXPECT_FALSE(editorDocumentPadding(p));
    p.pageInkBottomPadding = 30;
    EXPECT_EQ(editorDocumentPadding(p), QMarginsF(0, 0, 0, 30));
    p.documentTopPadding = 12;
    p.documentBottomPadding = 8;
    EXPECT_EQ(editorDocumentPadding(p), QMarginsF(0, 12, 0, 38));
}

TEST(EditorBodyGeometry, LineMetricsComeFromTheLaidOutLine) {
    const EditorLineMetrics m = measureEditorLineMetrics(QString(), 20, 1.5);
    EXPECT_DOUBLE_EQ(m.lineHeight, 30);
    EXPECT_GT(m.baseline, 10);
    EXPECT_LT(m.baseline, 30);
}

TEST(EditorBodySettings, ListSettingsAndLoadingTexts) {
    EXPECT_EQ(toString(listBreakBehaviorFrom(QStringLiteral("blockLevelOnly"))), QStringLiteral("ListBreakBehavior.blockLevelOnly"));
    EXPECT_EQ(toString(listBreakBehaviorFrom(QStringLiteral("anyNonList"))), QStringLiteral("ListBreakBehavior.anyNonList"));
    EXPECT_EQ(listBreakBehaviorFrom(QStringLiteral("whatever")), ListBreakBehavior::headingOnly);
    EXPECT_EQ(toString(orderedListHierarchyStyleFrom(QStringLiteral("outline"))), QStringLiteral("OrderedListHierarchyStyle.outline"));
    EXPECT_EQ(orderedListHierarchyStyleFrom(QStringLiteral("Roman")), OrderedListHierarchyStyle::simple);

    EXPECT_EQ(loadingOverlaySizeLabel(QString(2048, QLatin1Char('x'))), QStringLiteral(" \u00B7 2.0 KB"));
    EXPECT_EQ(loadingOverlaySizeLabel(QString()), QString());
    // Greys around the luminance threshold of 0.35.
    QColor darker, lighter;
    for (int v = 0; v < 256; ++v) {
        const QColor c(v, v, v);
        if (loadingOverlayDarkPaper(c)) darker = c;
        else if (!lighter.isValid()) lighter = c;
    }
    EXPECT_LT(QVrelativeLuminance(darker), 0.35);
    EXPECT_GE(QVrelativeLuminance(lighter), 0.35);
    EXPECT_EQ(lighter.red(), darker.red() + 1);
}

TEST(ItalicSpacing, MarksTheLastLetterOfItalicRunsThatDoNotEndTheText) {
    struct Case {
        const char* name;
        const char* text;
        int italicStart, italicEnd;
        std::optional<int> marked;
    } cases[] = {{"middle word", "one two three", 4, 6, 6}, {"last word", "one two", 4, 6, std::nullopt},
                 {"whole text", "abc", 0, 2, std::nullopt}};
    for (const auto& c : cases) {
        AttributedText t(QString::fromLatin1(c.text));
        t.addAttribution(named(attr::kItalics), c.italicStart, c.italicEnd);
        const auto out = addItalicBoundarySpacing(t);
        ASSERT_TRUE(out) << c.name;
        QList<int> marked;
        for (const auto& s : out->spans()) {
            if (s.attribution->id() == QLatin1String("_qv_italic_trailing")) marked << s.start << s.end;
        }
        if (c.marked) EXPECT_EQ(marked, (QList<int>{*c.marked, *c.marked})) << c.name;
        else EXPECT_TRUE(marked.isEmpty()) << c.name;
    }
    EXPECT_FALSE(addItalicBoundarySpacing(AttributedText(QStringLiteral("plain"))));
    EXPECT_FALSE(addItalicBoundarySpacing(AttributedText()));

    // The builder changes the paragraph a later builder renders.
    AttributedText t(QStringLiteral("a bc d"));
    t.addAttribution(named(attr::kItalics), 2, 3);
    TextViewModel vm;
    vm.node = std::make_shared<ParagraphNode>(QStringLiteral("p"), t);
    vm.text = t;
    Document doc;
    ItalicSpacingBuilder().adjustViewModel(doc, vm);
    EXPECT_TRUE(vm.text.hasAttributionIdAt(3, QStringLiteral("_qv_italic_trailing")));
}

TEST(ImageProxy, ViewModelComparesAddressWidthAndAlignmentOnly) {
    ImageProxyBuilder builder;
    Document doc;
    auto make = [&](const QString& alt, Metadata meta) {
        return builder.createViewModel(doc, 0, std::make_shared<ImageNode>(QStringLiteral("i"), QStringLiteral("att://r"), alt, meta));
    };
    const auto a = make(QStringLiteral("one"), {{QStringLiteral("width"), 320.0}});
    const auto b = make(QStringLiteral("two"), {{QStringLiteral("width"), 320.0}});
    EXPECT_TRUE(a->equals(*b)) << "alternative text is not compared";
    const auto c = make(QStringLiteral("one"), {{QStringLiteral("width"), QStringLiteral("wide")}, {QStringLiteral("align"), 3}});
    auto* proxy = dynamic_cast<ImageProxyViewModel*>(c.get());
    ASSERT_TRUE(proxy);
    EXPECT_FALSE(proxy->width) << "a width that is not a number is absent";
    EXPECT_EQ(proxy->align, QStringLiteral("left"));
    EXPECT_FALSE(a->equals(*c));
    EXPECT_FALSE(builder.createViewModel(doc, 0, std::make_shared<ParagraphNode>(QStringLiteral("p"), AttributedText())));
}

TEST(ImageProxy, DeletingAnImageTakesItsCaptionInTheSameBatch) {
    Document doc;
    doc.insertNodeAt(0, std::make_shared<ImageNode>(QStringLiteral("i"), QStringLiteral("att://r")));
    doc.insertNodeAt(1, std::make_shared<ParagraphNode>(QStringLiteral("c"), AttributedText(QStringLiteral("cap")),
                                                        Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")}}));
    doc.insertNodeAt(2, std::make_shared<ImageNode>(QStringLiteral("j"), QStringLiteral("att://s")));
    doc.insertNodeAt(3, std::make_shared<ParagraphNode>(QStringLiteral("p"), AttributedText(QStringLiteral("text"))));
    auto ids = [](const RequestBatch& batch) {
        QStringList out;
        for (const auto& r : batch) out << static_cast<const DeleteNodeRequest*>(r.get())->nodeId;
        return out;
    };
    EXPECT_EQ(ids(imageDeleteRequests(doc, QStringLiteral("i"))), (QStringList{QStringLiteral("c"), QStringLiteral("i")}));
    EXPECT_EQ(ids(imageDeleteRequests(doc, QStringLiteral("j"))), QStringList{QStringLiteral("j")});
    EXPECT_TRUE(imageMetadataRequests(doc, QStringLiteral("i"), QStringLiteral("width"), 200.0));
    EXPECT_FALSE(imageMetadataRequests(doc, QStringLiteral("p"), QStringLiteral("width"), 200.0));
}

TEST(EditorBuilders, OrderPutsTheEditorsOwnBuildersAheadOfTheFramework) {
    RichDocEditorParams p;
    auto names = [](const QList<NamedBuilder>& list) {
        QStringList out;
        for (const auto& b : list) out << b.name;
        return out;
    };
    EXPECT_EQ(names(editorComponentBuilders(p)),
              (QStringList{"italicSpacing", "hr", "collapsible", "imageProxy", "imageCaption", "listItem", "task", "asset",
                           "codeBlock", "blockquote", "mathBlock", "deck", "inkCanvas", "embed", "refBlock",
                           "framework.paragraph",
                           "framework.listItem", "framework.task", "framework.image", "framework.horizontalRule"}));
    // Tables are drawn only with a table host, right after rules and collapsible blocks.
    table_test::TestTableHost tables(table_test::tableOf({{QStringLiteral("a")}}));
    auto withTables = std::make_shared<blocks::BlockBuilderHost>(*blockHostFromParams(p, 16));
    withTables->tableHost = &tables;
    EXPECT_EQ(names(editorComponentBuilders(p, withTables)).mid(1, 4),
              (QStringList{"hr", "collapsible", "table", "imageProxy"}));
    p.virtualBlockBuilders = {std::make_shared<ImageProxyBuilder>(), std::make_shared<ImageProxyBuilder>()};
    const auto withVirtual = names(editorComponentBuilders(p));
    EXPECT_EQ(withVirtual.mid(3, 2), (QStringList{QStringLiteral("virtual0"), QStringLiteral("virtual1")}));
    EXPECT_EQ(withVirtual.at(5), QStringLiteral("imageProxy"));
}

// A block kind installed later still stands at its place: ahead of the
// places after it, behind those before it and behind what its place had.
TEST(EditorBuilders, ARegisteredBlockStandsAtItsPlaceWhateverTheOrderOfInstalling) {
    BlockBuilderRegistry r;
    const BlockBuilderRegistry::MakeOne make = [](const blocks::BlockHostPtr&) -> docedit::BuilderPtr {
        return std::make_shared<ImageProxyBuilder>();
    };
    r.add(BlockBuilderPlace::framework, QStringLiteral("last"), make);
    r.add(BlockBuilderPlace::blocks, QStringLiteral("image"), make);
    r.add(BlockBuilderPlace::text, QStringLiteral("spacing"), make);
    r.add(BlockBuilderPlace::drawings, QStringLiteral("drawing"), make);
    r.add(BlockBuilderPlace::blocks, QStringLiteral("code"), make);
    // An entry that offers nothing for these parameters is left out.
    r.add(BlockBuilderPlace::drawings, [](const RichDocEditorParams& params, const blocks::BlockHostPtr&) {
        QList<NamedBuilder> out;
        if (params.dropCapEnabled) out << NamedBuilder{QStringLiteral("whenAsked"), std::make_shared<ImageProxyBuilder>()};
        return out;
    });
    RichDocEditorParams p;
    const blocks::BlockHostPtr host = blockHostFromParams(p, 16);
    QStringList names;
    for (const NamedBuilder& b : r.builders(p, host)) {
        EXPECT_TRUE(b.builder) << b.name.toStdString();
        names << b.name;
    }
    EXPECT_EQ(names, (QStringList{"spacing", "image", "code", "drawing", "last"}));
    p.dropCapEnabled = true;
    names.clear();
    for (const NamedBuilder& b : r.builders(p, host)) names << b.name;
    EXPECT_EQ(names, (QStringList{"spacing", "image", "code", "drawing", "whenAsked", "last"}));
}

TEST(EditorTypographyScope, BlocksSnapToWholeRulesOnlyOnLinedPaper) {
    EditorTypography t;
    t.ruleUnitPx = 24;
    struct Case {
        bool lined;
        double height, expected;
    } cases[] = {{true, 50, 72}, {true, 48, 48}, {true, 48.0000001, 48}, {true, 0, 0}, {false, 50, 50}};
    for (const auto& c : cases) {
        t.lined = c.lined;
        EXPECT_DOUBLE_EQ(snapBlockToRuleUnit(c.height, t), c.expected) << c.height << (c.lined ? " lined" : "");
    }
}

TEST(EditorTypographyScope, APaperColourAloneRebuildsNoBlock) {
    const EditorTypography old;
    const struct {
        const char* what;
        std::function<void(EditorTypography&)> change;
        bool rebuilds;
    } cases[] = {
        {"paper", [](EditorTypography& t) { t.paperColor = QColor(0xFBF8F1); }, false},
        {"nothing", [](EditorTypography&) {}, false},
        {"ink", [](EditorTypography& t) { t.inkColor = QColor(0x2B2B2B); }, true},
        {"ink alpha", [](EditorTypography& t) { t.inkColor.setAlphaF(0.5f); }, true},
        {"rule unit", [](EditorTypography& t) { t.ruleUnitPx = 24; }, true},
        {"lined", [](EditorTypography& t) { t.lined = true; }, true},
        {"font size", [](EditorTypography& t) { t.fontSize = 18; }, true},
        {"line height", [](EditorTypography& t) { t.lineHeight = 1.8; }, true},
    };
    for (const auto& c : cases) {
        EditorTypography next = old;
        c.change(next);
        EXPECT_EQ(next.changesBlocksFrom(old), c.rebuilds) << c.what;
    }
    // A rule unit not measured yet snaps nothing, lined or not.
    EditorTypography unmeasured;
    unmeasured.lined = true;
    unmeasured.ruleUnitPx = 0;
    EXPECT_DOUBLE_EQ(snapBlockToRuleUnit(50, unmeasured), 50);
    EXPECT_DOUBLE_EQ(snapBlockToRuleUnit(50, std::optional<EditorTypography>()), 50);
}

}  // namespace rich_doc_editor_body_test
