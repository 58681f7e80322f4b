// The quick tag popover: the canonical selection against the store's tags,
// search and creation (letter case, "#"), chip folding and reordering, the
// parent picker, suggestions asked once, the placement at its anchor, and
// that the note's list leaves only through Done; drawn offscreen, typing,
// Enter, a tick and Done from a real window, in both languages.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/tag_quick_popover/tag_quick_popover.h"

namespace tessik::detail_tag_quick_popover_test {

class ListedSuggestions : public TagRecommendationProvider {
public:
    explicit ListedSuggestions(QList<TagRecommendation> recs) : recs_(std::move(recs)) {}
    QString providerId() const override { return QStringLiteral("rule_based"); }
    QCoro::Task<QList<TagRecommendation>> suggest(QString, QStringList, QString) override {
        ++asked;
        co_return recs_;
    }
    int asked = 0;

private:
    QList<TagRecommendation> recs_;
};

TagRecommendation rec(const QString& id, double confidence, std::optional<QString> name = std::nullopt) {
    TagRecommendation r;
    r.tagId = id;
    r.suggestedName = std::move(name);
    r.confidence = confidence;
    r.source = QStringLiteral("rule");
    r.reasons = {QStringLiteral("because")};
    r.createdAt = QDateTime::fromMSecsSinceEpoch(1);
    return r;
}

class TagQuickPopoverTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"Work", "work", "Home", "root", "mid", "leaf", "other"})
            store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        store.graph().addParent(QStringLiteral("mid"), QStringLiteral("root"));
        store.graph().addParent(QStringLiteral("leaf"), QStringLiteral("mid"));
        store.graph().addParent(QStringLiteral("leaf"), QStringLiteral("other"));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagQuickPopover::hide();
        settle(50);
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    std::unique_ptr<TagQuickPopoverState> popover(QStringList tags, QSizeF screen = {900, 650}) {
        TagQuickPopoverState::Args a;
        a.currentTags = std::move(tags);
        a.screen = screen;
        a.anchorPos = QPointF(100, 80);
        a.anchorSize = QSizeF(24, 24);
        a.onApply = [this](QStringList list) { applied << list; };
        a.onOpenTagCenter = [this] { ++centers; };
        return std::make_unique<TagQuickPopoverState>(std::move(a), &store);
    }
    static QStringList ids(const QVariantList& rows) {
        QStringList out;
        for (const QVariant& r : rows) out << r.toMap().value(QStringLiteral("id")).toString();
        return out;
    }
    MemoryTagFiles files;
    TagServiceV2 store;
    QList<QStringList> applied;
    int centers = 0;
};

}  // namespace tessik::detail_tag_quick_popover_test

using namespace tessik::detail_tag_quick_popover_test;

