#include "widgets/blocks/qvnote_ink_canvas_block_builder.h"

#include "core/doc_editor/nodes.h"
#include "support/ink_memory_vault.h"
#include "widgets/ink_canvas/canvas_ink_renderer.h"
#include "models/ink/ink_test_values.h"
#include "widgets/rich_doc_editor/framework/stylesheet.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

namespace ink_canvas_block_builder_test {

docedit::NodePtr inkParagraph(const QString& id, std::optional<QVariant> attrs, const QString& type = QStringLiteral("ink_canvas")) {
    docedit::Metadata meta{{QStringLiteral("qvBlockType"), type}};
    if (attrs) meta.insert(QStringLiteral("qvInkCanvasAttrs"), *attrs);
    return std::make_shared<docedit::ParagraphNode>(id, docedit::AttributedText(QString(QChar(0x200B))), meta);
}

struct Rig {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<std::pair<QString, InkCanvasAttrs>> changes;
    bool inkIo = true;
    std::shared_ptr<blocks::InkCanvasBlockHooks> hooks = std::make_shared<blocks::InkCanvasBlockHooks>();
    std::shared_ptr<blocks::BlockBuilderHost> host = std::make_shared<blocks::BlockBuilderHost>();
    blocks::QVInkCanvasBlockBuilder builder{host};

    Rig() {
        hooks->getNoteId = [] { return QStringLiteral("n1"); };
        hooks->onBlockAttrsChanged = [this](const QString& id, const InkCanvasAttrs& a) { changes.append({id, a}); };
        hooks->isInkIoAvailable = [this] { return inkIo; };
        hooks->store = &store;
        host->inkCanvas = hooks;
    }
    // Lays the node out as the editor does; the view model and component.
    std::pair<docedit::ViewModelPtr, std::unique_ptr<docedit::Component>> build(const docedit::NodePtr& node) {
        docedit::Document doc({node});
        auto vm = builder.createViewModel(doc, 0, node);
        if (!vm) return {nullptr, nullptr};
        docedit::Stylesheet sheet;
        docedit::ComponentContext ctx{doc, sheet, nullptr};
        auto component = builder.createComponent(ctx, *vm);
        return {vm, std::move(component)};
    }
    CanvasInkRenderer* surface(const QString& id) { return hooks->views->find(QStringLiteral("ink_canvas_") + id); }
};

TEST(InkCanvasBlockBuilder, ClaimsInkParagraphsAndReleasesThemWhenTheyChange) {
    Rig r;
    auto [vm, component] = r.build(inkParagraph(QStringLiteral("a"), std::nullopt));
    ASSERT_TRUE(vm);
    ASSERT_TRUE(component);
    EXPECT_TRUE(r.builder.claims(QStringLiteral("a")));
    auto* ink = dynamic_cast<const blocks::InkCanvasViewModel*>(vm.get());
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->attrs.paperStyle, QStringLiteral("dotgrid")) << "no attributes: the defaults";
    EXPECT_EQ(ink->attrs.pageMode, QStringLiteral("fixed"));
    EXPECT_EQ(ink->attrs.align, QStringLiteral("center"));
    EXPECT_EQ(component->layout(600), 400);
    EXPECT_TRUE(r.surface(QStringLiteral("a")));

    auto [plain, none] = r.build(inkParagraph(QStringLiteral("a"), std::nullopt, QStringLiteral("callout")));
    EXPECT_FALSE(plain);
    EXPECT_FALSE(r.builder.claims(QStringLiteral("a"))) << "a paragraph that stopped being a drawing";

    // Not a paragraph: never claimed, whatever its metadata says.
    auto image = std::make_shared<docedit::ImageNode>(QStringLiteral("i"), QStringLiteral("x.png"), QString(),
                                                      docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("ink_canvas")}});
    EXPECT_FALSE(r.build(image).first);
    EXPECT_FALSE(r.builder.claims(QStringLiteral("i")));

    // Values that are no attributes give the defaults; a JSON object is read.
    for (const QVariant& bad : {QVariant(QStringLiteral("text")), QVariant(QVariantList{1, 2}), QVariant()}) {
        auto [v, c] = r.build(inkParagraph(QStringLiteral("b"), bad));
        ASSERT_TRUE(v);
        EXPECT_EQ(dynamic_cast<const blocks::InkCanvasViewModel&>(*v).attrs, InkCanvasAttrs{});
    }
}

