// Which builder claims which node, in the editor's order, and what the app's
// view models carry.
#include "block_view_fixture.h"

#include "widgets/blocks/qvnote_asset_block_builder.h"
#include "widgets/blocks/qvnote_code_block_builder.h"
#include "widgets/blocks/qvnote_hr_builder.h"
#include "widgets/blocks/qvnote_list_task_builders.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"

namespace block_builders_test {

using namespace block_view_fixture;

namespace {

// The name of the first builder that answers a view model for the node.
QString claimant(const QList<NamedBuilder>& builders, const Document& doc, const NodePtr& node) {
    for (const auto& b : builders) {
        if (b.builder->createViewModel(doc, doc.indexOf(node->id()), node)) return b.name;
    }
    return QStringLiteral("fallback");
}

QStringList names(const RichDocEditorParams& p) {
    QStringList out;
    for (const auto& b : editorComponentBuilders(p)) out << b.name;
    return out;
}

}  // namespace

TEST(BlockBuilderOrder, FirstClaimWins) {
    auto image = std::make_shared<ImageNode>(QStringLiteral("img"), QStringLiteral("att://a.png"));
    const std::pair<NodePtr, const char*> cases[] = {
        {para("ruleOverCode", "x", {{"qvBlockType", "hr"}, {"blockType", typeMeta("code_block")}}), "hr"},
        {para("dashes", "***"), "hr"},
        {para("code", "let x", {{"blockType", typeMeta("code_block")}, {"qvBlockType", "code_block"}}), "codeBlock"},
        {para("quote", "q", {{"blockType", typeMeta("blockquote")}}), "blockquote"},
        {para("asset", "a.pdf", {{"blockType", typeMeta("asset_block")}}), "asset"},
        {para("assetByTextOnly", "a.pdf", {{"blockType", "asset_block"}}), "framework.paragraph"},
        {para("caption", "c", {{"qvBlockType", "image_caption"}, {"blockType", typeMeta("code_block")}}), "imageCaption"},
        {image, "imageProxy"},
        {std::make_shared<ListItemNode>("li", ListItemType::Ordered, AttributedText("x")), "listItem"},
        {std::make_shared<TaskNode>("task", AttributedText("x")), "task"},
        {para("plain", "text"), "framework.paragraph"},
        {para("heading", "H", {{"blockType", typeMeta("header1")}}), "framework.paragraph"},
    };
    QList<NodePtr> nodes;
    for (const auto& c : cases) nodes << c.first;
    const Document doc(nodes);
    const auto builders = editorComponentBuilders(RichDocEditorParams{});
    for (const auto& [node, name] : cases) EXPECT_EQ(claimant(builders, doc, node), QLatin1String(name)) << node->id().toStdString();
}

TEST(BlockBuilderOrder, OptionalBuildersStandBeforeTheFrameworksOnly) {
    RichDocEditorParams p;
    QStringList plain = names(p);
    EXPECT_FALSE(plain.contains(QStringLiteral("dropCap")));
    EXPECT_FALSE(plain.contains(QStringLiteral("firstLineIndent")));
    p.dropCapEnabled = true;
    p.firstLineIndent = true;
    const QStringList both = names(p);
    const int cap = int(both.indexOf(QStringLiteral("dropCap")));
    ASSERT_GE(cap, 0);
    EXPECT_EQ(both.at(cap + 1), QStringLiteral("firstLineIndent"));
    EXPECT_EQ(both.at(cap + 2), QStringLiteral("framework.paragraph"));
}

TEST(BlockBuilderOrder, AKindChangeFallsToTheNextBuilder) {
    const auto builders = editorComponentBuilders(RichDocEditorParams{});
    NodePtr code = para("c", "x", {{"blockType", typeMeta("code_block")}});
    Document doc({code});
    EXPECT_EQ(claimant(builders, doc, code), QStringLiteral("codeBlock"));
    NodePtr plain = code->withMetadata({});
    Document after({plain});
    EXPECT_EQ(claimant(builders, after, plain), QStringLiteral("framework.paragraph"));
}

// The list and task builders leave every view model that reaches them with
// zero padding and unbounded width; the kinds ahead of them keep theirs.
TEST(BlockBuilderOrder, ListBuildersZeroThePaddingOfWhatReachesThem) {
    const auto builders = editorComponentBuilders(RichDocEditorParams{});
    const Document doc({para("p", "x"), para("r", "---")});
    auto styled = [&](const NodePtr& node, const ViewModelPtr& vm) {
        vm->style.padding = QMarginsF(3, 4, 5, 6);
        vm->style.maxWidth = 640;
        vm->style.font.setPixelSize(21);
        for (const auto& b : builders) b.builder->adjustViewModel(doc, *vm);
        Q_UNUSED(node);
        return vm;
    };
    ViewModelPtr plain;
    for (const auto& b : builders) {
        if ((plain = b.builder->createViewModel(doc, 0, doc.nodeAt(0)))) break;
    }
    ASSERT_TRUE(plain);
    auto paragraph = styled(doc.nodeAt(0), plain);
    EXPECT_EQ(paragraph->style.padding, QMarginsF(0, 0, 0, 0));
    EXPECT_EQ(paragraph->style.maxWidth, 0);
    EXPECT_EQ(paragraph->style.font.pixelSize(), 21) << "the text style stays";
    ViewModelPtr rule;
    for (const auto& b : builders) {
        if ((rule = b.builder->createViewModel(doc, 1, doc.nodeAt(1)))) break;
    }
    ASSERT_TRUE(dynamic_cast<blocks::HrViewModel*>(rule.get()));
    EXPECT_EQ(styled(doc.nodeAt(1), rule)->style.padding, QMarginsF(3, 4, 5, 6));
}

TEST(BlockViewModels, EqualityFollowsWhatTheComponentShows) {
    blocks::HrViewModel a, b;
    a.nodeId = b.nodeId = QStringLiteral("r");
    a.textLength = 3;
    b.textLength = 3;
    b.style.padding = QMarginsF(9, 9, 9, 9);
    EXPECT_TRUE(a.equals(b)) << "style is not part of a rule's identity";
    b.textLength = 4;
    EXPECT_FALSE(a.equals(b));

    blocks::CodeBlockViewModel c1, c2;
    c1.language = QStringLiteral("python");
    EXPECT_FALSE(c1.equals(c2)) << "a changed language rebuilds the frame";
    blocks::ListItemViewModel l1, l2;
    l1.ordered = l2.ordered = true;
    l2.overrides.ordinal = 2;
    EXPECT_FALSE(l1.equals(l2)) << "a new ordinal rebuilds the item";
    blocks::AssetBlockViewModel s1, s2;
    s2.metadata.insert(QStringLiteral("size_bytes"), 5);
    EXPECT_FALSE(s1.equals(s2));
}

TEST(BlockViewModels, AssetInfoFromMetadata) {
    const auto info = blocks::assetInfoOf({{"resource_id", "att://x"}, {"mime", "  application/pdf "}, {"size", 2048}},
                                          QStringLiteral("Report.pdf"));
    EXPECT_EQ(info.resourceId, QStringLiteral("att://x"));
    EXPECT_EQ(info.displayName, QStringLiteral("Report.pdf"));
    EXPECT_EQ(info.mime, QStringLiteral("application/pdf"));
    EXPECT_EQ(blocks::formatBytes(info.size), QStringLiteral("2.0 KB"));
    const auto bare = blocks::assetInfoOf({{"resource_id", ""}, {"display_name", "song.mp3"}, {"mime", 3}},
                                          QStringLiteral("\u200B"));
    EXPECT_EQ(bare.resourceId, std::nullopt);
    EXPECT_EQ(bare.displayName, QStringLiteral("song.mp3"));
    EXPECT_EQ(bare.mime, std::nullopt);
}

TEST(BlockViewModels, RuleColoursAndPadding) {
    const QColor fallback(10, 20, 30);
    EXPECT_EQ(blocks::hrColors(QStringLiteral("#ABCDEF1"), fallback).base, fallback) << "seven characters are ignored";
    EXPECT_NEAR(blocks::hrColors(QStringLiteral("  #FFFFFF "), fallback).line.alphaF(), 0.3, 0.01);
    EXPECT_NEAR(blocks::hrColors(QStringLiteral("202020"), fallback).line.alphaF(), 0.55, 0.01);
    EXPECT_EQ(blocks::hrColors(QStringLiteral("80FF0000"), fallback).base, QColor(255, 0, 0, 128));
    EXPECT_EQ(blocks::hrColors(QStringLiteral("zzzzzz"), fallback).base, fallback);

    auto typo = [](bool lined, double unit) {
        EditorTypography t;
        t.lined = lined;
        t.ruleUnitPx = unit;
        return std::optional<EditorTypography>(t);
    };
    EXPECT_EQ(blocks::hrVerticalPadding(std::nullopt), 10);
    EXPECT_EQ(blocks::hrVerticalPadding(typo(true, 30)), 3);
    EXPECT_EQ(blocks::hrVerticalPadding(typo(false, 30)), 18);
    EXPECT_EQ(blocks::hrVerticalPadding(typo(true, 10)), 0);
    EXPECT_EQ(blocks::codeBlockPadding(typo(true, 24)), QMarginsF(14.4, 24, 14.4, 24));
    EXPECT_EQ(blocks::codeBlockPadding(typo(false, 24)), QMarginsF(14.4, 36, 14.4, 36));
    EXPECT_EQ(blocks::codeBlockPadding(std::nullopt), QMarginsF(16, 12, 16, 12));
}

}  // namespace block_builders_test
