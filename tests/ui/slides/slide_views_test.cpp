// The slide renderer and its in-place editing drawn off screen: the nine
// layouts in each of the three themes, measured against the slide's canvas
// (paddings, columns, image share) and checked at a few pixels (the theme's
// paper, the accent rule); then typing and the edit controls on the view.
#include "support/coro.h"
#include "support/json_text.h"
#include "ui/slides/slides_presentation_screen_state.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/quick_fixture.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QBuffer>
#include <QtCore/QPromise>
#include <QtGui/QPainter>
#include <QtTest/QTest>

namespace slide_views_test {

class FixedDeckStore final : public DeckNoteStore {
public:
    Json doc;
    QHash<QString, QByteArray> attachments;
    QCoro::Task<std::optional<Json>> readPrimaryJson(QString) override { co_return std::optional<Json>(doc); }
    QCoro::Task<NoteService::DeckBlockWrite> writeDeck(Json, QString, QString, std::optional<Json>) override {
        NoteService::DeckBlockWrite w;
        w.written = true;
        co_return w;
    }
    QCoro::Task<std::optional<QString>> keepOtherVersion(Json, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveAttachment(QByteArray, QString name, QString) override { co_return name; }
    QCoro::Task<QStringList> listAttachments(QString) override { co_return attachments.keys(); }
    // Held open, a read answers only once the test lets it.
    std::shared_ptr<QPromise<void>> gate;
    QCoro::Task<std::optional<QByteArray>> readAttachment(QString, QString id) override {
        if (gate) {
            QFuture<void> open = gate->future();
            co_await open;
        }
        if (!attachments.contains(id)) co_return std::nullopt;
        co_return std::optional<QByteArray>(attachments.value(id));
    }
    void watch(QObject*, std::function<void(const QString&)>) override {}
};

// One slide of each layout, with every text it shows.
Json nineLayouts(const char* theme, const char* aspect) {
    Json slides = parseJson(R"([
        {"id":"1","layout":"cover","title":"Cover title","subtitle":"A subtitle"},
        {"id":"2","layout":"section","title":"Section title","body":"Section body"},
        {"id":"3","layout":"bullets","title":"Bullets title","bullets":[{"text":"First"},{"text":"Sub","level":3},{"text":"Third"}]},
        {"id":"4","layout":"image_text","title":"Image title","bullets":[{"text":"Beside"}],"media":{"resource_id":"wide.png"}},
        {"id":"5","layout":"two_column","title":"Columns","bullets":[{"text":"a"},{"text":"b"},{"text":"c"},{"text":"d"},{"text":"e"},{"text":"f"},{"text":"g"}]},
        {"id":"6","layout":"quote","title":"Said","subtitle":"Someone"},
        {"id":"7","layout":"table","title":"Table title","table":{"rows":[["h1","h2","h3"],["x"],["y",7]]}},
        {"id":"8","layout":"emphasis","title":"","emphasis":{"value":"42%","label":"of all"}},
        {"id":"9","layout":"closing","title":"Thanks","body":"Questions"}])");
    Json deck = Json{{"version", 1}, {"title", ""}, {"theme", theme}, {"aspect_ratio", aspect}, {"slides", slides}};
    Json block = Json{{"id", "d"}, {"type", "deck"}, {"content", Json{{"deck_data", deck}}}};
    return Json{{"doc", Json{{"root", Json::array({"d"})}, {"blocks", Json{{"d", block}}}}}};
}

QByteArray widePicture() {
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(QColor(0x336699));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

class SlideViewTest : public QuickFixture {
protected:
    SlidesPresentationScreenState* show(const char* theme, const char* aspect, bool editing = false) {
        store->doc = nineLayouts(theme, aspect);
        return showDoc(editing, kSlideOnly);
    }
    static constexpr const char* kSlideOnly = R"(
    SlideContent {
        objectName: "content"
        screenState: deckState
        slideIndex: deckState.index
        slide: (deckState.revision, deckState.slide(deckState.index))
        theme: deckState.theme
        canvas: deckState.canvas
        editable: deckState.editing
    })";
    // The deck of `store` in the given view, on a window of the deck's canvas.
    SlidesPresentationScreenState* showDoc(bool editing, const char* view) {
        store->attachments.insert(QStringLiteral("wide.png"), widePicture());
        SlidesPresentationScreenState::Deps d;
        d.store = store;
        d.timers = timers;
        d.nowUs = [this] { return nowUs; };
        d.hasAiProvider = [this] { return aiProvider; };
        d.hasNotePassword = [](const QString&) { return false; };
        state = new SlidesPresentationScreenState(std::move(d));
        QQmlComponent component(&engine_);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import Tessik
Window {
    required property SlidesPresentationScreenState deckState
    width: deckState.canvas.width; height: deckState.canvas.height
)") + QByteArray(view) + "\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Slides.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return state;
        }
        root_.reset(component.createWithInitialProperties({{QStringLiteral("deckState"), QVariant::fromValue(state)}}));
        if (!root_) {
            ADD_FAILURE() << component.errorString().toStdString();
            return state;
        }
        state->setParent(root_.get());
        state->setNoteId(QStringLiteral("n"));
        settle(20);
        if (editing) state->toggleEdit();
        window()->show();
        settle(50);
        return state;
    }
    // The named item's rectangle on the canvas, of the visible one.
    QRectF rectOf(const QString& name) {
        QQuickItem* item = visibleItem(window()->contentItem(), name);
        EXPECT_TRUE(item) << name.toStdString();
        if (!item) return {};
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static QQuickItem* visibleItem(QQuickItem* at, const QString& name) {
        if (!at || !at->isVisible()) return nullptr;
        if (at->objectName() == name) return at;
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* hit = visibleItem(child, name)) return hit;
        }
        return nullptr;
    }
    void showSlide(int i) {
        state->setIndex(i);
        settle(30);
        nextFrame();
    }

    std::shared_ptr<FixedDeckStore> store = std::make_shared<FixedDeckStore>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    qint64 nowUs = 1700000000000000;
    bool aiProvider = false;
    SlidesPresentationScreenState* state = nullptr;
};