TEST(InkCanvasBlockBuilder, OuterHeights) {
    struct Case {
        const char* name;
        std::optional<double> embed;
        const char* mode;
        double height;
        qreal outer;
    };
    const Case cases[] = {
        {"no embed height", std::nullopt, "fixed", 1500, 400}, {"embed 100", 100, "fixed", 1500, 200},
        {"embed 5000", 5000, "fixed", 1500, 1600},           {"auto 30000", std::nullopt, "auto", 30000, 20000},
        {"auto 150", std::nullopt, "auto", 150, 200},
    };
    Rig r;
    for (const Case& c : cases) {
        InkCanvasAttrs a;
        a.embedHeight = c.embed;
        a.pageMode = QString::fromLatin1(c.mode);
        a.height = c.height;
        auto [vm, component] = r.build(inkParagraph(QStringLiteral("h"), QVariant::fromValue(a)));
        ASSERT_TRUE(component) << c.name;
        EXPECT_EQ(component->layout(700), c.outer) << c.name;
    }
    // On lined paper the block ends on a rule.
    r.host->typography = [] {
        EditorTypography t;
        t.lined = true;
        t.ruleUnitPx = 28;
        return std::optional<EditorTypography>(t);
    };
    auto [vm, component] = r.build(inkParagraph(QStringLiteral("h"), std::nullopt));
    EXPECT_EQ(component->layout(700), 420) << "400 rounded up to 15 rules of 28";
}

TEST(InkCanvasBlockBuilder, APageModeChangeIsANewViewModel) {
    Rig r;
    InkCanvasAttrs a;
    auto [one, c1] = r.build(inkParagraph(QStringLiteral("p"), QVariant::fromValue(a)));
    a.pageMode = QStringLiteral("auto");
    const docedit::NodePtr node = inkParagraph(QStringLiteral("p"), QVariant::fromValue(a));
    auto [two, c2] = r.build(node);
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(one->equals(*two)) << "the attributes' own equality leaves the page mode out";
    auto [three, c3] = r.build(node);
    EXPECT_TRUE(two->equals(*three));
}

TEST(InkCanvasBlockBuilder, TwoBlocksReportTheirOwnIdsAndKeepTheirSurfaces) {
    Rig r;
    auto [va, ca] = r.build(inkParagraph(QStringLiteral("a"), std::nullopt));
    auto [vb, cb] = r.build(inkParagraph(QStringLiteral("b"), std::nullopt));
    CanvasInkRenderer* a = r.surface(QStringLiteral("a"));
    CanvasInkRenderer* b = r.surface(QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    QCoreApplication::processEvents();
    b->enterEditMode();
    b->surface().onStrokeComplete(ink_test::line(1, 4));
    ASSERT_EQ(r.changes.size(), 1);
    EXPECT_EQ(r.changes[0].first, QStringLiteral("b"));
    EXPECT_EQ(r.changes[0].second.strokeCount, 1);

    // A re-created component keeps the block's surface and its drawing.
    cb.reset();
    auto [again, cb2] = r.build(inkParagraph(QStringLiteral("b"), QVariant::fromValue(r.changes[0].second)));
    QCoreApplication::processEvents();
    ASSERT_EQ(r.surface(QStringLiteral("b")), b);
    EXPECT_EQ(b->surface().strokes().size(), 1);
    // A block whose component goes for good takes its surface along.
    ca.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.surface(QStringLiteral("a")));
}

TEST(InkCanvasBlockBuilder, WithoutAVaultTheSurfaceIsReadOnly) {
    Rig r;
    r.inkIo = false;
    auto [vm, component] = r.build(inkParagraph(QStringLiteral("r"), std::nullopt));
    CanvasInkRenderer* s = r.surface(QStringLiteral("r"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->surface().readOnly());
    s->enterEditMode();
    EXPECT_FALSE(s->editing());
}

}  // namespace ink_canvas_block_builder_test
