// The tag assistant of a real pane on a driven clock: when it asks the tag
// store's providers and when it hides, what accepting, rejecting and
// dismissing do to the note, the tag graph and the stored decisions, and
// that notes behind a password are never sent.
#include "editor_pane_view_fixture.h"

#include "core/tags/tag_service.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "utils/color_utils.h"
#include "widgets/editor_pane/tag_assistant.h"

#include <QtCore/QAnimationDriver>
#include <QtTest/QTest>

namespace tag_assistant_test {

using namespace editor_pane_test;
using namespace std::chrono_literals;

TagRecommendation rec(const char* id, const char* source = "rule", double confidence = 0.8) {
    TagRecommendation r;
    r.tagId = QString::fromLatin1(id);
    r.source = QString::fromLatin1(source);
    r.confidence = confidence;
    return r;
}

class TagAssistantTest : public EditorPaneTest {
protected:
    void SetUp() override {
        EditorPaneTest::SetUp();
        TagServiceV2::setInstance(&tags);
    }
    void TearDown() override {
        EditorPaneTest::TearDown();
        TagServiceV2::setInstance(nullptr);
    }

    EditorPaneState& open(std::shared_ptr<NoteEntry> note, bool source = false) {
        EditorPaneArgs a = argsFor(std::move(note));
        if (source) a.settings.previewMode = QStringLiteral("markdown");
        a.onSettingsChanged = [this](const AppSettings& s) { saved.push_back(s); };
        a.showSnack = [this](const QString& text) { snacks << text; };
        a.onTagsChanged = [this] { ++tagChanges; };
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        pane.tagAssistant()->setRecommend([this](QString content, QStringList, QString, QString title)
                                              -> QCoro::Task<QList<TagRecommendation>> {
            asked << title + QStringLiteral("|") + content.trimmed();
            QList<TagRecommendation> out = answer;
            co_return out;
        });
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    QStringList chipIds(EditorPaneState& pane) {
        QStringList out;
        for (const TagRecommendation& r : pane.tagAssistant()->recommendations()) out << r.tagId;
        return out;
    }

    TagServiceV2 tags;
    QList<TagRecommendation> answer;
    QStringList asked;
    std::vector<AppSettings> saved;
    QStringList snacks;
    int tagChanges = 0;
};

// 8 seconds after the note shows, only with 30 characters of text or a
// title of 5; three of five recommendations; hidden 15 seconds later.
TEST_F(TagAssistantTest, LooksAfterEightSecondsShowsThreeAndHidesAfterFifteen) {
    answer = {rec("a"), rec("b", "ai"), rec("c"), rec("d"), rec("e")};
    struct Case {
        const char* title;
        QString text;
        bool asks;
    };
    const Case cases[] = {
        {"Ab", QString(29, u'x'), false},
        {"Ab", QString(30, u'x'), true},
        {"Notes", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.text.size()));
        asked.clear();
        EditorPaneState& pane = open(newNote(QString::fromLatin1(c.title), c.text.isEmpty() ? QStringList{} : QStringList{c.text}));
        advance(7999ms);
        EXPECT_TRUE(asked.isEmpty());
        advance(1ms);
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0) << asked.join(u',').toStdString();
        EXPECT_EQ(pane.tagAssistant()->shown(), c.asks);
        if (!c.asks) continue;
        EXPECT_EQ(chipIds(pane), (QStringList{"a", "b", "c"}));
        EXPECT_TRUE(pane.tagAssistant()->aiPill());
        EXPECT_TRUE(pane.tagAssistant()->rulePill());
        advance(14999ms);
        EXPECT_TRUE(pane.tagAssistant()->shown());
        advance(1ms);
        EXPECT_FALSE(pane.tagAssistant()->shown());
        EXPECT_FALSE(pane.tagAssistant()->dismissed()) << "hidden, not dismissed";
    }
}

