// The Links tab drawn offscreen over its state and a loaded link index:
// segment counts, rows that open their notes, and mentions converted,
// dismissed and shown again with the pointer.
#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "services/knowledge_service/knowledge_service.h"
#include "support/coro.h"
#include "support/link_index.h"
#include "support/quick_items.h"
#include "utils/bilingual.h"
#include "utils/json.h"
#include "widgets/toolbox/tabs/links_tab.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace links_tab_view_test {

Json link(const QString& from, const QString& to, const QString& context = {}) {
    return test_links::entry(from, to, std::nullopt, context.isEmpty() ? std::nullopt : std::optional<QString>(context));
}

struct Applied {
    QString text;
    int occurrence;
    QString target;
};

class LinksTabView : public ::testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        DerivedService::setInstance(&derived_);
        KnowledgeService::setInstance(&knowledge_);
        for (const auto& [id, title] : QList<std::pair<const char*, const char*>>{
                 {"self", "Garden"}, {"other", "Seeds"}, {"plan", "Project Plan"}, {"note", "Note"}}) {
            notes_ << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QLatin1String(id)),
                                                  NoteMeta(QString::fromLatin1(title)), QString());
        }
    }
    void TearDown() override {
        window_.reset();
        view_.reset();
        DerivedService::setInstance(nullptr);
        KnowledgeService::setInstance(nullptr);
    }

    void loadIndex(const QList<Json>& links) {
        test_links::load(derived_, links);
        ASSERT_TRUE(derived_.isInitialized());
    }

    LinksTabInputs inputs(const QString& text) {
        LinksTabInputs in;
        in.noteTitle = QStringLiteral("Garden");
        in.paperColorHex = QStringLiteral("#FFFDF7");
        in.allNotes = [this] { return notes_; };
        in.noteId = QStringLiteral("self");
        in.onOpenNote = [this](std::shared_ptr<NoteEntry> e) { opened_ << e->id(); };
        in.onOpenNoteById = [this](const QString& id) { opened_ << id; };
        in.onApplySuggestion = [this](const QString& t, int n, const QString& target) { applied_.push_back({t, n, target}); };
        in.indexedText = [text](const QString&) { return text; };
        in.findRelated = [](QString) -> QCoro::Task<QList<std::pair<QString, double>>> { co_return {}; };
        return in;
    }

    void show(LinksTabState* state) {
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/toolbox/tabs/LinksTab.qml")));
        view_.reset(component.createWithInitialProperties({{"state", QVariant::fromValue(state)}}));
        ASSERT_TRUE(view_) << qPrintable(component.errorString());
        auto* item = qobject_cast<QQuickItem*>(view_.get());
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(380, 700);
        item->setParentItem(window_->contentItem());
        item->setSize(QSizeF(380, 700));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QTest::qWait(20);
    }
    QQuickItem* part(const QString& name) { return quick_items::find(window_->contentItem(), name); }
    bool shows(const QString& name) {
        QQuickItem* i = part(name);
        return i && i->isVisible();
    }
    QString textOf(const QString& name) {
        QQuickItem* i = part(name);
        return i ? i->property("text").toString() : QStringLiteral("<none>");
    }
    void tap(const QString& name) {
        QQuickItem* target = part(name);
        ASSERT_TRUE(target) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(20);
    }
    QStringList rowTitles() {
        QStringList out;
        for (int i = 0; QQuickItem* row = part(QStringLiteral("linksRow_%1").arg(i)); ++i) {
            if (QQuickItem* title = quick_items::find(row, QStringLiteral("linksRowTitle"))) out << title->property("text").toString();
        }
        return out;
    }

    QQmlEngine engine_;
    DerivedService derived_;
    KnowledgeService knowledge_;
    QList<std::shared_ptr<NoteEntry>> notes_;
    QStringList opened_;
    std::vector<Applied> applied_;
    std::unique_ptr<QObject> view_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LinksTabView, SegmentsCountTheirListsAndRowsOpenTheirNotes) {
    loadIndex({link("other", "self", QStringLiteral("grown in the Garden")), link("self", "plan"), link("self", "gone")});
    LinksTabState state(inputs(QStringLiteral("no mentions here")));
    show(&state);
    EXPECT_EQ(textOf("linksSegmentCount_0"), QStringLiteral("1"));
    EXPECT_EQ(textOf("linksSegmentCount_1"), QStringLiteral("2"));
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Seeds")});
    tap(QStringLiteral("linksRow_0"));
    EXPECT_EQ(opened_, QStringList{QStringLiteral("other")});

    // A link to a note that is not listed is shown, but opens nothing.
    tap(QStringLiteral("linksSegment_1"));
    EXPECT_EQ(state.segment(), 1);
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Project Plan"), QStringLiteral("gone")}));
    tap(QStringLiteral("linksRow_1"));
    tap(QStringLiteral("linksRow_0"));
    EXPECT_EQ(opened_, (QStringList{QStringLiteral("other"), QStringLiteral("plan")}));
}

// A title this note already links to is not offered again, whether the
// link names its note by id or the text has it twice; "Note" inside
// "Notebook" is no mention.
TEST_F(LinksTabView, MentionsAreConvertedDismissedAndShownAgain) {
    loadIndex({link("self", "plan")});
    LinksTabState state(inputs(QStringLiteral("See Project Plan, a Notebook, a Note and the Note.")));
    show(&state);
    EXPECT_EQ(textOf("linksSegmentCount_2"), QStringLiteral("2"));
    tap(QStringLiteral("linksSegment_2"));
    EXPECT_EQ(textOf("linksFoundHeader"), QStringLiteral("Found 2 linkable"));
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("\"Note\""), QStringLiteral("\"Note\"")}));

    // The second mention's own button: its occurrence goes to the pane.
    QQuickItem* second = part(QStringLiteral("linksRow_1"));
    ASSERT_TRUE(second);
    QQuickItem* accept = quick_items::find(second, QStringLiteral("linksSuggestion_accept"));
    ASSERT_TRUE(accept);
    const QPointF at = accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::qWait(20);
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_EQ(applied_[0].text, QStringLiteral("Note"));
    EXPECT_EQ(applied_[0].occurrence, 1);
    EXPECT_EQ(applied_[0].target, QStringLiteral("Note"));

    // Ignoring both empties the list; the empty state brings them back.
    tap(QStringLiteral("linksSuggestion_ignore"));
    EXPECT_EQ(textOf("linksFoundHeader"), QStringLiteral("Found 1 linkable"));
    EXPECT_TRUE(shows(QStringLiteral("linksReset")));
    tap(QStringLiteral("linksSuggestion_ignore"));
    EXPECT_TRUE(shows(QStringLiteral("linksEmpty")));
    EXPECT_EQ(textOf("linksSegmentCount_2"), QStringLiteral("0"));
    ASSERT_TRUE(shows(QStringLiteral("linksShowDismissed")));
    tap(QStringLiteral("linksShowDismissed"));
    EXPECT_EQ(state.dismissedCount(), 0);
    QTest::qWait(50);
    EXPECT_EQ(rowTitles().size(), 2);
    EXPECT_EQ(applied_.size(), 1u) << "ignoring converts nothing";
}

}  // namespace links_tab_view_test
