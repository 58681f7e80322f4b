// The tag center's tree: its rows worked out from the store (one place per
// tag, lazy children, search, review with its badges, memberships), the
// figures of the evidence dialog, and drags drawn offscreen with a press
// held 150 ms and Control held.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "services/signal_service/signal_service.h"
#include "support/json_text.h"
#include "support/late_pointer.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/views/tag_tree_view.h"
#include "ui/tag_center/widgets/inference_evidence_dialog.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QPointer>

namespace tessik::detail_tag_tree_view_test {

// work, home, ideas > reading; multi under ideas then home; draft inferred under work.
class TagTreeViewTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        SignalService::setInstanceForTests(&signals_);
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"work", "home", "ideas", "reading", "multi", "draft"}) {
            store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        }
        store.graph().addParent(QStringLiteral("reading"), QStringLiteral("ideas"));
        store.graph().addParent(QStringLiteral("multi"), QStringLiteral("home"));
        store.graph().addParent(QStringLiteral("multi"), QStringLiteral("ideas"));
        store.graph().importInferenceCache(parseJson(R"({"cache_version":1,"inferred_parents":{
            "draft":[{"parent_id":"work","support":4,"child_total":5,"parent_total":40,"contain":0.7143,
                      "reverse":0.119,"asym":0.5953,"score":0.8,"state":"active"}],
            "other":[{"parent_id":"work","state":"pending"}]},
            "primary_states":{"home":{"current":"ideas"}}})"));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        SignalService::setInstanceForTests(nullptr);
        DialogViewTest::TearDown();
    }
    static QStringList shape(const TagTreeViewState& tree) {
        QStringList out;
        for (const QVariant& v : tree.rows()) {
            const QVariantMap r = v.toMap();
            const QString kind = r.value(QStringLiteral("kind")).toString();
            if (kind != QLatin1String("tag")) {
                out << QStringLiteral("[%1]").arg(kind);
                continue;
            }
            QString text = QString(r.value(QStringLiteral("depth")).toInt() * 2, QLatin1Char(' ')) + r.value(QStringLiteral("tagId")).toString();
            const QString relation = r.value(QStringLiteral("relation")).toString();
            if (relation == QLatin1String("inferred")) text += QStringLiteral(" ~");
            if (r.contains(QStringLiteral("membershipBadge"))) text += QStringLiteral(" ") + r.value(QStringLiteral("membershipBadge")).toString();
            if (!r.value(QStringLiteral("evidence")).toString().isEmpty()) text += QStringLiteral(" ") + r.value(QStringLiteral("evidence")).toString();
            if (r.value(QStringLiteral("reviewButtons")).toBool()) text += QStringLiteral(" ✓✗");
            out << text;
        }
        return out;
    }
    static void waitIdle(const TagTreeViewState& tree) {
        QElapsedTimer t;
        t.start();
        while (tree.busy() && t.elapsed() < 30000) settle(5);
    }
    TagCenterPage* openCenter() {
        openWindow(1000, 700);
        auto* page = new TagCenterPage(std::nullopt, &store);
        EXPECT_TRUE(presentDialog(this->page(), page, QStringLiteral("ui/tag_center/TagCenterPanel.qml")));
        shown();
        return page;
    }
    // A press held past 150 ms, moved in steps onto `to`, let go there. The
    // press and the moves carry `atPress`, the release `atDrop`; each is
    // handled once the keyboard holds the opposite, so only the events' own
    // keys can decide. A hold of 0 gives the event loop no turn before the
    // release: no timer can lift the row then, however late the process runs.
    void dragRow(const char* from, const char* to, int holdMs = 220, Qt::KeyboardModifiers atPress = Qt::NoModifier,
                 Qt::KeyboardModifiers atDrop = Qt::NoModifier) {
        QQuickItem* a = row(from);
        QQuickItem* b = row(to);
        ASSERT_TRUE(a && b);
        const auto late = [this](QEvent::Type type, QPoint at, Qt::KeyboardModifiers keys) {
            ASSERT_TRUE(late_pointer::holdKeys(window(), keys == Qt::NoModifier ? Qt::ControlModifier : Qt::NoModifier));
            late_pointer::mouse(window(), type, at, keys);
        };
        // On the row's empty middle, clear of its expander and badges.
        const QPoint start = itemPoint(a, a->width() * 0.6, a->height() / 2);
        const QPoint end = itemPoint(b, b->width() * 0.6, b->height() / 2);
        late(QEvent::MouseButtonPress, start, atPress);
        if (holdMs > 0) settle(holdMs);
        for (int i = 1; i <= 8; ++i) {
            late(QEvent::MouseMove, start + (end - start) * i / 8, atPress);
            if (holdMs > 0) settle(10);
        }
        late(QEvent::MouseButtonRelease, end, atDrop);
        ASSERT_TRUE(late_pointer::holdKeys(window(), Qt::NoModifier));
        settle(100);
    }
    // The row shown now: the rows of an earlier build are deleted first
    // (the test's event loop leaves deferred deletions waiting).
    QQuickItem* row(const char* id) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return find(QStringLiteral("tagTreeRow_") + QString::fromLatin1(id));
    }
    QStringList parents(const char* id) const { return store.graph().getNode(QString::fromLatin1(id))->parents; }

    SignalService signals_{std::make_shared<ManualTimerSource>()};
    MemoryTagFiles files;
    TagServiceV2 store;
};

}  // namespace tessik::detail_tag_tree_view_test

