// An answer's action row off screen, hovered and clicked as a user would:
// which buttons a plain answer and a template's answer show, and what the
// clicked ones hand to the note and the page.
#include "chat_fixture.h"
#include "support/quick_items.h"

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace chat_answer_actions_view_test {

using namespace chat_test;

const char* kScene = R"(
import QtQuick
import Tessik
Window {
    width: 520; height: 600
    AiChatMessageModel { id: rows; controller: chat; textColor: "black" }
    ListView {
        width: parent.width; height: 540
        model: rows
        delegate: AiChatMessageView {
            width: ListView.view.width
            app: null; ink: "black"; paper: "white"
            messages: rows; composer: null
        }
    }
}
)";

class ChatAnswerActionsView : public ChatTest {
protected:
    void load() {
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine_.rootContext()->setContextProperty(QStringLiteral("chat"), chat.get());
        QQmlComponent component(&engine_);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/AnswerScene.qml")));
        root_.reset(component.create());
        ASSERT_TRUE(root_) << component.errorString().toStdString();
        window_ = qobject_cast<QQuickWindow*>(root_.get());
        ASSERT_TRUE(window_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    // The view of the message with that id (a removed row's view may linger
    // until it is deleted).
    static QQuickItem* viewOf(QQuickItem* at, const QString& id) {
        if (!at) return nullptr;
        if (at->property("messageId").toString() == id && at->property("kind").isValid()) return at;
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* hit = viewOf(child, id)) return hit;
        }
        return nullptr;
    }
    QQuickItem* item(const char* name) const {
        return quick_items::find(viewOf(window_->contentItem(), current_), QString::fromLatin1(name));
    }
    bool until(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 20000) return false;
            QTest::qWait(10);
        }
        return true;
    }
    // The only answer of the conversation, laid out and hovered.
    void showAnswer(ChatMessage answer) {
        current_ = answer.id;
        chat->startNewSession();
        chat->messages() << std::move(answer);
        chat->notifyListeners();
        ASSERT_TRUE(until([&] {
            QQuickItem* a = item("aiChatAnswer");
            return a && a->height() > 0 && item("aiChatCopyAnswer");
        }));
        QQuickItem* a = item("aiChatAnswer");
        QTest::mouseMove(window_, a->mapToScene(QPointF(a->width() / 2, 6)).toPoint());
        ASSERT_TRUE(until([&] { return item("aiChatCopyAnswer")->isVisible() && item("aiChatCopyAnswer")->opacity() > 0.99; }));
    }
    QStringList shown() const {
        QStringList out;
        for (const char* name : {"aiChatApplyAnswer", "aiChatInsertAnswer", "aiChatReplaceAnswer", "aiChatCopyAnswer",
                                 "aiChatNewNoteAnswer", "aiChatAppendAnswer", "aiChatWordAnswer", "aiChatReminderAnswer"}) {
            if (QQuickItem* b = item(name); b && b->isVisible()) out << QString::fromLatin1(name);
        }
        return out;
    }
    // Taps aim where the next frame draws the item: a grid that was just
    // narrowed places its cards at its next polish.
    void click(const char* name) {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        ASSERT_TRUE(until([&] { return frames.count() > 0; }));
        QQuickItem* b = item(name);
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(window_, Qt::LeftButton, {}, b->mapToScene(QPointF(b->width() / 2, b->height() / 2)).toPoint());
    }
    void TearDown() override {
        root_.reset();
        ChatTest::TearDown();
    }

    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
    QQuickWindow* window_ = nullptr;
    QString current_;
};