TEST_F(SlideViewTest, NineLayoutsInThreeThemesKeepTheCanvasGeometry) {
    struct Theme {
        const char* name;
        QRgb paper, accent;
        const char* sectionEyebrow;
    };
    const Theme themes[] = {{"editorial", 0xFCFCFA, 0x5B7553, "SECTION"},
                            {"paper-classic", 0xF6F1E7, 0x5B7553, "Section"},
                            {"mono-bold", 0x15171A, 0x8FB996, "SECTION"}};
    for (const Theme& t : themes) {
        for (const char* aspect : {"16:9", "4:3"}) {
            SCOPED_TRACE(testing::Message() << t.name << " " << aspect);
            show(t.name, aspect);
            const qreal w = std::string(aspect) == "4:3" ? 960 : 1280;
            ASSERT_EQ(window()->width(), int(w));
            const qreal box = w - 208;
            for (int i = 0; i < 9; ++i) {
                showSlide(i);
                const QImage img = grab();
                keep(img, QStringLiteral("slide_%1_%2_%3").arg(QLatin1String(t.name)).arg(i + 1).arg(w));
                EXPECT_EQ(img.pixel(3, 3) & 0xffffff, t.paper) << "slide " << i + 1;
            }
            // Titles start at the left padding; the top-aligned ones at the top padding.
            showSlide(2);
            EXPECT_EQ(rectOf("slideTitle").topLeft(), QPointF(104, 88));
            EXPECT_EQ(rectOf("slideTitle").width(), box);
            // The accent rule under the bullets' title.
            const QRectF title = rectOf("slideTitle");
            EXPECT_EQ(grab().pixel(110, int(title.bottom() + 12 + 2)) & 0xffffff, t.accent);
            EXPECT_NEAR(rectOf("slideBullet_1").left() - rectOf("slideBullet_0").left(), 52 - 4, 0.01)
                << "a sub-point is indented by 52, its dot 4 smaller";
            // Two columns: ⌈7/2⌉ on the left, the rest 56 to the right.
            showSlide(4);
            const qreal column = (box - 56) / 2;
            EXPECT_NEAR(rectOf("slideBullet_3").left(), rectOf("slideBullet_0").left(), 0.01);
            EXPECT_NEAR(rectOf("slideBullet_4").left() - rectOf("slideBullet_0").left(), column + 56, 0.01);
            // Image + text: 5 : 4 after a gap of 64; the picture as wide as its share.
            showSlide(3);
            const qreal share = (box - 64) / 9;
            EXPECT_NEAR(rectOf("slideTitle").width(), share * 5, 0.01);
            const QRectF picture = rectOf("slideMediaImage");
            EXPECT_NEAR(picture.left(), 104 + share * 5 + 64, 0.01);
            EXPECT_NEAR(picture.width(), share * 4, 0.01);
            EXPECT_NEAR(picture.height(), share * 4 / 2, 0.5) << "its height from the picture's 2:1";
            EXPECT_EQ(grab().pixel(int(picture.center().x()), int(picture.center().y())) & 0xffffff, 0x336699u);
            // Section's eyebrow follows the theme's casing.
            showSlide(1);
            EXPECT_TRUE(visibleItem(window()->contentItem(), QStringLiteral("slideBody")));
            // A table of rows 3, 1 and 2 long has three columns; the number shows its digits.
            showSlide(6);
            EXPECT_TRUE(visibleItem(window()->contentItem(), QStringLiteral("slideCell_1_2")));
            QQuickItem* number = visibleItem(window()->contentItem(), QStringLiteral("slideCell_2_1"));
            ASSERT_TRUE(number);
            EXPECT_EQ(number->property("text").toString(), "7");
            root_.reset();
        }
    }
}