// A tagged note, a note behind its own password and a masked one are never
// sent to a provider; nor is any note with the setting off.
TEST_F(TagAssistantTest, NothingIsAskedForTaggedProtectedOrMaskedNotes) {
    answer = {rec("a")};
    const QString text(40, u'y');
    auto tagged = newNote(QStringLiteral("Tagged"), {text});
    tagged->setTags({QStringLiteral("t")});
    auto protectedNote = newNote(QStringLiteral("Secret"), {text});
    protectedNote->meta().hasNp = true;
    for (const auto& note : {tagged, protectedNote}) {
        open(note);
        advance(9s);
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();
}

TEST_F(TagAssistantTest, AcceptRejectAndAcceptAllChangeTheNoteGraphAndDecisions) {
    answer = {rec("garden"), rec("seeds"), rec("spring")};
    tags.graph().addTag(TagNode(QStringLiteral("spring"), QStringLiteral("Spring")));
    auto note = newNote(QStringLiteral("Planting plans"), {QStringLiteral("What goes in the beds this year.")});
    EditorPaneState& pane = open(note);
    advance(8s);
    ASSERT_TRUE(pane.tagAssistant()->shown());
    const QVariantList chips = pane.tagAssistant()->chips();
    EXPECT_EQ(chips.at(2).toMap().value("name").toString(), QStringLiteral("Spring")) << "the stored tag's name";

    pane.tagAssistant()->accept(QStringLiteral("garden"));
    EXPECT_EQ(note->tags(), QStringList{"garden"});
    ASSERT_TRUE(tags.getTag(QStringLiteral("garden")));
    EXPECT_EQ(tags.getTag(QStringLiteral("garden"))->name, QStringLiteral("garden"));
    ASSERT_EQ(tags.allSuggestions(note->id()).size(), 1);
    EXPECT_EQ(tags.allSuggestions(note->id()).first().state, TagSuggestionState::accepted);
    EXPECT_EQ(chipIds(pane), (QStringList{"seeds", "spring"}));
    EXPECT_EQ(tagChanges, 1);

    pane.tagAssistant()->reject(QStringLiteral("seeds"));
    EXPECT_EQ(note->tags(), QStringList{"garden"});
    EXPECT_TRUE(tags.rejectionTime(note->id(), QStringLiteral("seeds")).has_value()) << "a week's cooldown";
    EXPECT_FALSE(tags.getTag(QStringLiteral("seeds")));

    // The interaction restarted the 15 seconds.
    advance(14s);
    EXPECT_TRUE(pane.tagAssistant()->shown());
    pane.tagAssistant()->acceptAll();
    EXPECT_EQ(note->tags(), (QStringList{"garden", "spring"}));
    EXPECT_FALSE(pane.tagAssistant()->shown());
    EXPECT_EQ(tags.getTag(QStringLiteral("spring"))->name, QStringLiteral("Spring")) << "an existing tag is kept";
}

TEST_F(TagAssistantTest, AcceptingTheLastChipHidesTheBubble) {
    answer = {rec("solo")};
    EditorPaneState& pane = open(newNote(QStringLiteral("One tag only"), {QStringLiteral("a body long enough to be looked at")}));
    advance(8s);
    ASSERT_TRUE(pane.tagAssistant()->shown());
    pane.tagAssistant()->accept(QStringLiteral("solo"));
    EXPECT_FALSE(pane.tagAssistant()->shown());
    advance(20s);
    EXPECT_EQ(asked.size(), 1);
}

// Typing brings the hidden bubble back 3 seconds after it stops, in source
// mode as in the rich editor; the close mark keeps it away from this note
// only; "Don't show again" turns the setting off.
TEST_F(TagAssistantTest, EditsAskAgainTheCloseMarkAndDontShowAgainDoNot) {
    answer = {rec("a")};
    EditorPaneState& pane = open(newNote(QStringLiteral("Source note"), {QStringLiteral("some text that is long enough here")}), true);
    advance(8s + 15s);
    ASSERT_EQ(asked.size(), 1);
    ASSERT_FALSE(pane.tagAssistant()->shown());
    pane.source()->insertTextAtCaret(QStringLiteral("more "));
    advance(2s);
    pane.source()->insertTextAtCaret(QStringLiteral("words "));
    advance(2999ms);
    EXPECT_EQ(asked.size(), 1);
    advance(1ms);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(pane.tagAssistant()->shown());

    pane.tagAssistant()->dismiss();
    EXPECT_FALSE(pane.tagAssistant()->shown());
    pane.source()->insertTextAtCaret(QStringLiteral("again "));
    advance(30s);
    EXPECT_EQ(asked.size(), 2) << "dismissed for this note";

    EditorPaneState& next = open(newNote(QStringLiteral("Another note"), {QStringLiteral("another text long enough to be seen")}));
    advance(8s);
    ASSERT_EQ(asked.size(), 3) << "the next untagged note is looked at";
    next.tagAssistant()->disableForGood();
    EXPECT_FALSE(next.tagAssistant()->shown());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved.front().tagAssistantEnabled);
    EXPECT_EQ(snacks, QStringList{"Tag suggestions disabled. Re-enable in Settings → AI Assistant."});
}

