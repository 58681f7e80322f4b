// Collapsible blocks, embeds and reference cards in the editor's view: what
// they show as their loads finish and what presses and drags do.
#include "block_view_fixture.h"

#include "core/blocks/collapsible_block_requests.h"
#include "support/quick_items.h"
#include "widgets/blocks/qvnote_collapsible_block.h"
#include "widgets/blocks/qvnote_embed_ref_builders.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

#include <map>
#include <stdexcept>

namespace block_cards_view_test {

using namespace block_view_fixture;
using blocks::EmbedContent;

using Result = std::optional<EmbedContent>;

QCoro::Task<Result> awaitResult(QFuture<Result> future) {
    const Result r = co_await future;
    co_return r;
}

QCoro::Task<Result> failingLoad(QString) {
    throw std::runtime_error("disk gone");
    co_return std::nullopt;
}

// Loads that finish when the test says so; every call is recorded.
struct PendingLoads {
    std::map<QString, std::unique_ptr<QPromise<Result>>> open;
    QStringList calls;

    blocks::EmbedContentLoader loader() {
        return [this](QString target) {
            calls << target;
            auto promise = std::make_unique<QPromise<Result>>();
            promise->start();
            QFuture<Result> f = promise->future();
            open[target] = std::move(promise);
            return awaitResult(f);
        };
    }
    void finish(const QString& target, const Result& r) {
        auto it = open.find(target);
        ASSERT_NE(it, open.end()) << target.toStdString();
        it->second->addResult(r);
        it->second->finish();
        open.erase(it);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

NodePtr embed(const QString& id, const QString& target) {
    return para(id, "![[" + target + "]]", {{QStringLiteral("embedTarget"), target}});
}

NodePtr reference(const QString& id, Metadata meta) {
    meta.insert(QStringLiteral("blockType"), typeMeta(QStringLiteral("ref_block")));
    return para(id, QStringLiteral("label"), meta);
}

class CardsView : public BlockView {
protected:
    blocks::EmbedBlockComponent* card(const QString& id) {
        item->updateLayout();
        return component<blocks::EmbedBlockComponent>(id);
    }
    blocks::RefBlockSimpleSurface* ref(const QString& id) {
        item->updateLayout();
        return component<blocks::RefBlockSimpleSurface>(id);
    }
    PendingLoads loads;
    QStringList opened;
};

TEST_F(CardsView, EmbedCardsShowLoadingThenWhatTheLoaderFound) {
    show({para("a", "x"), embed("found", "Alpha#^b1"), embed("missing", "Nowhere"), embed("locked", "Safe")},
         [&](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
             h.loadEmbedContent = loads.loader();
             h.openEmbedTarget = [this](const QString& t) { opened << t; };
         });
    EXPECT_EQ(loads.calls, (QStringList{"Alpha#^b1", "Nowhere", "Safe"})) << "the target goes out as stored";
    ASSERT_TRUE(card("found"));
    EXPECT_EQ(card("found")->bodyText(), QStringLiteral("Loading..."));
    EXPECT_EQ(card("found")->headerTitle(), QStringLiteral("Alpha#^b1"));

    const QString longText = QString(299, QLatin1Char('a')) + QString::fromUtf8("😀") + QStringLiteral("tail");
    loads.finish("Alpha#^b1", EmbedContent{QStringLiteral("Alpha"), longText, false});
    loads.finish("Nowhere", std::nullopt);
    loads.finish("Safe", EmbedContent{QStringLiteral("Safe"), QString(), true});
    EXPECT_EQ(card("found")->headerTitle(), QStringLiteral("Alpha"));
    EXPECT_EQ(card("found")->bodyText(), QString(299, QLatin1Char('a')) + QStringLiteral("..."))
        << "the cut at 300 does not split the emoji";
    EXPECT_EQ(card("missing")->bodyText(), QStringLiteral("Note not found: Nowhere"));
    EXPECT_EQ(card("missing")->headerTitle(), QStringLiteral("Nowhere"));
    EXPECT_TRUE(card("locked")->showsLockIcon());
    EXPECT_EQ(card("locked")->bodyText(), QStringLiteral("Note is encrypted, click to view"));

    // A rebuild with the same target keeps what was loaded.
    editor->execute(request<ReplaceNodeRequest>(QStringLiteral("found"), embed("found", "Alpha#^b1")));
    EXPECT_EQ(card("found")->headerTitle(), QStringLiteral("Alpha"));
    EXPECT_EQ(loads.calls.size(), 3);

    // A press anywhere opens the target, locked or not.
    const QRectF box = rectOf("locked");
    click(at("locked", QPointF(box.width() / 2, box.height() / 2)));
    EXPECT_EQ(opened, QStringList{"Safe"});
}

TEST_F(CardsView, EmbedLoadFailureAndATargetChangedMidLoad) {
    show({embed("e", "First"), embed("bad", "Broken")}, [&](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
        h.loadEmbedContent = [this](QString target) {
            if (target == QLatin1String("Broken")) return failingLoad(target);
            return loads.loader()(target);
        };
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(card("bad")->bodyText(), QStringLiteral("Load failed: disk gone"));

    editor->execute(request<ReplaceNodeRequest>(QStringLiteral("e"), embed("e", "Second")));
    ASSERT_TRUE(card("e"));
    EXPECT_EQ(loads.calls, (QStringList{"First", "Second"}));
    loads.finish("Second", EmbedContent{QStringLiteral("Second note"), QStringLiteral("new"), false});
    loads.finish("First", EmbedContent{QStringLiteral("First note"), QStringLiteral("old"), false});
    EXPECT_EQ(card("e")->headerTitle(), QStringLiteral("Second note")) << "the late result for the old target is dropped";
    EXPECT_EQ(card("e")->bodyText(), QStringLiteral("new"));
}

TEST_F(CardsView, ReferenceCardsLoadByPreviewAndOpenTheirTitle) {
    const QString twoThousand = QString(2000, QLatin1Char('w'));
    show({reference("title", {{"target_title", "Doc3"}, {"ref_preview", "title"}}),
          reference("full", {{"target_title", "Doc"}, {"target_note_id", "n1"}, {"ref_preview", "full"}, {"ref_mode", "embed"}}),
          reference("snip", {{"target_title", "Doc2"}, {"target_note_id", "n2"}, {"ref_preview", "FULL"}}),
          reference("lock", {{"target_title", "Safe"}, {"target_note_id", "n4"}})},
         [&](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
             h.loadEmbedContent = loads.loader();
             h.openRefTarget = [this](const QString& id, const QString& title) { opened << id + ":" + title; };
         });
    EXPECT_EQ(loads.calls, (QStringList{"Doc", "Doc2", "Safe"})) << "a title-only card calls no loader";
    ASSERT_TRUE(ref("full"));
    EXPECT_TRUE(ref("full")->loading());
    loads.finish("Doc", EmbedContent{QStringLiteral("Doc"), twoThousand, false});
    loads.finish("Doc2", EmbedContent{QStringLiteral("Doc2"), twoThousand, false});
    loads.finish("Safe", EmbedContent{QStringLiteral("Safe"), QString(), true});
    EXPECT_FALSE(ref("full")->loading());
    EXPECT_EQ(ref("full")->previewText(), twoThousand);
    EXPECT_EQ(ref("snip")->previewText(), QString(150, QLatin1Char('w')) + QStringLiteral("...")) << "FULL is a snippet";
    EXPECT_TRUE(ref("lock")->showsLocked());
    EXPECT_EQ(ref("lock")->previewText(), QString());

    // Without a note id there is no open action; with one a press opens the title.
    EXPECT_FALSE(ref("title")->hasOpenAction());
    const QRectF t = rectOf("title");
    click(at("title", QPointF(t.width() / 2, t.height() / 2)));
    EXPECT_TRUE(opened.isEmpty());
    const QRectF f = rectOf("full");
    click(at("full", QPointF(f.width() / 2, 20)));
    EXPECT_EQ(opened, QStringList{"n1:Doc"});
}

TEST(RefCardFields, MissingAndWrongKindsOfMetadata) {
    const auto f = blocks::RefCardFields::fromMetadata({{QStringLiteral("target_note_id"), 5}});
    EXPECT_EQ(f.targetTitle, QStringLiteral("Unknown reference"));
    EXPECT_EQ(f.targetNoteId, std::nullopt) << "a number is not a note id";
    EXPECT_EQ(f.mode, RefMode::reference);
    EXPECT_EQ(f.preview, RefPreview::snippet);
}

TEST(CardColours, PaperDecidesTheInks) {
    const auto light = blocks::embedCardColors(QString());
    EXPECT_FALSE(light.dark) << "no colour counts as white";
    EXPECT_EQ(light.border.rgba(), 0x1F000000u);
    const auto dark = blocks::embedCardColors(QStringLiteral("#101010"));
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(dark.baseText.rgba(), 0xB3FFFFFFu);
    const QColor onWhite = blocks::refInkColor(Qt::white);
    EXPECT_NEAR(onWhite.redF(), (1.0 + 0x1F / 255.0) / 2, 0.01);
    const QColor onBlack = blocks::refInkColor(Qt::black);
    EXPECT_NEAR(onBlack.blueF(), 0.65 * 0xEB / 255.0, 0.01);
}

// ---- Collapsible blocks ------------------------------------------------------------------

NodePtr fold(const QString& id, const QString& title, const QString& body, bool expanded = true) {
    return std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(body), id, expanded, AttributedText(title));
}

class CollapsibleView : public BlockView {
protected:
    void showFolds(QList<NodePtr> nodes) {
        show(std::move(nodes), [this](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
            h.blockHandledSecondaryClick = [this] { ++secondaryTaken; };
        });
        editor->prependHandler(blocks::qvCollapsibleBlockRequestHandler);
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        frame();
    }
    QQuickItem* part(const QString& nodeId, const QString& name) {
        auto* c = component<blocks::QVCollapsibleBlockComponent>(nodeId);
        return c && c->item() ? quick_items::find(c->item(), name) : nullptr;
    }
    QPoint centre(QQuickItem* it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    bool expanded(const QString& id) { return nodeAs<blocks::QVCollapsibleBlockNode>(doc->nodeById(id))->isExpanded(); }
    int secondaryTaken = 0;
};

TEST_F(CollapsibleView, ANewBlockFocusesItsTitle) {
    showFolds({para("p", "text"), fold("new", "", ""), fold("old", "Has", "text")});
    QQuickItem* title = part("new", "titleField");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->hasActiveFocus());
    EXPECT_FALSE(part("old", "titleField")->hasActiveFocus());
}

TEST_F(CollapsibleView, ChevronClickTogglesAndADragDoesNot) {
    showFolds({fold("f", "Title", "Body")});
    QQuickItem* chevron = part("f", "chevron");
    ASSERT_TRUE(chevron);
    const QPoint p = centre(chevron);
    press(p);
    QTest::mouseMove(&window, p + QPoint(15, 0));
    release(p + QPoint(15, 0));
    EXPECT_TRUE(expanded("f")) << "a drag of more than 14 px";
    click(p);
    EXPECT_FALSE(expanded("f"));
    settle();
    item->updateLayout();
    EXPECT_FALSE(part("f", "contentField")->isVisible());
}

TEST_F(CollapsibleView, ASecondaryClickOnAFieldOpensItsOwnMenu) {
    showFolds({fold("f", "Title", "")});
    QQuickItem* title = part("f", "titleField");
    ASSERT_TRUE(title);
    QTest::mouseClick(&window, Qt::RightButton, {}, centre(title));
    settle();
    auto* c = component<blocks::QVCollapsibleBlockComponent>("f");
    ASSERT_TRUE(c && c->controller());
    EXPECT_TRUE(c->controller()->menuOpen());
    EXPECT_EQ(secondaryTaken, 1);
    QStringList labels;
    for (const QVariant& r : c->controller()->menuRows()) labels << r.toMap().value("label").toString();
    EXPECT_EQ(labels, (QStringList{"Paste", "Select All"}));

    // The panel floats: a shadow in the text colour at 15 % lies under it.
    std::function<QQuickItem*(QQuickItem*, const QString&)> named = [&named](QQuickItem* at, const QString& name) -> QQuickItem* {
        if (!at) return nullptr;
        if (at->objectName() == name) return at;
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* found = named(child, name)) return found;
        }
        return nullptr;
    };
    QQuickItem* panel = named(window.contentItem(), QStringLiteral("collapsibleMenu"));
    QQuickItem* shadow = named(window.contentItem(), QStringLiteral("collapsibleMenuShadow"));
    ASSERT_TRUE(panel && shadow);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_NEAR(shadow->property("color").value<QColor>().alphaF(), 0.15, 0.01);
    EXPECT_TRUE(shadow->mapRectToScene(shadow->boundingRect()).contains(panel->mapRectToScene(panel->boundingRect())));
    EXPECT_LT(shadow->z(), panel->z() + 1);
}

// On lined paper the box takes whole lines with itself at their top, so the
// paragraph after it starts on a rule; plain paper keeps its own height.
TEST_F(CollapsibleView, OnLinedPaperTheBoxTakesWholeLines) {
    const double unit = 23.3;
    for (const bool lined : {false, true}) {
        SCOPED_TRACE(lined ? "lined" : "plain");
        show({fold("f", "Title", "Body"), para("p", "after")}, [&](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
            h.typography = [lined, unit]() -> std::optional<EditorTypography> {
                EditorTypography t;
                t.lined = lined;
                t.ruleUnitPx = unit;
                return t;
            };
        });
        settle();
        item->updateLayout();
        auto* c = component<blocks::QVCollapsibleBlockComponent>("f");
        ASSERT_TRUE(c && c->item());
        const double drawn = c->item()->implicitHeight();
        ASSERT_GT(std::fmod(drawn, unit), 0.5) << "the box alone would not end on a line";
        if (lined) {
            EXPECT_NEAR(std::remainder(c->height(), unit), 0, 1e-6) << c->height();
            EXPECT_GT(c->height(), drawn);
            EXPECT_LT(c->height() - drawn, unit);
        } else {
            EXPECT_DOUBLE_EQ(c->height(), drawn);
        }
        EXPECT_NEAR(rectOf("p").top() - rectOf("f").top(), c->height(), 1e-6) << "the next block starts below the space";
    }
}

}  // namespace block_cards_view_test