using namespace tessik::detail_tag_tree_view_test;

TEST_F(TagTreeViewTest, EveryTagOnceUnderItsEffectiveParentOpenedOnlyWhereAsked) {
    TagCenterPage page(std::nullopt, &store);
    TagTreeViewState tree;
    tree.setPage(&page);
    EXPECT_EQ(tree.layout(), QStringLiteral("tree"));
    EXPECT_EQ(shape(tree), (QStringList{"[banner]", "[rootZone]", "work", "ideas", "[create]"}));
    EXPECT_EQ(tree.reviewCountText(), QStringLiteral("2 inferred suggestions to review"));
    tree.toggleExpanded(QStringLiteral("ideas"));
    tree.toggleExpanded(QStringLiteral("home"));
    tree.toggleExpanded(QStringLiteral("work"));
    // multi has ideas first: it sits there alone, with its badge.
    const QStringList rows = shape(tree);
    EXPECT_EQ(rows.filter(QStringLiteral("multi")), QStringList{"  multi (+1)"});
    EXPECT_EQ(rows, (QStringList{"[banner]", "[rootZone]", "work", "  draft ~", "ideas", "  home ~", "  reading", "  multi (+1)", "[create]"}));

    page.setSearchQuery(QStringLiteral("I"));
    EXPECT_EQ(shape(tree), (QStringList{"ideas", "reading", "multi (+1)"})) << "flat, no review rows";
    page.setSearchQuery(QString());
    EXPECT_EQ(shape(tree), rows) << "the expansion is kept";

    for (const char* id : {"work", "home", "ideas", "reading", "multi", "draft"}) store.graph().removeTag(QString::fromLatin1(id));
    page.refreshFromView();
    EXPECT_EQ(tree.layout(), QStringLiteral("empty"));
    EXPECT_TRUE(tree.rows().isEmpty());
}