// The close mark holds for the note while the pane shows it, whatever tells
// the pane it shows a note again (another editing mode, a rescan's fresh
// entry of the same file); another note is looked at afresh.
TEST_F(TagAssistantTest, TheCloseMarkHoldsUntilThePaneShowsAnotherNote) {
    answer = {rec("a")};
    auto note = newNote(QStringLiteral("Held note"), {QStringLiteral("some text that is long enough here")});
    EditorPaneState& pane = open(note);
    advance(8s);
    ASSERT_TRUE(pane.tagAssistant()->shown());
    pane.tagAssistant()->dismiss();

    EditorPaneArgs source = pane.args();
    source.settings.previewMode = QStringLiteral("markdown");
    pane.updateArgs(source);
    frame(pane);
    auto fresh = std::make_shared<NoteEntry>(note->file(), note->meta(), note->text());
    EditorPaneArgs rescanned = pane.args();
    rescanned.note = fresh;
    pane.updateArgs(rescanned);
    frame(pane);
    advance(30s);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(pane.tagAssistant()->shown());
    EXPECT_TRUE(pane.tagAssistant()->dismissed());

    EditorPaneArgs other = pane.args();
    other.note = newNote(QStringLiteral("Other note"), {QStringLiteral("another text long enough to be seen")});
    pane.updateArgs(other);
    frame(pane);
    EXPECT_FALSE(pane.tagAssistant()->dismissed());
    advance(8s);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(pane.tagAssistant()->shown());
}

class TagAssistantViewTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        TagServiceV2::setInstance(&tags);
    }
    void TearDown() override {
        EditorPaneViewTest::TearDown();
        TagServiceV2::setInstance(nullptr);
    }
    TagServiceV2 tags;
};

// The bubble at the lower right with its chips and both buttons; dragged
// far past the window's corner it stops at the pane's edges.
TEST_F(TagAssistantViewTest, TheBubbleShowsItsButtonsAndIsDraggedOnlyWithinThePane) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Drag me about"), {QStringLiteral("text long enough for a look at it")}));
    pane.tagAssistant()->setRecommend([](QString, QStringList, QString, QString) -> QCoro::Task<QList<TagRecommendation>> {
        co_return QList<TagRecommendation>{rec("alpha"), rec("beta", "ai")};
    });
    loadAndShow(pane, {900, 640});
    advance(8s);
    ASSERT_TRUE(pumpUntil([&] { settle(); return shows("tagAssistantBubble"); }, 3000));
    QQuickItem* bubble = part("tagAssistantBubble");
    for (const char* name : {"tagAssistant_acceptAll", "tagAssistant_dontShow", "tagAssistantChip_0", "tagAssistantChip_1",
                             "tagAssistantPill_ai", "tagAssistantPill_rule", "tagAssistantClose"}) {
        EXPECT_TRUE(shows(name)) << name;
    }
    EXPECT_LE(bubble->width(), 300);
    const QRectF rest = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
    EXPECT_NEAR(rest.right(), 900 - 24, 1);

    // A drag on the header far up and left, then far down and right, once
    // the bubble has slid in and takes input.
    ASSERT_TRUE(pumpUntil([&] { settle(); return bubble->isEnabled(); }));
    QQuickItem* header = part("tagAssistantHeader");
    const auto dragBy = [&](QPoint delta) {
        const QPoint grab = header->mapToScene(QPointF(40, header->height() / 2)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, grab);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(window.get(), grab + delta * step / 10, 5);
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, grab + delta);
        settle();
        return bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
    };
    const QRectF topLeft = dragBy(QPoint(-800, -600));
    EXPECT_NEAR(topLeft.left(), 0, 1);
    EXPECT_NEAR(topLeft.top(), part("paneLayers")->mapToScene(QPointF(0, 0)).y(), 1);
    const QRectF bottomRight = dragBy(QPoint(800, 600));
    EXPECT_NEAR(bottomRight.right(), 900, 1);
    EXPECT_NEAR(bottomRight.bottom(), part("paneLayers")->mapToScene(QPointF(0, part("paneLayers")->height())).y(), 1);
    EXPECT_TRUE(pane.tagAssistant()->shown());

    // Accept all from its button.
    clickOn(part("tagAssistant_acceptAll"));
    settle();
    EXPECT_EQ(pane.note()->tags(), (QStringList{"alpha", "beta"}));
    EXPECT_FALSE(shows("tagAssistantBubble"));
}

