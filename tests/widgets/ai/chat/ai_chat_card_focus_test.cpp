// The chat's views off screen: a confirm card that appears while the user
// types in the message field leaves the keyboard there, so the Enter typed
// for the field approves nothing; a click on the card gives it the keys,
// and its Enter approves.
#include "chat_fixture.h"
#include "support/quick_items.h"

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace chat_card_focus_test {

using namespace chat_test;

const char* kScene = R"(
import QtQuick
import Tessik
Window {
    width: 520; height: 700
    AiChatMessageModel { id: rows; controller: chat; textColor: "black" }
    ListView {
        width: parent.width; height: 540
        model: rows
        delegate: AiChatMessageView {
            width: ListView.view.width
            app: null; ink: "black"; paper: "white"
            messages: rows; composer: input
        }
    }
    AiChatInput {
        id: input
        y: 560; width: parent.width
        app: null; controller: chat; ink: "black"; paper: "white"
    }
}
)";

class ChatCardFocusTest : public ChatTest {
protected:
    void load() {
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine_.rootContext()->setContextProperty(QStringLiteral("chat"), chat.get());
        QQmlComponent component(&engine_);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/ChatScene.qml")));
        root_.reset(component.create());
        ASSERT_TRUE(root_) << component.errorString().toStdString();
        window_ = qobject_cast<QQuickWindow*>(root_.get());
        ASSERT_TRUE(window_);
        window_->show();
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window_, *c);
    }
    QQuickItem* item(const char* name) const { return quick_items::find(window_->contentItem(), QString::fromLatin1(name)); }
    // Until the condition holds, the events and the workers running.
    bool until(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 20000) return false;
            QTest::qWait(10);
        }
        return true;
    }
    void askForARename() {
        provider->toolReplies = {toolReply({ParsedToolCall{"c1", "rename_note", Json{{"noteId", "n1"}}}}),
                                 toolReply({}, QStringLiteral("ok"))};
        turn_ = std::make_unique<QCoro::Task<void>>(chat->sendMessage(QStringLiteral("rename it")));
        ASSERT_TRUE(until([&] { return item("aiChatApprove") && item("aiChatApprove")->isVisible(); }));
    }
    void TearDown() override {
        root_.reset();
        turn_.reset();
        ChatTest::TearDown();
    }

    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QCoro::Task<void>> turn_;
};

TEST_F(ChatCardFocusTest, AnEnterForTheFieldApprovesNothingAndTheClickedCardsEnterApproves) {
    useProvider();
    toolsOn();
    load();
    QQuickItem* field = item("aiChatField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    typeText("and th");
    askForARename();
    QQuickItem* card = item("aiChatConfirmCard");
    ASSERT_TRUE(card);
    EXPECT_TRUE(field->hasActiveFocus()) << "the card left the keyboard with the field";
    EXPECT_FALSE(card->hasActiveFocus());
    typeText("en?");
    QTest::keyClick(window_, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(ran.isEmpty()) << "the field's Enter approved the action";
    chat->stopStreaming();
    runSync(std::move(*turn_));

    // A card clicked takes the keys; its Enter approves.
    chat->startNewSession();
    ran.clear();
    askForARename();
    card = item("aiChatConfirmCard");
    ASSERT_TRUE(card);
    const QPointF middle = card->mapToScene(QPointF(card->width() / 2, 12));
    QTest::mouseClick(window_, Qt::LeftButton, {}, middle.toPoint());
    ASSERT_TRUE(until([&] { return card->hasActiveFocus(); }));
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return !ran.isEmpty(); }));
    runSync(std::move(*turn_));
    EXPECT_EQ(ran.size(), 1);
}

}  // namespace chat_card_focus_test