TEST_F(TagTreeViewTest, ReviewShowsBadgesConfirmsRejectsAndSetsThePrimaryParent) {
    TagCenterPage page(std::nullopt, &store);
    TagTreeViewState tree;
    tree.setPage(&page);
    tree.toggleExpanded(QStringLiteral("work"));
    tree.toggleExpanded(QStringLiteral("ideas"));
    EXPECT_TRUE(tree.memberships(QStringLiteral("multi")).at(1).toMap().value(QStringLiteral("canSetPrimary")) == false);
    tree.setReviewMode(true);
    EXPECT_EQ(shape(tree), (QStringList{"[reviewHeader]", "[rootZone]", "work", "  draft ~ 71% ✓✗", "ideas",
                                        "  home ~ ✓✗", "  reading", "  multi (+1)", "[create]"}))
        << "home's edge has no figures: buttons without a badge";

    runSync(tree.confirmTask(QStringLiteral("draft"), QStringLiteral("work")));
    EXPECT_EQ(parents("draft"), QStringList{"work"});
    EXPECT_TRUE(store.graph().getInferredEdges(QStringLiteral("draft")).isEmpty());
    runSync(tree.rejectTask(QStringLiteral("home"), QStringLiteral("ideas")));
    EXPECT_EQ(store.graph().blockedEdges().size(), 1);
    EXPECT_EQ(store.graph().getEffectiveParent(QStringLiteral("home")), std::nullopt);
    EXPECT_EQ(tree.reviewCountText(), QStringLiteral("1 inferred suggestions to review"));
    runSync(tree.rejectTask(QStringLiteral("other"), QStringLiteral("work")));
    EXPECT_EQ(store.pendingInferredCount(), 0);
    EXPECT_TRUE(shape(tree).startsWith(QStringLiteral("[reviewHeader]"))) << "stays until Exit Review";
    tree.setReviewMode(false);
    EXPECT_EQ(shape(tree).first(), QStringLiteral("[rootZone]")) << "no banner at 0";

    tree.setReviewMode(true);
    const QVariantList before = tree.memberships(QStringLiteral("multi"));
    EXPECT_EQ(before.at(1).toMap().value(QStringLiteral("tagId")), QStringLiteral("home"));
    EXPECT_TRUE(before.at(1).toMap().value(QStringLiteral("canSetPrimary")).toBool());
    runSync(tree.setPrimaryTask(QStringLiteral("multi"), QStringLiteral("home")));
    EXPECT_EQ(parents("multi"), (QStringList{"home", "ideas"}));
    EXPECT_TRUE(tree.memberships(QStringLiteral("multi")).at(0).toMap().value(QStringLiteral("primary")).toBool());
    EXPECT_EQ(signals_.lastMessage(), QStringLiteral("Set as Primary: home → multi"));
    tree.toggleExpanded(QStringLiteral("home"));
    const QStringList after = shape(tree);
    ASSERT_TRUE(after.contains(QStringLiteral("home")));
    EXPECT_EQ(after.value(after.indexOf(QStringLiteral("home")) + 1), QStringLiteral("  multi (+1)")) << "now under home";
}

TEST_F(TagTreeViewTest, TheEvidenceDialogShowsTheStoredFigures) {
    const InferredEdge edge = store.graph().getInferredEdges(QStringLiteral("draft")).first();
    InferenceEvidenceDialogState dialog(QStringLiteral("draft"), edge, QStringLiteral("work"), store);
    EXPECT_EQ(dialog.countLines(), (QStringList{"draft: 5 notes", "work: 40 notes", "Co-occurrence: 4"}));
    QStringList figures;
    for (const QVariant& v : dialog.statRows()) {
        const QVariantMap m = v.toMap();
        figures << m.value(QStringLiteral("label")).toString() + QStringLiteral("=") + m.value(QStringLiteral("value")).toString() +
                       (m.value(QStringLiteral("highlight")).toBool() ? QStringLiteral("*") : QString());
    }
    EXPECT_EQ(figures, (QStringList{"Contain (draft → work)=71.4%*", "Reverse (work → draft)=11.9%", "Directionality=59.5%",
                                    "Score=0.80*"}));
    InferenceEvidenceDialogState gone(QStringLiteral("vanished"), edge, QStringLiteral("work"), store);
    EXPECT_EQ(gone.countLines().first(), QStringLiteral("vanished: 5 notes"));
    gone.cancel();
    EXPECT_FALSE(gone.result().has_value());
}