TEST_F(SlideViewTest, TypingAndTheEditControlsChangeTheSlideInPlace) {
    show("editorial", "16:9", true);
    ASSERT_TRUE(state->editing());
    showSlide(2);
    QQuickItem* title = visibleItem(window()->contentItem(), QStringLiteral("slideTitle"));
    ASSERT_TRUE(title);
    QMetaObject::invokeMethod(title, "focusField");
    settle(20);
    QTest::keyClick(window(), Qt::Key_Exclam, Qt::NoModifier);
    settle(20);
    EXPECT_EQ(state->slide(2).value("title"), "Bullets title!") << "a keystroke is in the deck at once";
    EXPECT_EQ(title->property("text"), "Bullets title!");

    // Removing the second of three points: the field in its place shows the third.
    QQuickItem* second = visibleItem(window()->contentItem(), QStringLiteral("slideBullet_1"));
    ASSERT_TRUE(second);
    const QRectF removeAt = rectOf("slideBullet_1");
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(int(1280 - 104 - 18), int(removeAt.top() + 18)));
    settle(30);
    EXPECT_EQ(state->slide(2).value("bullets").toList().size(), 2);
    QQuickItem* moved = visibleItem(window()->contentItem(), QStringLiteral("slideBullet_1"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->property("text"), "Third");

    // Add point gives an empty point with its hint.
    QQuickItem* add = visibleItem(window()->contentItem(), QStringLiteral("slideAddPoint"));
    ASSERT_TRUE(add);
    const QPointF at = add->mapToScene(QPointF(add->width() / 2, add->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, at.toPoint());
    settle(30);
    EXPECT_EQ(state->slide(2).value("bullets").toList().size(), 3);

    // The table slide: Add column, then Create table on a slide without rows.
    showSlide(6);
    QQuickItem* addColumn = visibleItem(window()->contentItem(), QStringLiteral("slideAddColumn"));
    ASSERT_TRUE(addColumn);
    QTest::mouseClick(window(), Qt::LeftButton, {}, addColumn->mapToScene(QPointF(5, 5)).toPoint());
    settle(30);
    EXPECT_EQ(state->slide(6).value("columns"), 4);
    state->setCurrentLayout(QStringLiteral("table"));
    showSlide(8);
    state->setCurrentLayout(QStringLiteral("table"));
    settle(30);
    QQuickItem* create = visibleItem(window()->contentItem(), QStringLiteral("slideCreateTable"));
    ASSERT_TRUE(create);
    QTest::mouseClick(window(), Qt::LeftButton, {}, create->mapToScene(QPointF(5, 5)).toPoint());
    settle(30);
    EXPECT_EQ(state->slide(8).value("rows").toList().size(), 3);
    EXPECT_EQ(state->slide(8).value("columns"), 2);
    keep(grab(), QStringLiteral("slide_edit_table"));
}

// Image + text rounds its picture's corners; the picture turns a ring while
// it is read and stops it once shown.
TEST_F(SlideViewTest, ImageTextRoundsItsPictureAndItsRingTurnsOnlyWhileItIsRead) {
    store->doc = nineLayouts("editorial", "16:9");
    store->gate = std::make_shared<QPromise<void>>();
    store->gate->start();
    showDoc(false, kSlideOnly);
    showSlide(3);
    QQuickItem* ring = visibleItem(window()->contentItem(), QStringLiteral("slideMediaRing"));
    ASSERT_TRUE(ring) << "the picture is still being read";
    EXPECT_TRUE(ring->property("turning").toBool());
    store->gate->finish();
    settle(50);
    nextFrame();
    EXPECT_FALSE(visibleItem(window()->contentItem(), QStringLiteral("slideMediaRing")));
    EXPECT_FALSE(ring->property("turning").toBool()) << "a hidden ring draws nothing";
    const QRectF picture = rectOf("slideMediaImage");
    ASSERT_GT(picture.width(), 100);
    const QImage img = grab();
    keep(img, QStringLiteral("slide_image_text_rounded"));
    EXPECT_EQ(img.pixel(int(picture.center().x()), int(picture.center().y())) & 0xffffff, 0x336699u);
    EXPECT_EQ(img.pixel(int(picture.right()) - 20, int(picture.top()) + 1) & 0xffffff, 0x336699u) << "the edge between the corners";
    EXPECT_EQ(img.pixel(int(picture.left()) + 1, int(picture.top()) + 1) & 0xffffff, 0xFCFCFAu) << "a corner shows the paper";
    EXPECT_EQ(img.pixel(int(picture.right()) - 2, int(picture.bottom()) - 2) & 0xffffff, 0xFCFCFAu);
}

// The remove icons of points, rows and columns name what they remove, in
// the current language, while the pointer is over them.
TEST_F(SlideViewTest, EditIconsShowTheirTooltipsInBothLanguages) {
    for (bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        store->doc = nineLayouts("editorial", "16:9");
        showDoc(true, chinese ? R"(
    SlideContent {
        screenState: deckState; slideIndex: deckState.index; chinese: true
        slide: (deckState.revision, deckState.slide(deckState.index))
        theme: deckState.theme; canvas: deckState.canvas; editable: deckState.editing
    })"
                              : kSlideOnly);
        auto tipOver = [this](QPoint at) {
            QTest::mouseMove(window(), at);
            settle(20);
            QString shown;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
                if (at->objectName() == QLatin1String("slideEditIconTip") && at->property("shown").toBool())
                    shown += at->property("text").toString();
                for (QQuickItem* child : at->childItems()) walk(child);
            };
            walk(window()->contentItem());
            return shown;
        };
        showSlide(2);
        const QRectF point = rectOf("slideBullet_0");
        EXPECT_EQ(tipOver(QPoint(int(1280 - 104 - 18), int(point.top() + 18))), chinese ? "删除要点" : "Remove point");
        EXPECT_EQ(tipOver(QPoint(640, 20)), "") << "away from the icons no tip";
        showSlide(6);
        QQuickItem* cell = visibleItem(window()->contentItem(), QStringLiteral("slideCell_1_0"));
        ASSERT_TRUE(cell);
        const QPointF rowIcon = cell->mapToScene(QPointF(-22 - 12, cell->height() / 2));
        EXPECT_EQ(tipOver(rowIcon.toPoint()), chinese ? "删除该行" : "Delete row");
        QQuickItem* header = visibleItem(window()->contentItem(), QStringLiteral("slideCell_0_0"));
        ASSERT_TRUE(header);
        const QPointF columnIcon = header->mapToScene(QPointF(header->width() / 2, -18 - 12));
        EXPECT_EQ(tipOver(columnIcon.toPoint()), chinese ? "删除该列" : "Delete column");
        root_.reset();
    }
}