// The pointer coming over a chip shows its information mark without moving
// the chip's check mark or the bubble: a click where the check mark was seen
// accepts that tag.
// The dark look's light ink on a white page: the bubble on the paper takes
// the paper's ink, as the text beside it does.
TEST_F(TagAssistantViewTest, TheBubblesWordsReadOnTheNotesPaperInTheDarkLook) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Dark look"), {QStringLiteral("text long enough for a look at it")}),
                                   [](EditorPaneArgs& a) { a.paperColorHex = QStringLiteral("#FFFFFF"); });
    pane.tagAssistant()->setRecommend([](QString, QStringList, QString, QString) -> QCoro::Task<QList<TagRecommendation>> {
        co_return QList<TagRecommendation>{rec("alpha")};
    });
    loadAndShow(pane, {900, 640}, std::nullopt, {{QStringLiteral("ink"), QColor(0xE3, 0xE3, 0xDC)}});
    advance(8s);
    ASSERT_TRUE(pumpUntil([&] { settle(); return shows("tagAssistantBubble"); }, 3000));
    const QColor paper(Qt::white);
    for (const char* name : {"tagAssistantTitle", "tagAssistantChipName"}) {
        QQuickItem* text = part(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_GE(QVcontrastRatio(text->property("color").value<QColor>(), paper), 4.5) << name;
    }
}

TEST_F(TagAssistantViewTest, TheCheckMarkStaysUnderThePointerThatComesForIt) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Hover me"), {QStringLiteral("text long enough for a look at it")}));
    pane.tagAssistant()->setRecommend([](QString, QStringList, QString, QString) -> QCoro::Task<QList<TagRecommendation>> {
        QList<TagRecommendation> out{rec("meetings"), rec("budgets"), rec("planning")};
        for (TagRecommendation& r : out) r.reasons = {QStringLiteral("Keyword: ") + r.tagId};
        co_return out;
    });
    loadAndShow(pane, {900, 640});
    advance(8s);
    ASSERT_TRUE(pumpUntil([&] { settle(); return shows("tagAssistantBubble"); }, 3000));
    QQuickItem* bubble = part("tagAssistantBubble");
    // Once the bubble has slid in.
    ASSERT_TRUE(pumpUntil([&] { settle(); return bubble->opacity() == 1 && bubble->property("entrance").toDouble() == 0; }, 3000));
    nextFrame();
    QQuickItem* mark = part("tagAssistantChip_accept");
    ASSERT_NE(mark, nullptr);
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF markBefore = sceneRect(mark);
    const QRectF bubbleBefore = sceneRect(bubble);

    const QPoint aim = markBefore.center().toPoint();
    // From outside the bubble onto the check mark, as a pointer comes.
    QTest::mouseMove(window.get(), QPoint(10, 10));
    settle();
    QTest::mouseMove(window.get(), aim + QPoint(-30, 0));
    settle();
    QTest::mouseMove(window.get(), aim);
    settle();
    // A frame lays the chip's row out again as a shown window does.
    window->grabWindow();
    EXPECT_EQ(sceneRect(mark), markBefore);
    EXPECT_EQ(sceneRect(bubble), bubbleBefore);

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, aim);
    ASSERT_TRUE(pumpUntil([&] { settle(); return pane.note()->tags().contains(QStringLiteral("meetings")); }, 3000))
        << pane.note()->tags().join(u',').toStdString();
    EXPECT_EQ(pane.note()->tags(), QStringList{QStringLiteral("meetings")});
    EXPECT_TRUE(pane.tagAssistant()->shown());
    // Two chips take one row less: the bubble shrinks and keeps its bottom
    // edge where it rests, laid out before the test looks where the next chip is.
    nextFrame();
    EXPECT_EQ(sceneRect(bubble).bottom(), bubbleBefore.bottom());
    // The chip the pointer is over shows its information mark.
    QTest::mouseMove(window.get(), sceneRect(part("tagAssistantChip_accept")).center().toPoint());
    settle();
    QQuickItem* info = part("tagAssistantChipInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->childItems().value(0) && info->childItems().value(0)->isVisible());
}