TEST_F(TagTreeViewTest, DragsMoveAndWithControlAddAMembership) {
    TagCenterPage* page = openCenter();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->viewMode(), QStringLiteral("tree"));
    ASSERT_TRUE(shownItem(find(QStringLiteral("tagTreeRow_work"))));
    auto* tree = window()->contentItem()->findChild<TagTreeViewState*>();
    ASSERT_TRUE(tree);
    EXPECT_EQ(find(QStringLiteral("tagRootDropZoneText"))->property("text").toString(),
              QStringLiteral("Drag to reorder · Ctrl+drag to set membership"));

    // Too short a press starts no drag. A short hold that is waited for
    // becomes a long one when the process is held up in it.
    dragRow("ideas", "work", 0);
    EXPECT_TRUE(parents("ideas").isEmpty());

    // The snack goes after 2.5 s, which a held-up process may have let pass
    // by the time it looks: what it said is read as it was shown.
    QStringList snacks;
    QObject::connect(page, &TagCenterPage::snackChanged, page, [&snacks, page] {
        if (!page->snackText().isEmpty()) snacks << page->snackText();
    });
    dragRow("ideas", "work");
    waitIdle(*tree);
    EXPECT_EQ(parents("ideas"), QStringList{"work"});
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.last(), QStringLiteral("Added \"ideas\" to \"work\""));

    tree->toggleExpanded(QStringLiteral("work"));
    settle(100);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    dragRow("draft", "ideas", 220, ctrl, ctrl);
    waitIdle(*tree);
    EXPECT_EQ(parents("draft"), QStringList{"ideas"}) << "a membership beside its inferred parent";
    tree->toggleExpanded(QStringLiteral("ideas"));
    settle(100);
    dragRow("multi", "reading", 220, ctrl, ctrl);
    waitIdle(*tree);
    EXPECT_EQ(parents("multi"), (QStringList{"reading", "ideas", "home"}));
    // Let go of Control just before the drop: a move.
    dragRow("reading", "home", 220, ctrl, Qt::NoModifier);
    waitIdle(*tree);
    EXPECT_EQ(parents("reading"), QStringList{"home"});
    settle(100);
    tree->toggleExpanded(QStringLiteral("home"));
    tree->toggleExpanded(QStringLiteral("reading"));
    settle(150);
    ASSERT_TRUE(shownItem(find(QStringLiteral("tagTreeMembership_multi"))));
    EXPECT_EQ(find(QStringLiteral("tagTreeMembership_multi"))->childItems().value(0)->property("text").toString(),
              QStringLiteral("(+2)"));
    keep(grab(), QStringLiteral("tag_tree_after_drags"));
}

// The row's long press lifts it after 150 ms; a right click released later
// than that (held, or handled late by a busy window) still opens its menu.
TEST_F(TagTreeViewTest, ARightClickHeldPastTheLiftStillOpensTheRowsMenu) {
    ASSERT_TRUE(openCenter());
    ASSERT_TRUE(shownItem(row("work")));
    for (const int hold : {0, 300}) {
        SCOPED_TRACE(hold);
        QQuickItem* r = row("work");
        const QPoint at = itemPoint(r, r->width() * 0.6, r->height() / 2);
        QTest::mousePress(window(), Qt::RightButton, Qt::NoModifier, at);
        settle(hold);
        QTest::mouseRelease(window(), Qt::RightButton, Qt::NoModifier, at);
        settle(100);
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_NE(menu, nullptr);
        menu->dismiss();
        settle(100);
        EXPECT_TRUE(parents("work").isEmpty()) << "nothing was dragged";
    }
}

TEST_F(TagTreeViewTest, ADropRedrawsTheRowsItTouchedAndKeepsTheOthers) {
    TagCenterPage* page = openCenter();
    ASSERT_TRUE(page);
    auto* tree = window()->contentItem()->findChild<TagTreeViewState*>();
    ASSERT_TRUE(tree);
    const QPointer<QQuickItem> work = row("work");
    const QPointer<QQuickItem> zone = find(QStringLiteral("tagRootDropZoneText"));
    ASSERT_TRUE(work && zone);
    const auto count = [this] {
        QQuickItem* badge = find(QStringLiteral("tagTreeChildCount_work"));
        return badge ? badge->property("text").toString() : QString();
    };
    EXPECT_EQ(count(), QStringLiteral("1")) << "draft, inferred";

    dragRow("ideas", "work");
    waitIdle(*tree);
    settle(50);
    ASSERT_EQ(parents("ideas"), QStringList{"work"});
    EXPECT_EQ(row("work"), work.data()) << "the target's row is the same item, told its new count";
    EXPECT_EQ(find(QStringLiteral("tagRootDropZoneText")), zone.data());
    EXPECT_EQ(count(), QStringLiteral("2"));
    EXPECT_EQ(row("ideas"), nullptr) << "now inside the closed work";
    tree->toggleExpanded(QStringLiteral("work"));
    settle(50);
    EXPECT_TRUE(shownItem(row("ideas")));
    EXPECT_EQ(row("work"), work.data());
}