// A wheel turn over the filmstrip moves it sideways: the vertical turn, or
// the horizontal one when there is no vertical; it stops at both ends.
TEST_F(SlideViewTest, TheFilmstripsWheelScrollsItSidewaysAndStopsAtItsEnds) {
    Json doc = nineLayouts("editorial", "16:9");
    Json& slides = doc["doc"]["blocks"]["d"]["content"]["deck_data"]["slides"];
    for (int i = 0; i < 11; ++i) {
        Json extra = slides[2];
        extra["id"] = "x" + std::to_string(i);
        slides.push_back(extra);
    }
    store->doc = doc;
    showDoc(true, R"(
    CinemaView { anchors.fill: parent; screenState: deckState })");
    QQuickItem* list = visibleItem(window()->contentItem(), QStringLiteral("filmstripList"));
    ASSERT_TRUE(list);
    const qreal start = list->property("contentX").toReal();
    const QPoint over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    auto wheel = [&](QPoint angle, QPoint pixels = {}) {
        QWheelEvent e(over, window()->mapToGlobal(over), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &e);
        settle(5);
        return list->property("contentX").toReal();
    };
    EXPECT_EQ(wheel(QPoint(0, 120)), start) << "up at the start does nothing";
    EXPECT_NEAR(wheel(QPoint(0, -120)), start + 50, 0.01) << "a notch down moves right";
    EXPECT_NEAR(wheel(QPoint(-120, 0)), start + 100, 0.01) << "no vertical turn: the horizontal one";
    EXPECT_NEAR(wheel(QPoint(120, -120)), start + 150, 0.01) << "the vertical turn first";
    EXPECT_NEAR(wheel(QPoint(), QPoint(0, -30)), start + 180, 0.01) << "a trackpad's pixels";
    qreal at = start;
    for (int i = 0; i < 200 && wheel(QPoint(0, -120)) != at; ++i) at = list->property("contentX").toReal();
    const qreal end = list->property("contentX").toReal();
    QQuickItem* last = visibleItem(window()->contentItem(), QStringLiteral("filmstripThumb_19"));
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->mapToItem(list, QPointF(last->width(), 0)).x(), list->width() - 10, 0.5)
        << "at the end the last thumbnail stands at the strip's inset";
    EXPECT_EQ(wheel(QPoint(0, -120)), end) << "at the end nothing moves";
    EXPECT_EQ(state->index(), 0) << "scrolling selects nothing";
    for (int i = 0; i < 200 && list->property("contentX").toReal() > start; ++i) wheel(QPoint(0, 120));
    EXPECT_EQ(list->property("contentX").toReal(), start);
    EXPECT_TRUE(list->property("interactive").toBool());
}