TEST_F(TagQuickPopoverTest, TheSelectionIsCanonicalAndTypingSelectsOrCreates) {
    auto p = popover({QStringLiteral("#Work "), QString(), QStringLiteral("##"), QStringLiteral("orphan"),
                      QStringLiteral("home"), QStringLiteral("Work")});
    // Ids differing only in case: the store's first one alone is offered.
    EXPECT_EQ(p->candidateIds(), (QStringList{"Work", "Home", "root", "mid", "leaf", "other"}));
    EXPECT_EQ(p->selectedTags(), (QStringList{"Work", "orphan", "home"}));
    const QVariantMap home = p->candidates().at(1).toMap();
    EXPECT_FALSE(home.value("selected").toBool()) << "the note's \"home\" is not the store's Home";
    const QVariantMap leaf = p->candidates().at(4).toMap();
    EXPECT_EQ(leaf.value("firstParent").toString(), "other") << "the first parent is the last one added";
    EXPECT_EQ(leaf.value("moreParents").toInt(), 1);
    EXPECT_EQ(leaf.value("parentsTip").toString(), "Parents: other, mid");

    const int before = int(store.graph().nodes().size());
    const struct {
        const char* typed;
        QStringList candidates;
        bool createRow;
        QStringList selectedAfterEnter;
    } cases[] = {
        // "#" is part of the query, so nothing matches; creation drops it and finds Work.
        {"#work", {}, true, {"Work", "orphan", "home"}},
        {"HOME", {"Home"}, false, {"Work", "orphan", "home", "Home"}},
        {"o", {"Work", "Home", "root", "other"}, true, {"Work", "orphan", "home", "Home", "o"}},
        {"  #New  tag#  ", {}, true, {"Work", "orphan", "home", "Home", "o", "New  tag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        p->setQuery(QString::fromUtf8(c.typed));
        EXPECT_EQ(p->candidateIds(), c.candidates);
        EXPECT_EQ(p->showCreateRow(), c.createRow);
        p->createTag(QString::fromUtf8(c.typed));
        EXPECT_EQ(p->selectedTags(), c.selectedAfterEnter);
        EXPECT_TRUE(p->query().isEmpty()) << "the field is cleared";
    }
    EXPECT_EQ(int(store.graph().nodes().size()), before + 2) << "\"o\" and \"New  tag\" only";
    const TagNodePtr created = store.graph().getNode(QStringLiteral("New  tag"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "New  tag");
    EXPECT_TRUE(created->createdAt);
    EXPECT_EQ(p->candidateIds().mid(6), (QStringList{"o", "New  tag"})) << "created tags are listed last";

    p->createTag(QStringLiteral(" ## "));
    p->createTag(QString());
    EXPECT_EQ(p->selectedTags().size(), 6) << "an empty or all-# text does nothing";
    p->toggleCandidate(QStringLiteral("Work"));
    p->toggleCandidate(QStringLiteral("leaf"));
    EXPECT_EQ(p->selectedTags(), (QStringList{"orphan", "home", "Home", "o", "New  tag", "leaf"}));
    EXPECT_FALSE(p->noMatches());

    for (const TagNodePtr& n : store.graph().nodes()) store.graph().removeTag(n->tagId);
    auto empty = popover({});
    EXPECT_TRUE(empty->noMatches()) << "an empty store and no query";
    empty->setQuery(QStringLiteral("x"));
    EXPECT_FALSE(empty->noMatches()) << "the create row shows instead";
}

TEST_F(TagQuickPopoverTest, ChipsFoldAtFourAndADragLandsBeforeItsTarget) {
    auto p = popover({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(ids(p->selectedChips()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(p->hiddenSelectedCount(), 0);
    const struct {
        int from, to;
        QStringList after;
    } moves[] = {
        {0, 2, {"b", "a", "c"}},  // the first onto the third: second
        {2, 0, {"c", "b", "a"}},  // the third onto the first: first
        {1, 1, {"c", "b", "a"}},
        {0, 7, {"c", "b", "a"}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(m.from).arg(m.to).toStdString());
        p->moveSelected(m.from, m.to);
        EXPECT_EQ(p->selectedTags(), m.after);
    }
    p->createTag(QStringLiteral("d"));
    EXPECT_EQ(ids(p->selectedChips()), (QStringList{"c", "b"}));
    EXPECT_EQ(p->hiddenSelectedCount(), 2);
    EXPECT_FALSE(p->selectedCollapsible());
    p->setSelectedExpanded(true);
    EXPECT_EQ(ids(p->selectedChips()), (QStringList{"c", "b", "a", "d"}));
    EXPECT_TRUE(p->selectedCollapsible());
    p->removeSelected(QStringLiteral("b"));
    EXPECT_EQ(ids(p->selectedChips()), (QStringList{"c", "a", "d"}));
    EXPECT_FALSE(p->selectedCollapsible()) << "three fit without folding";
    p->apply();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.at(0), (QStringList{"c", "a", "d"})) << "Done hands back the new order";
}

TEST_F(TagQuickPopoverTest, TheParentPickerOffersNoDescendantAndRefusesACycle) {
    auto p = popover({QStringLiteral("mid"), QStringLiteral("root")});
    p->openParentPicker(QStringLiteral("root"), 100, 100);
    EXPECT_EQ(ids(p->pickerRows()), (QStringList{"Home", "Work", "other", "work"})) << "without root, mid and leaf";
    p->openParentPicker(QStringLiteral("mid"), 100, 100);
    const QVariantList rows = p->pickerRows();
    EXPECT_EQ(ids(rows), (QStringList{"Home", "Work", "other", "root", "work"}));
    EXPECT_TRUE(rows.at(3).toMap().value("checked").toBool());

    p->toggleParent(QStringLiteral("other"));
    EXPECT_EQ(store.graph().getNode(QStringLiteral("mid"))->parents, (QStringList{"other", "root"}));
    p->toggleParent(QStringLiteral("root"));
    EXPECT_EQ(store.graph().getNode(QStringLiteral("mid"))->parents, (QStringList{"other"}));
    EXPECT_TRUE(p->snackText().isEmpty());

    // leaf lies below mid: never offered, and refused when asked for anyway.
    p->toggleParent(QStringLiteral("leaf"));
    EXPECT_EQ(p->snackText(), "Cannot add: would create a cycle");
    EXPECT_EQ(store.graph().getNode(QStringLiteral("mid"))->parents, (QStringList{"other"}));
    runSync(store.saveStyles());
    EXPECT_TRUE(files.state->files.value(QStringLiteral("tag_graph_v2")).contains("\"other\"")) << "parent changes are saved";

    // Placed at the anchor, flipped where it would leave the window.
    const struct {
        double x, y, left, top;
    } spots[] = {{100, 100, 100, 124}, {700, 100, 900 - 268, 124}, {100, 400, 100, 100}};
    for (const auto& s : spots) {
        p->openParentPicker(QStringLiteral("mid"), s.x, s.y);
        EXPECT_DOUBLE_EQ(p->pickerX(), s.left);
        EXPECT_DOUBLE_EQ(p->pickerY(), s.top);
    }
    p->cancel();
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(store.graph().getNode(QStringLiteral("mid"))->parents, (QStringList{"other"})) << "kept after Cancel";
}

TEST_F(TagQuickPopoverTest, SuggestionsAreAskedOnceFilteredAndAcceptedIntoTheStore) {
    auto provider = std::make_shared<ListedSuggestions>(QList<TagRecommendation>{
        rec(QStringLiteral("Work"), 0.99),  // already on the note
        rec(QStringLiteral("travel_plans"), 0.9, QStringLiteral("Travel Plans")),
        rec(QStringLiteral("HOME"), 0.8),
        rec(QStringLiteral("root"), 0.7),
        rec(QStringLiteral("other"), 0.6),
        rec(QStringLiteral("leaf"), 0.5),
        rec(QStringLiteral("mid"), 0.4),
    });
    store.setRecommendProviders({provider});
    auto p = popover({QStringLiteral("Work")});
    p->requestSuggestions();
    p->requestSuggestions();
    while (p->suggestionsPending()) settle(10);
    EXPECT_EQ(provider->asked, 1);
    QStringList kept;
    for (const TagRecommendation& r : p->recommendations()) kept << r.tagId;
    EXPECT_EQ(kept, (QStringList{"travel_plans", "HOME", "root", "other", "leaf"})) << "five, none the note has";
    EXPECT_EQ(ids(p->suggestionChips()), (QStringList{"travel_plans", "HOME", "root", "other"}));
    EXPECT_EQ(p->hiddenSuggestionCount(), 1);
    EXPECT_EQ(p->suggestionChips().at(0).toMap().value("label").toString(), "Travel Plans");
    EXPECT_TRUE(p->suggestionChips().at(0).toMap().value("isNew").toBool());
    p->setSuggestionsExpanded(true);
    EXPECT_EQ(p->suggestionChips().size(), 5);
    EXPECT_TRUE(p->suggestionsCollapsible());

    const int before = int(store.graph().nodes().size());
    p->acceptSuggestion(QStringLiteral("travel_plans"));
    const TagNodePtr made = store.graph().getNode(QStringLiteral("travel_plans"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Travel Plans");
    settle(50);
    EXPECT_TRUE(store.tagStyles().contains(QStringLiteral("travel_plans"))) << "a suggested style is given";
    p->acceptSuggestion(QStringLiteral("HOME"));
    EXPECT_EQ(int(store.graph().nodes().size()), before + 1) << "HOME is the store's Home";
    EXPECT_EQ(p->selectedTags(), (QStringList{"Work", "travel_plans", "Home"}));
    EXPECT_EQ(ids(p->suggestionChips()), (QStringList{"root", "other", "leaf"}));

    // Selected from the list: hidden, and back once deselected.
    for (const char* id : {"root", "other", "leaf"}) p->toggleCandidate(QString::fromLatin1(id));
    EXPECT_TRUE(p->suggestionChips().isEmpty());
    EXPECT_TRUE(p->showSuggestions()) << "the header stays without chips";
    p->toggleCandidate(QStringLiteral("other"));
    EXPECT_EQ(ids(p->suggestionChips()), (QStringList{"other"}));

    p->escapePressed();
    EXPECT_TRUE(applied.isEmpty()) << "Escape applies nothing";
    EXPECT_TRUE(store.graph().getNode(QStringLiteral("travel_plans"))) << "the accepted tag stays in the store";
}

TEST_F(TagQuickPopoverTest, ThePanelSitsAtItsAnchorOrAtTheBottomWhenNarrow) {
    const struct {
        const char* name;
        QSizeF screen;
        QPointF anchor;
        double keyboard;
        double x, width;
        std::optional<double> top, bottom;
        double maxHeight;
    } cases[] = {
        {"wide, room below", {1000, 800}, {100, 80}, 0, 100, 360, 110, {}, 440},
        {"wide, near the right edge", {1000, 800}, {900, 80}, 0, 1000 - 360 - 8, 360, 110, {}, 440},
        // Bottom edge 6 above the anchor's top.
        {"wide, near the bottom", {1000, 800}, {100, 600}, 0, 100, 360, {}, 800 - 600 + 6, 440},
        {"wide, little room above", {1000, 500}, {100, 200}, 0, 100, 360, {}, 306, 240},
        {"compact", {480, 800}, {100, 80}, 0, 8, 464, {}, 8, 560},
        {"compact with a keyboard", {480, 800}, {100, 80}, 300, 8, 464, {}, 350, 442},
        {"compact and tiny", {250, 800}, {10, 80}, 0, -15, 280, {}, 8, 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TagQuickPopoverState::Args a;
        a.screen = c.screen;
        a.anchorPos = c.anchor;
        a.anchorSize = QSizeF(24, 24);
        TagQuickPopoverState p(std::move(a), &store);
        p.setKeyboardInset(c.keyboard);
        const TagPopoverFrame f = p.frame();
        EXPECT_DOUBLE_EQ(f.x, c.x);
        EXPECT_DOUBLE_EQ(f.width, c.width);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(f.maxHeight, c.maxHeight);
    }
    // The grip: width within 280-520, height from the initial one.
    TagQuickPopoverState::Args a;
    a.screen = QSizeF(1000, 900);
    a.anchorPos = QPointF(100, 80);
    TagQuickPopoverState p(std::move(a), &store);
    p.resizeBy(500, -100);
    EXPECT_DOUBLE_EQ(p.frame().width, 520);
    EXPECT_DOUBLE_EQ(p.frame().maxHeight, 340);
    p.resizeBy(-1000, -1000);
    EXPECT_DOUBLE_EQ(p.frame().width, 280);
    EXPECT_DOUBLE_EQ(p.frame().maxHeight, 240);
}

TEST_F(TagQuickPopoverTest, DoneAppliesOnceAndEveryOtherWayOutAppliesNothing) {
    auto done = popover({QStringLiteral("Home")});
    done->apply();
    done->apply();
    EXPECT_EQ(applied, (QList<QStringList>{{"Home"}}));
    EXPECT_FALSE(done->isOpen());
    for (int way = 0; way < 3; ++way) {
        auto p = popover({QStringLiteral("Home")});
        p->createTag(QStringLiteral("x"));
        if (way == 0) p->cancel();
        if (way == 1) p->outsideTapped();
        if (way == 2) p->escapePressed();
        EXPECT_FALSE(p->isOpen());
        p->apply();
    }
    auto center = popover({});
    center->openTagCenter();
    EXPECT_EQ(centers, 0) << "called once the popover has gone";
    settle(20);
    EXPECT_EQ(centers, 1);
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(TagQuickPopoverTest, FromTheWindowTypingEnterATickAndDone) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(900, 650, zh);
        QStringList got;
        int calls = 0;
        // A first popover is closed, unapplied, by the second.
        TagQuickPopover::show(page(), page(), {QStringLiteral("root")}, {}, QStringLiteral("n1"), {}, {},
                              [&](QStringList) { ++calls; }, QColor("#FFFDF5"), QPointF(120, 60));
        shown();
        TagQuickPopoverState* first = TagQuickPopover::current();
        ASSERT_TRUE(first);
        TagQuickPopover::show(page(), page(), {QStringLiteral("Home")}, {}, QStringLiteral("n1"), {}, {},
                              [&](QStringList tags) {
                                  ++calls;
                                  got = tags;
                              },
                              QColor(zh ? "#202124" : "#FFFDF5"), QPointF(120, 60));
        shown();
        EXPECT_NE(TagQuickPopover::current(), first);
        EXPECT_EQ(calls, 0);
        QQuickItem* panel = find(QStringLiteral("tagQuickPopoverPanel"));
        ASSERT_TRUE(panel);
        const QRectF r = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        EXPECT_NEAR(r.left(), 120 - window()->position().x(), 1.0);
        EXPECT_TRUE(insideWindow(panel));
        QQuickItem* field = find(QStringLiteral("tagQuickPopoverSearch"));
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->hasActiveFocus());
        EXPECT_EQ(field->property("placeholderText").toString(),
                  zh ? QStringLiteral("搜索或输入以创建...") : QStringLiteral("Search or type to create..."));
        type(QStringLiteral("work"));
        ASSERT_TRUE(find(QStringLiteral("candidate_Work")));
        key(Qt::Key_Return);
        ASSERT_TRUE(find(QStringLiteral("selectedChip_Work")));
        EXPECT_TRUE(field->property("text").toString().isEmpty());
        click(find(QStringLiteral("candidate_other")));
        ASSERT_TRUE(find(QStringLiteral("selectedChip_other")));
        click(find(QStringLiteral("tagQuickPopoverDone")));
        EXPECT_TRUE(goneSoon(QStringLiteral("tagQuickPopover")));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, (QStringList{"Home", "Work", "other"}));
    }
}

// A held press drags a chip onto another; the drop rebuilds the chips under
// the pointer, and nothing may still reach the one that was dragged.
TEST_F(TagQuickPopoverTest, AChipDraggedInTheWindowMovesAndLeavesNoScriptError) {
    QStringList warnings;
    QObject::connect(&engine_, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& w : list) warnings << w.toString();
    });
    openWindow(900, 650);
    TagQuickPopover::show(page(), page(), {QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("other")}, {},
                          QStringLiteral("n1"), {}, {}, [](QStringList) {}, QColor("#FFFDF5"), QPointF(120, 60));
    shown();
    TagQuickPopoverState* state = TagQuickPopover::current();
    ASSERT_TRUE(state);
    QQuickItem* from = find(QStringLiteral("selectedChip_Home"));
    QQuickItem* onto = find(QStringLiteral("selectedChip_other"));
    ASSERT_TRUE(from && onto);
    waitStill(from);
    const QPoint start = itemPoint(from, from->width() / 2, from->height() / 2);
    const QPoint end = itemPoint(onto, onto->width() / 2, onto->height() / 2);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
    settle(400);  // past the hold that starts a drag
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(window(), start + (end - start) * step / 6);
        settle(20);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, end);
    settle(100);
    EXPECT_EQ(state->selectedTags(), (QStringList{"Work", "Home", "other"}));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