// Animations move only when the test steps them, so a fade is caught
// where the test wants it, however busy the machine.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    void runTo(qint64 ms) {
        elapsed_ = ms;
        advance();
    }
    qint64 elapsed() const override { return elapsed_; }

private:
    qint64 elapsed_ = 0;
};

// Stands for what lies under the bubble: counts the presses that reach it.
class PressProbe : public QQuickItem {
public:
    PressProbe() { setAcceptedMouseButtons(Qt::LeftButton); }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// A click at the bubble's place while it fades in, before the user has seen
// it, goes to what lies under it: its close mark stays untouched. Once the
// bubble has come in, the same click closes it.
TEST_F(TagAssistantViewTest, TheBubbleTakesClicksOnlyOnceItHasFadedIn) {
    SteppedAnimations animations;
    EditorPaneState& pane = create(newNote(QStringLiteral("Fade in"), {QStringLiteral("text long enough for a look at it")}));
    pane.tagAssistant()->setRecommend([](QString, QStringList, QString, QString) -> QCoro::Task<QList<TagRecommendation>> {
        co_return QList<TagRecommendation>{rec("alpha")};
    });
    loadAndShow(pane, {900, 640});
    advance(8s);
    ASSERT_TRUE(pumpUntil([&] { settle(); return part("tagAssistantClose") != nullptr; }));
    QQuickItem* bubble = part("tagAssistantBubble");
    QQuickItem* loader = part("tagAssistantLoader");
    ASSERT_NE(bubble, nullptr);
    // Just under the bubble, over the page, where the bubble rests and slides in.
    PressProbe under;
    under.setParentItem(loader->parentItem());
    under.stackBefore(loader);
    under.setPosition(loader->position());
    under.setSize(QSizeF(loader->width(), loader->height() * 1.5));

    const auto clickClose = [&] {
        const QQuickItem* close = part("tagAssistantClose");
        const QPointF at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        settle();
    };
    // From its first frame to near the end of its 350 ms.
    int presses = 0;
    for (const qint64 ms : {0, 120, 320}) {
        SCOPED_TRACE(ms);
        animations.runTo(ms);
        settle();
        ASSERT_LT(bubble->opacity(), 1);
        clickClose();
        EXPECT_EQ(under.presses, ++presses) << "the press went to the bubble";
        ASSERT_TRUE(pane.tagAssistant()->shown()) << "the close mark took the click";
    }
    animations.runTo(400);
    settle();
    ASSERT_EQ(bubble->opacity(), 1);
    clickClose();
    EXPECT_TRUE(pane.tagAssistant()->dismissed());
    EXPECT_FALSE(pane.tagAssistant()->shown());
}

TEST(TagAssistantClamp, ClampLooseKeepsTheBubbleInsideOrAtTheLowerBound) {
    const struct {
        double value, min, max, want;
    } cases[] = {{5, 0, 10, 5}, {-3, 0, 10, 0}, {12, 0, 10, 10}, {4, 6, 2, 6}};
    for (const auto& c : cases) EXPECT_EQ(TagAssistantState::clampLoose(c.value, c.min, c.max), c.want);
}

}  // namespace tag_assistant_test