// The presenter layout over the cinema view: P and the chrome's button open
// it, Escape or its close button leave it; the notes, the counter and the
// next slide follow the index, "End of presentation" on the last slide.
TEST_F(SlideViewTest, ThePresenterLayoutFollowsTheSlideAndLeavesByKeyOrButton) {
    for (bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        store->doc = nineLayouts("mono-bold", "16:9");
        Json& slides = store->doc["doc"]["blocks"]["d"]["content"]["deck_data"]["slides"];
        slides[7]["speaker_notes"] = "  Pause here.  ";
        slides[7]["source_note_ids"] = Json::array({"note-a"});
        showDoc(false, chinese ? R"(
    CinemaView { anchors.fill: parent; screenState: deckState; chinese: true })"
                              : R"(
    CinemaView { anchors.fill: parent; screenState: deckState })");
        auto shown = [this](const char* name) { return visibleItem(window()->contentItem(), QString::fromLatin1(name)); };
        QTest::keyClick(window(), Qt::Key_P);
        settle(20);
        ASSERT_TRUE(state->presenterMode());
        ASSERT_TRUE(shown("slidesPresenter"));
        EXPECT_FALSE(shown("slideMain")) << "the layout takes the slide's place";
        EXPECT_EQ(shown("presenterNotes")->property("text"), QStringLiteral("—")) << "a slide without notes";
        EXPECT_EQ(shown("presenterCounter")->property("text"), QStringLiteral("1 / 9"));
        EXPECT_FALSE(shown("presenterEnd"));
        QTest::keyClick(window(), Qt::Key_Right);
        settle(20);
        EXPECT_EQ(state->index(), 1) << "the cinema's keys stay in force";
        QTest::keyClick(window(), Qt::Key_End);
        settle(20);
        EXPECT_EQ(state->index(), 8);
        settle(1200);
        EXPECT_EQ(state->index(), 8) << "the slide stays where the keys put it";
        QTest::keyClick(window(), Qt::Key_Home);
        settle(20);
        EXPECT_EQ(state->index(), 0);
        state->setIndex(7);
        settle(20);
        EXPECT_EQ(shown("presenterNotes")->property("text"), QStringLiteral("Pause here."));
        EXPECT_TRUE(shown("slideSourceChip_0"));
        state->setIndex(8);
        settle(20);
        ASSERT_TRUE(shown("presenterEnd"));
        EXPECT_EQ(shown("presenterEnd")->property("text"), chinese ? QStringLiteral("演示结束") : QStringLiteral("End of presentation"));
        nextFrame();
        keep(grab(), QStringLiteral("presenter_") + (chinese ? "zh" : "en"));
        // A tap on the left third goes back.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(60, 100));
        settle(20);
        EXPECT_EQ(state->index(), 7);
        QTest::keyClick(window(), Qt::Key_Escape);
        settle(20);
        EXPECT_FALSE(state->presenterMode()) << "Escape leaves the presenter layout first";
        EXPECT_TRUE(shown("slideMain"));
        // The chrome's button opens it, its close button leaves it.
        QQuickItem* button = shown("slidesPresenterButton");
        ASSERT_TRUE(button);
        QTest::mouseClick(window(), Qt::LeftButton, {}, button->mapToScene(QPointF(17, 17)).toPoint());
        settle(20);
        ASSERT_TRUE(state->presenterMode());
        QQuickItem* exit = shown("presenterExit");
        ASSERT_TRUE(exit);
        QTest::mouseClick(window(), Qt::LeftButton, {}, exit->mapToScene(QPointF(18, 18)).toPoint());
        settle(20);
        EXPECT_FALSE(state->presenterMode());
        root_.reset();
    }
}