TEST_F(ChatAnswerActionsView, APlainAnswerShowsWhatThePageGivesAndATemplatesAnswerIsForApplying) {
    QStringList appended, reminders, adopted, inserted;
    chat->insertAtCursor = [&](const QString& t) { inserted << t; };
    chat->appendContentToNote = [&](const QString& t) { appended << t; };
    chat->aiCreateReminder = [&](const QString& t) { reminders << t; };
    chat->adoptToCurrentNote = [&](const QString& a, const QString&) { adopted << a; };
    ASSERT_NO_FATAL_FAILURE(load());

    const QString answer = QStringLiteral("# Call the bank\n\nAbout the card.");
    ASSERT_NO_FATAL_FAILURE(showAnswer(ChatMessage(answer, QStringLiteral("a1"), ChatMessageRole::assistant)));
    EXPECT_EQ(shown(), (QStringList{"aiChatInsertAnswer", "aiChatCopyAnswer", "aiChatAppendAnswer", "aiChatReminderAnswer"}))
        << "no selection, no page to make notes, no save dialog";
    ASSERT_NO_FATAL_FAILURE(click("aiChatAppendAnswer"));
    ASSERT_NO_FATAL_FAILURE(click("aiChatReminderAnswer"));
    EXPECT_EQ(appended, QStringList{answer});
    EXPECT_EQ(reminders, QStringList{QStringLiteral("Call the bank")});
    EXPECT_TRUE(inserted.isEmpty());

    ChatMessage fromTemplate(QStringLiteral("# Reorganised"), QStringLiteral("a2"), ChatMessageRole::assistant);
    fromTemplate.actionType = QStringLiteral("template_apply");
    ASSERT_NO_FATAL_FAILURE(showAnswer(std::move(fromTemplate)));
    EXPECT_EQ(shown(), (QStringList{"aiChatApplyAnswer", "aiChatCopyAnswer"}));
    ASSERT_NO_FATAL_FAILURE(click("aiChatApplyAnswer"));
    EXPECT_EQ(adopted, QStringList{QStringLiteral("# Reorganised")});

    ChatMessage failed(QStringLiteral("half an answer"), QStringLiteral("a3"), ChatMessageRole::assistant);
    failed.hasError = true;
    current_ = failed.id;
    chat->startNewSession();
    chat->messages() << std::move(failed);
    chat->notifyListeners();
    ASSERT_TRUE(until([&] { return item("aiChatAnswer") && item("aiChatAnswer")->height() > 0; }));
    QQuickItem* a = item("aiChatAnswer");
    QTest::mouseMove(window_, a->mapToScene(QPointF(a->width() / 2, 6)).toPoint());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown().isEmpty()) << "a failed answer offers nothing: " << shown().join(' ').toStdString();
}

// The template picker drawn in the conversation: every built-in template, a
// category chip narrows them, a card starts the template on the note and the
// picker goes; without a provider the cards take no tap and the footer says so.
TEST_F(ChatAnswerActionsView, ThePickersCategoryNarrowsItsCardsAndACardAppliesTheTemplate) {
    ASSERT_NO_FATAL_FAILURE(load());
    auto cards = [&] {
        int n = 0;
        for (const AiTemplate& t : AiTemplate::builtInTemplates()) {
            QQuickItem* card = item(qPrintable(QStringLiteral("aiChatTemplate_") + t.id));
            if (card && card->isVisible()) ++n;
        }
        return n;
    };
    chat->showTemplatePicker();
    current_ = chat->messages().last().id;
    ASSERT_TRUE(until([&] { return item("aiChatTemplatePicker") && cards() == AiTemplate::builtInTemplates().size(); }));
    QQuickItem* footer = item("aiChatTemplateFooter");
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->property("text").toString().contains("AI service not available")) << "no provider yet";
    const AiTemplate& first = AiTemplate::builtInTemplates().first();
    ASSERT_NO_FATAL_FAILURE(click(qPrintable(QStringLiteral("aiChatTemplate_") + first.id)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(provider->requests.isEmpty());
    EXPECT_FALSE(chat->templateMode());

    useProvider();
    chat->notifyListeners();
    ASSERT_NO_FATAL_FAILURE(click("aiChatTemplateCategory_work"));
    qsizetype work = 0;
    for (const AiTemplate& t : AiTemplate::builtInTemplates()) work += t.category == u"work";
    ASSERT_GT(work, 0);
    ASSERT_TRUE(until([&] { return cards() == work; })) << cards() << " cards for " << work << " work templates";
    EXPECT_TRUE(footer->property("text").toString().contains("AI will generate"));
    const AiTemplate* workOne = nullptr;
    for (const AiTemplate& t : AiTemplate::builtInTemplates()) {
        if (!workOne && t.category == u"work") workOne = &t;
    }
    ASSERT_NO_FATAL_FAILURE(click(qPrintable(QStringLiteral("aiChatTemplate_") + workOne->id)));
    ASSERT_TRUE(until([&] { return !provider->requests.isEmpty(); }));
    EXPECT_TRUE(chat->templateMode());
    for (const ChatMessage& m : chat->messages()) EXPECT_NE(m.messageType, ChatMessageType::templatePicker) << "the picker went";
    EXPECT_TRUE(chat->messages().first().content.contains(workOne->nameEn)) << qPrintable(chat->messages().first().content);
    chat->stopStreaming();
}

}  // namespace chat_answer_actions_view_test
