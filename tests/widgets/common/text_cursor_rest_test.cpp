// A focused text field stops blinking a while after the last input, with its
// cursor standing solid, and the window draws nothing until the next input,
// which brings the blink back.
#include "widgets/common/text_cursor_rest.h"

#include "widgets/quick_fixture.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtTest/QTest>

#include <atomic>
#include <memory>

namespace text_cursor_rest_test {

using namespace std::chrono_literals;

// The application's flash time as the test found it, given back after.
class FlashTimeKept {
public:
    FlashTimeKept() : was_(QGuiApplication::styleHints()->cursorFlashTime()) {}
    ~FlashTimeKept() { QGuiApplication::styleHints()->setCursorFlashTime(was_); }
    int was() const { return was_; }

private:
    int was_;
};

void sendInput() {
    QObject anyone;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&anyone, &press);
}

TEST(TextCursorRest, RestsNineSecondsAfterTheLastInputAndWakesOnTheNext) {
    FlashTimeKept kept;
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
    auto timers = std::make_shared<ManualTimerSource>();
    auto rest = std::make_unique<TextCursorRest>(nullptr, timers, timers->clock());

    timers->advance(5s);
    sendInput();
    // Nine seconds from the start, but only four from the input.
    timers->advance(4s);
    EXPECT_FALSE(rest->resting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 1000);
    timers->advance(5s);
    EXPECT_TRUE(rest->resting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    EXPECT_EQ(timers->pendingCount(), 0) << "a resting application keeps no timer";

    sendInput();
    EXPECT_FALSE(rest->resting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 1000);
    timers->advance(caret_rest::kMovesFor);
    EXPECT_TRUE(rest->resting()) << "a second rest after the wake";

    // Ending while resting leaves the blink as it found it.
    rest.reset();
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 1000);
}

TEST(TextCursorRest, LeavesADesktopWithoutBlinkingAlone) {
    FlashTimeKept kept;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    auto timers = std::make_shared<ManualTimerSource>();
    TextCursorRest rest(nullptr, timers, timers->clock());
    timers->advance(20s);
    sendInput();
    timers->advance(20s);
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
}

class TextCursorRestView : public QuickFixture {
protected:
    int framesOver(int ms) {
        const int before = frames_->load();
        settle(ms);
        return frames_->load() - before;
    }
    // Whether the window draws `n` frames more: a blinking cursor draws
    // them within its flash time, but a loaded machine can hold the process
    // for longer than any fixed count of milliseconds.
    bool framesCome(int n) {
        const int before = frames_->load();
        return QTest::qWaitFor([&] { return frames_->load() - before >= n; }, 30000);
    }

    // Dark pixels where the field's cursor stands, in the window's image.
    int cursorInk(QQuickItem* field) {
        const QRectF r = field->property("cursorRectangle").toRectF();
        const QPointF top = field->mapToScene(r.topLeft());
        const QImage img = grab();
        int dark = 0;
        for (int y = int(top.y()) + 2; y < int(top.y() + r.height()) - 2; ++y) {
            for (int x = int(top.x()) - 1; x <= int(top.x()) + 2; ++x) {
                if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 100) ++dark;
            }
        }
        return dark;
    }

    std::shared_ptr<std::atomic<int>> frames_ = std::make_shared<std::atomic<int>>(0);
};

// The kinds of text item the app's fields are made of, a cursor of their own
// among them.
const char* const kFields[] = {
    "TextInput { objectName: 'field'; focus: true; x: 20; y: 20; width: 200; height: 30 }",
    "TextEdit { objectName: 'field'; focus: true; x: 20; y: 20; width: 200; height: 30 }",
    "T.TextField { objectName: 'field'; focus: true; x: 20; y: 20; width: 200; height: 40 }",
    "T.TextArea { objectName: 'field'; focus: true; x: 20; y: 20; width: 200; height: 40 }",
    "TextEdit { id: edit; objectName: 'field'; focus: true; x: 20; y: 20; width: 200; height: 30;"
    " cursorDelegate: Rectangle { width: 2; color: 'black'; visible: edit.cursorVisible } }",
};

TEST_F(TextCursorRestView, AFocusedFieldDrawsNothingOnceRestingAndShowsItsCursorSolid) {
    FlashTimeKept kept;
    QGuiApplication::styleHints()->setCursorFlashTime(400);
    for (const char* field : kFields) {
        SCOPED_TRACE(field);
        QQuickWindow* w = load(QByteArray("import QtQuick\nimport QtQuick.Controls.Basic as T\n"
                                          "Window { width: 300; height: 100; color: 'white'\n") +
                               field + "\n}");
        ASSERT_TRUE(w);
        w->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QQuickItem* item = find(QStringLiteral("field"));
        ASSERT_TRUE(item && item->hasActiveFocus());
        // Swapped on the render thread under a threaded render loop.
        const auto counting = QObject::connect(w, &QQuickWindow::frameSwapped, w, [frames = frames_] { ++*frames; },
                                               Qt::DirectConnection);
        auto timers = std::make_shared<ManualTimerSource>();
        TextCursorRest rest(nullptr, timers, timers->clock());

        ASSERT_TRUE(framesCome(2)) << "the cursor does not blink to begin with";
        timers->advance(caret_rest::kMovesFor);
        ASSERT_TRUE(rest.resting());
        // The frame that shows the cursor solid.
        settle(100);
        EXPECT_EQ(framesOver(600), 0) << "a resting field still draws";
        for (int look = 0; look < 3; ++look) {
            EXPECT_GT(cursorInk(item), 0) << "no cursor while resting, look " << look;
            settle(100);
        }

        QTest::keyClick(w, Qt::Key_Shift);
        EXPECT_TRUE(framesCome(2)) << "the blink does not come back on input";
        QObject::disconnect(counting);
    }
}

}  // namespace text_cursor_rest_test