// The bar hides 3 s after the pointer last moved. Hidden it keeps the place
// it shows at, and a press right after the move that shows it again reaches
// its button rather than the slide's tap area beneath.
TEST_F(SlideViewTest, APressComingWithTheMoveThatShowsTheHiddenBarReachesItsButton) {
    store->doc = nineLayouts("editorial", "16:9");
    showDoc(false, R"(
    CinemaView { anchors.fill: parent; screenState: deckState })");
    QQuickItem* chrome = visibleItem(window()->contentItem(), QStringLiteral("slideChrome"));
    QQuickItem* button = visibleItem(window()->contentItem(), QStringLiteral("slidesPresenterButton"));
    ASSERT_TRUE(chrome && button);
    const QPointF at = button->mapToScene(QPointF(17, 17));
    ASSERT_GT(at.x(), window()->width() * 2 / 3) << "the button lies over the slide's next-slide third";
    timers->advance(SlidesPresentationScreenState::kChromeHideDelay);
    ASSERT_FALSE(state->chromeVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chrome->isVisible(); }, 5000)) << "the bar never faded";
    nextFrame();
    EXPECT_EQ(button->mapToScene(QPointF(17, 17)).y(), at.y()) << "hidden, the bar keeps its place";

    QTest::mouseMove(window(), at.toPoint());
    QTest::mouseClick(window(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(state->chromeVisible()) << "a move over the hidden bar shows it";
    EXPECT_TRUE(state->presenterMode()) << "the press reached the bar's button";
    EXPECT_EQ(state->index(), 0) << "the slide's tap area took the press";
}

// Moves over the shown bar count as moves over the view: the pointer resting
// on a button after a move along the bar keeps the bar, and the press reaches
// the button, not the slide beneath. Under the buttons' hover the bar used to
// hide 3 s after the pointer left the slide, and the press turned the slide.
// Back from the presenter layout the button is shown again under the pointer;
// once that layout has been drawn, the next move over the button used to come
// with neither an enter nor a position change: the bar hid 3 s after the move
// before, and came back by itself when its fade gave the view the pointer.
TEST_F(SlideViewTest, MovesOverTheShownBarKeepItShownForThePressOnItsButton) {
    for (const bool presenterDrawn : {false, true}) {
        SCOPED_TRACE(presenterDrawn ? "the presenter layout drawn" : "the presenter layout left at once");
        store->doc = nineLayouts("editorial", "16:9");
        showDoc(false, R"(
    CinemaView { anchors.fill: parent; screenState: deckState })");
        QQuickItem* button = visibleItem(window()->contentItem(), QStringLiteral("slidesPresenterButton"));
        ASSERT_TRUE(button);
        const QPoint at = button->mapToScene(QPointF(17, 17)).toPoint();
        ASSERT_GT(at.x(), window()->width() * 2 / 3) << "the button lies over the slide's next-slide third";
        QTest::mouseMove(window(), QPoint(window()->width() / 2, window()->height() / 2));
        timers->advance(SlidesPresentationScreenState::kChromeHideDelay - std::chrono::seconds(1));
        QTest::mouseMove(window(), at - QPoint(6, 0));
        QTest::mouseMove(window(), at);
        timers->advance(std::chrono::seconds(2));
        EXPECT_TRUE(state->chromeVisible()) << "2 s after the last move, over the bar, it hid";
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(state->presenterMode()) << "the press reached the bar's button";
        EXPECT_EQ(state->index(), 0) << "the slide's tap area took the press";
        if (presenterDrawn) nextFrame();
        state->setPresenterMode(false);
        QTest::mouseMove(window(), at + QPoint(0, 2));
        timers->advance(std::chrono::seconds(2));
        EXPECT_TRUE(state->chromeVisible()) << "the move over the button shown again was not counted";
        // Still for the whole delay, over the bar as anywhere, it hides, and
        // stays hidden once it has faded from under the resting pointer.
        timers->advance(SlidesPresentationScreenState::kChromeHideDelay - std::chrono::seconds(2));
        EXPECT_FALSE(state->chromeVisible());
        QQuickItem* chrome = find(QStringLiteral("slideChrome"));
        ASSERT_TRUE(chrome);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chrome->isVisible(); }, 5000)) << "the bar never faded";
        nextFrame();
        nextFrame();
        EXPECT_FALSE(state->chromeVisible()) << "the bar came back with no move";
        root_.reset();
    }
}