TEST_F(TagTreeViewTest, TheExpanderAndStyleButtonTakeTheirTapsAndTheRowTakesTheRest) {
    TagCenterPage* page = openCenter();
    ASSERT_TRUE(page);
    auto* tree = window()->contentItem()->findChild<TagTreeViewState*>();
    ASSERT_TRUE(tree);
    click(find(QStringLiteral("tagTreeExpander_ideas")));
    EXPECT_TRUE(tree->expandedTagIds().contains(QStringLiteral("ideas")));
    settle(50);
    ASSERT_TRUE(shownItem(row("reading")));
    EXPECT_FALSE(shownItem(find(QStringLiteral("tagTreeChildCount_reading")))) << "a leaf shows no count";
    // Each part is drawn in its place, also on a row drawn again since the first frame.
    const QImage shot = grab();
    const auto inked = [this, &shot](const QString& name) {
        QQuickItem* part = find(name);
        if (!part) return false;
        const QRect r = QRectF(part->mapToScene(QPointF(0, 0)), part->size()).toRect() & shot.rect();
        const QColor base = shot.pixelColor(r.topLeft());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) + std::abs(c.blue() - base.blue()) > 150) return true;
            }
        }
        return false;
    };
    for (const QString& id : {QStringLiteral("ideas"), QStringLiteral("work")}) {
        for (const QString& part : {QStringLiteral("tagTreeExpander_"), QStringLiteral("tagTreeChildCount_"), QStringLiteral("tagTreeStyle_")}) {
            EXPECT_TRUE(inked(part + id)) << (part + id).toStdString();
        }
    }
    EXPECT_TRUE(inked(QStringLiteral("tagTreeStyle_reading")));
    EXPECT_FALSE(inked(QStringLiteral("tagTreeExpander_reading")));

    // A leaf's expander place is the row's: the tap selects, opens nothing.
    click(find(QStringLiteral("tagTreeExpander_reading")));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("reading"));
    EXPECT_FALSE(tree->expandedTagIds().contains(QStringLiteral("reading")));
    // So is the count's: only the expander and the style button are buttons.
    click(find(QStringLiteral("tagTreeChildCount_ideas")));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("ideas"));
    EXPECT_TRUE(tree->expandedTagIds().contains(QStringLiteral("ideas")));
    // The selected row lights up in its tag's colour once the fill has eased in.
    settle(300);
    const QImage lit = grab();
    const auto middle = [&lit, this](const char* id) {
        QQuickItem* r = row(id);
        return lit.pixelColor(itemPoint(r, r->width() * 0.6, r->height() / 2));
    };
    EXPECT_NE(middle("ideas"), middle("work"));
    EXPECT_EQ(middle("reading"), middle("work"));

    // The style button's tip comes while the pointer is on it and goes after.
    QQuickItem* style = find(QStringLiteral("tagTreeStyle_work"));
    ASSERT_TRUE(style);
    QTest::mouseMove(window(), itemPoint(style, style->width() / 2, style->height() / 2));
    // The tip's wait runs on the animation clock, which a held-up process
    // leaves behind the wall clock: wait for the tip, not for a fixed time.
    QElapsedTimer tipWait;
    tipWait.start();
    while (!(style->childItems().size() == 1 && style->childItems().first()->isVisible()) && tipWait.elapsed() < 30000) settle(20);
    ASSERT_EQ(style->childItems().size(), 1);
    QQuickItem* tip = style->childItems().first();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Edit Style"));
    keep(grab(), QStringLiteral("tag_tree_style_tip"));
    QTest::mouseMove(window(), itemPoint(row("work"), row("work")->width() * 0.5, 18));
    settle(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(style->childItems().isEmpty());

    click(style);
    QElapsedTimer t;
    t.start();
    while (!find(QStringLiteral("styleEditorTagName")) && t.elapsed() < 30000) settle(20);
    QQuickItem* name = find(QStringLiteral("styleEditorTagName"));
    ASSERT_TRUE(name) << "the style button opens the style editor";
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("work"));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("ideas")) << "the button's tap is not the row's";
}