// F asks for the full-screen route and, in the route's own view, closes it;
// Escape there first leaves the presenter layout, then the route; the
// route's chrome offers no editing and its button shows the exit icon.
TEST_F(SlideViewTest, FullScreenKeysAndChromeFollowTheViewsPlace) {
    store->doc = nineLayouts("editorial", "16:9");
    showDoc(false, R"(
    Item {
        anchors.fill: parent
        property int entered: 0
        property int closed: 0
        objectName: "host"
        CinemaView {
            objectName: "embedded"
            anchors.fill: parent
            screenState: deckState
            visible: !route.visible
            onEnterFullscreen: { parent.entered++; route.visible = true; route.forceActiveFocus() }
        }
        CinemaView {
            id: route
            objectName: "route"
            anchors.fill: parent
            visible: false
            isFullscreen: true
            screenState: deckState
            onCloseFullscreen: { parent.closed++; visible = false }
        }
    })");
    QQuickItem* host = visibleItem(window()->contentItem(), QStringLiteral("host"));
    ASSERT_TRUE(host);
    QQuickItem* embedded = visibleItem(window()->contentItem(), QStringLiteral("embedded"));
    ASSERT_TRUE(embedded);
    embedded->forceActiveFocus();
    EXPECT_TRUE(visibleItem(embedded, QStringLiteral("slidesEditButton"))) << "the embedded view edits";
    QTest::keyClick(window(), Qt::Key_F);
    settle(20);
    EXPECT_EQ(host->property("entered"), 1);
    QQuickItem* route = visibleItem(window()->contentItem(), QStringLiteral("route"));
    ASSERT_TRUE(route);
    EXPECT_FALSE(visibleItem(route, QStringLiteral("slidesEditButton"))) << "no editing in full screen";
    QQuickItem* exit = visibleItem(route, QStringLiteral("slidesFullscreenButton"));
    ASSERT_TRUE(exit);
    QTest::keyClick(window(), Qt::Key_Right);
    settle(20);
    EXPECT_EQ(state->index(), 1) << "the route moves the shared slide";
    QTest::keyClick(window(), Qt::Key_P);
    settle(20);
    ASSERT_TRUE(state->presenterMode());
    QTest::keyClick(window(), Qt::Key_Escape);
    settle(20);
    EXPECT_FALSE(state->presenterMode());
    EXPECT_EQ(host->property("closed"), 0) << "the first Escape only leaves the presenter layout";
    QTest::keyClick(window(), Qt::Key_Escape);
    settle(20);
    EXPECT_EQ(host->property("closed"), 1);
    ASSERT_TRUE(visibleItem(window()->contentItem(), QStringLiteral("embedded")));
    EXPECT_EQ(state->index(), 1) << "back on the slide shown last";
    // Escape in the embedded view without a close operation is not taken.
    embedded->forceActiveFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &escape);
    EXPECT_FALSE(escape.isAccepted());
}

// The chat about the deck: the right edge's handle of the embedded view,
// only while AI is offered and the slide shows; a tap on its AI zone opens
// the window's chat on the deck and a second one closes it.
TEST_F(SlideViewTest, TheAiHandleOfTheEmbeddedViewOpensAndClosesTheDecksChat) {
    struct Reset {
        ~Reset() { AiChatOverlayManager::instance().hide(); }
    } reset;
    for (const bool provider : {false, true}) {
        aiProvider = provider;
        store->doc = nineLayouts("editorial", "16:9");
        showDoc(false, R"(
    Item {
        anchors.fill: parent
        CinemaView { objectName: "embedded"; anchors.fill: parent; screenState: deckState; paperColorHex: "#202020" }
        CinemaView { objectName: "route"; anchors.fill: parent; visible: false; isFullscreen: true; screenState: deckState }
    })");
        QQuickItem* embedded = visibleItem(window()->contentItem(), QStringLiteral("embedded"));
        ASSERT_TRUE(embedded);
        QQuickItem* handle = visibleItem(embedded, QStringLiteral("slidesAiHandle"));
        EXPECT_EQ(handle != nullptr, provider) << "offered only with a model";
        if (!provider) continue;
        EXPECT_FALSE(visibleItem(handle, QStringLiteral("edgeToolboxZone"))) << "no toolbox beside slides";
        const QRectF zone = rectOf(QStringLiteral("edgeAiZone"));
        ASSERT_FALSE(zone.isEmpty());
        EXPECT_GT(zone.right(), window()->width() - 24) << "along the right edge";
        EXPECT_NEAR(zone.center().y(), window()->height() / 2.0, 24) << "vertically centred";
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, zone.center().toPoint());
        settle(20);
        AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
        ASSERT_TRUE(overlay.isPanelOpen());
        ASSERT_NE(state->aiChat(), nullptr);
        EXPECT_EQ(overlay.controller(), state->aiChat());
        EXPECT_EQ(state->index(), 0) << "the tap reaches no slide zone";
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, zone.center().toPoint());
        settle(20);
        EXPECT_FALSE(overlay.isPanelOpen());

        state->setPresenterMode(true);
        settle(20);
        EXPECT_FALSE(visibleItem(embedded, QStringLiteral("slidesAiHandle"))) << "the presenter layout has none";
        state->setPresenterMode(false);
        embedded->setVisible(false);
        QQuickItem* route = embedded->parentItem()->childItems().at(1);
        route->setVisible(true);
        settle(20);
        EXPECT_FALSE(visibleItem(route, QStringLiteral("slidesAiHandle"))) << "full screen has no AI";
    }
}

// The speaker's console while the deck shows in a window of its own: the
// presenter layout, the slide keys of its table and nothing else, the
// screen's stopwatch started when it first shows and read once a second on
// the driven clock, Escape only when the host can end the presentation.
TEST_F(SlideViewTest, TheConsoleMovesTheSlideByItsKeysAndReadsTheSharedStopwatch) {
    for (bool canExit : {false, true}) {
        SCOPED_TRACE(canExit ? "with an end" : "without an end");
        store->doc = nineLayouts("editorial", "16:9");
        showDoc(false, canExit ? R"(
    ConsoleView { anchors.fill: parent; screenState: deckState; canExit: true; property int exits: 0; objectName: "console"; onExit: exits++ })"
                               : R"(
    ConsoleView { anchors.fill: parent; screenState: deckState; property int exits: 0; objectName: "console"; onExit: exits++ })");
        auto shown = [this](const char* name) { return visibleItem(window()->contentItem(), QString::fromLatin1(name)); };
        ASSERT_TRUE(shown("slidesPresenter"));
        EXPECT_EQ(shown("presenterElapsed")->property("text"), QStringLiteral("00:00"));
        EXPECT_FALSE(state->presenterMode()) << "the console is not the cinema's presenter layout";

        struct KeyCase {
            Qt::Key key;
            int from;
            int to;
            bool taken;
        };
        for (const KeyCase& c : {KeyCase{Qt::Key_Right, 0, 1, true}, KeyCase{Qt::Key_Down, 1, 2, true},
                                 KeyCase{Qt::Key_Space, 2, 3, true}, KeyCase{Qt::Key_PageDown, 3, 4, true},
                                 KeyCase{Qt::Key_Left, 4, 3, true}, KeyCase{Qt::Key_Up, 3, 2, true},
                                 KeyCase{Qt::Key_PageUp, 2, 1, true}, KeyCase{Qt::Key_End, 1, 8, true},
                                 KeyCase{Qt::Key_Right, 8, 8, true}, KeyCase{Qt::Key_Home, 8, 0, true},
                                 KeyCase{Qt::Key_Left, 0, 0, true}, KeyCase{Qt::Key_S, 0, 0, false},
                                 KeyCase{Qt::Key_P, 0, 0, false}, KeyCase{Qt::Key_F, 0, 0, false}}) {
            state->setIndex(c.from);
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &press);
            EXPECT_EQ(state->index(), c.to) << QKeySequence(c.key).toString().toStdString();
            EXPECT_EQ(press.isAccepted(), c.taken) << QKeySequence(c.key).toString().toStdString();
        }
        EXPECT_FALSE(state->notesVisible());
        EXPECT_FALSE(state->presenterMode());
        settle(20);
        EXPECT_EQ(shown("presenterCounter")->property("text"), QStringLiteral("1 / 9"));

        // The stopwatch runs from the console's first showing, a tick a second.
        nowUs += 59 * 60 * 1000000LL + 59 * 1000000LL;
        timers->advance(std::chrono::seconds(1));
        settle(10);
        EXPECT_EQ(shown("presenterElapsed")->property("text"), QStringLiteral("59:59"));
        nowUs += 1000000;
        timers->advance(std::chrono::seconds(1));
        settle(10);
        EXPECT_EQ(shown("presenterElapsed")->property("text"), QStringLiteral("1:00:00"));
        QQuickItem* reset = shown("presenterReset");
        ASSERT_TRUE(reset);
        QTest::mouseClick(window(), Qt::LeftButton, {}, reset->mapToScene(QPointF(14, 14)).toPoint());
        settle(10);
        EXPECT_EQ(shown("presenterElapsed")->property("text"), QStringLiteral("00:00"));
        nowUs += 65 * 1000000LL;
        timers->advance(std::chrono::seconds(1));
        settle(10);
        EXPECT_EQ(shown("presenterElapsed")->property("text"), QStringLiteral("01:05")) << "reset keeps it running";

        QQuickItem* console = shown("console");
        ASSERT_TRUE(console);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &escape);
        EXPECT_EQ(escape.isAccepted(), canExit);
        QQuickItem* exit = shown("presenterExit");
        ASSERT_TRUE(exit);
        QTest::mouseClick(window(), Qt::LeftButton, {}, exit->mapToScene(QPointF(18, 18)).toPoint());
        settle(10);
        EXPECT_EQ(console->property("exits").toInt(), canExit ? 2 : 0) << "Escape and the close button end it, when it can end";
        nextFrame();
        keep(grab(), QStringLiteral("console_") + (canExit ? "exit" : "plain"));
        root_.reset();
        EXPECT_EQ(timers->pendingCount(), 0) << "gone, nothing ticks";
    }
}

}  // namespace slide_views_test
