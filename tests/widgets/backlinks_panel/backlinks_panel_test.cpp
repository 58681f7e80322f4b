// The links panel under a note: which rows the two directions list (first
// link of a note, one row per note and block, missing notes), the wiki-link
// fallback while the link index is not loaded, the fold and direction, and
// its rows drawn in a window.
#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "services/knowledge_service/knowledge_service.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/link_index.h"
#include "support/quick_items.h"
#include "widgets/backlinks_panel/backlinks_panel.h"

#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace backlinks_panel_test {

using test_links::entry;

class BacklinksPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        DerivedService::setInstance(&derived);
        KnowledgeService::setInstance(&knowledge);
        for (const char* id : {"self", "a", "b", "c"}) {
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QLatin1String(id)),
                                                 NoteMeta(QStringLiteral("Note ") + QString::fromLatin1(id).toUpper()),
                                                 QString());
        }
    }
    void TearDown() override {
        DerivedService::setInstance(nullptr);
        KnowledgeService::setInstance(nullptr);
    }

    void loadIndex(const QList<Json>& links) {
        test_links::load(derived, links);
        ASSERT_TRUE(derived.isInitialized());
    }

    std::unique_ptr<BacklinksPanelController> panel() {
        BacklinksPanelInputs in;
        in.note = notes.first();
        in.allNotes = [this] { return notes; };
        in.onOpenNote = [this](std::shared_ptr<NoteEntry> e) { opened << e->id(); };
        in.paperColorHex = QStringLiteral("#FFFDF7");
        return std::make_unique<BacklinksPanelController>(std::move(in));
    }

    static QStringList describe(const QList<BacklinkRow>& rows) {
        QStringList out;
        for (const BacklinkRow& r : rows) {
            out << r.title + QLatin1Char('|') + r.blockId.value_or(QString()) + QLatin1Char('|') +
                       (r.exists ? QStringLiteral("listed") : QStringLiteral("missing")) + QLatin1Char('|') +
                       r.context.value_or(QString());
        }
        return out;
    }

    DerivedService derived;
    KnowledgeService knowledge;
    QList<std::shared_ptr<NoteEntry>> notes;
    QStringList opened;
};

TEST_F(BacklinksPanelTest, EachNoteOnceIncomingAndEachNoteAndBlockOnceOutgoing) {
    loadIndex({entry("a", "self", "b1", "first mention"), entry("a", "self", "b2", "second"), entry("a", "self", "b3"),
               entry("b", "self"), entry("self", "c", "x1"), entry("self", "c", "x1"), entry("self", "c"),
               entry("self", "zz")});
    auto p = panel();
    EXPECT_EQ(describe(p->incomingLinks()),
              (QStringList{"Note A|b1|listed|first mention", "Note B||listed|"}));
    EXPECT_EQ(describe(p->outgoingLinks()), (QStringList{"Note C|x1|listed|", "Note C||listed|", "zz||missing|"}));
    EXPECT_EQ(p->incomingCount(), 2);
    EXPECT_TRUE(p->outgoingWarning()) << "a target that is not listed";
    EXPECT_TRUE(p->hasLinks());

    // Outgoing rows never carry a context; a missing note opens nothing.
    p->selectDirection(true);
    const QVariantList rows = p->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows.at(0).toMap().value("hasContext").toBool());
    p->openRow(2);
    p->openRow(0);
    EXPECT_EQ(opened, QStringList{"c"});
}

TEST_F(BacklinksPanelTest, NoWarningWhenEveryTargetIsListedAndNothingWithoutLinks) {
    loadIndex({entry("self", "a")});
    EXPECT_FALSE(panel()->outgoingWarning());
    EXPECT_TRUE(panel()->hasLinks()) << "one link in either direction shows the panel";
    loadIndex({});
    EXPECT_FALSE(panel()->hasLinks());
}

// Until the link index is loaded, notes that name this one in a wiki link.
TEST_F(BacklinksPanelTest, WithoutTheLinkIndexWikiLinksByTitleGiveTheIncomingList) {
    KnowledgeVaultReader reader;
    reader.noteIdFromPath = [](const QString& path) { return NoteEntry::idFromFile(path); };
    reader.hasNotePassword = [](QString) -> QCoro::Task<bool> { co_return false; };
    reader.cachedNotePassword = [](const QString&) { return std::optional<QString>(); };
    reader.readPrimaryJson = [](QString, std::optional<QString>) -> QCoro::Task<std::optional<Json>> {
        co_return std::nullopt;
    };
    reader.readPlain = [](QString id, std::optional<QString>) -> QCoro::Task<QString> {
        co_return id == u"b" || id == u"zz" ? QStringLiteral("see [[note self]]") : QStringLiteral("nothing");
    };
    QList<KnowledgeNote> listed;
    for (const char* id : {"a", "b", "zz"}) listed.append({QStringLiteral("/v/notes/%1.md").arg(QLatin1String(id)), QString()});
    auto p = panel();
    ASSERT_FALSE(p->hasLinks());
    runSync(knowledge.rebuildIndex(reader, listed));  // announces a change: the panel reads again
    EXPECT_EQ(describe(p->incomingLinks()), (QStringList{"Note B||listed|", "zz||missing|"}));
    EXPECT_TRUE(p->outgoingLinks().isEmpty());
}

// A note saved a moment ago reaches the index after the panel was drawn;
// the panel lists it without waiting for the page to rebuild.
TEST_F(BacklinksPanelTest, AnIndexUpdateRedrawsThePanel) {
    const Json linking = parseJson(R"({"meta":{"title":"Note A","updated_at":5},"doc":{"root":[],"blocks":{}},
        "refs":{"declared":{"ref_a_0":{"target":{"note_id":"self","block_id":null},"mode":"reference"}}}})");
    runSync(derived.init([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                         []() -> QCoro::Task<QStringList> { co_return QStringList(); },
                         [linking](QString id) -> QCoro::Task<std::optional<Json>> {
                             if (id == u"a") co_return linking;
                             co_return std::nullopt;
                         },
                         [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
    auto p = panel();
    ASSERT_FALSE(p->hasLinks());
    runSync(derived.updateNote(QStringLiteral("a")));
    QCoreApplication::processEvents();
    EXPECT_EQ(describe(p->incomingLinks()), QStringList{"Note A||listed|"});
}

// The note opened while the vault's saved index was still loading (a busy
// start): the panel lists its links once the index is in place, and a vault
// opened after it leaves none of the previous one's.
TEST_F(BacklinksPanelTest, AnIndexLoadedAfterThePanelWasMadeRedrawsIt) {
    auto p = panel();
    ASSERT_FALSE(p->hasLinks());
    loadIndex({entry("a", "self"), entry("self", "b")});
    EXPECT_EQ(describe(p->incomingLinks()), QStringList{"Note A||listed|"});
    EXPECT_EQ(describe(p->outgoingLinks()), QStringList{"Note B||listed|"});
    loadIndex({});
    EXPECT_FALSE(p->hasLinks());
}

TEST_F(BacklinksPanelTest, ShortBlockIdsAndTheTitlePickedOutOfTheContext) {
    EXPECT_EQ(BacklinksPanelController::shortBlockId("abcdefgh"), "abcdefgh");
    EXPECT_EQ(BacklinksPanelController::shortBlockId("abcdefghi"), QStringLiteral("abcdefgh…"));
    struct Case {
        const char* context;
        const char* title;
        BacklinkContextSnippet expected;
    };
    const Case cases[] = {
        {"As GARDEN plans say", "garden", {"As ", "GARDEN", " plans say"}},
        {"garden and garden", "Garden", {"", "garden", " and garden"}},
        {"nothing here", "garden", {"nothing here", "", ""}},
        {"garden", "", {"garden", "", ""}},
        // Lower-casing "İ" gives two characters; the match still lands on "Garden".
        {"İzmir Garden notes", "garden", {"İzmir ", "Garden", " notes"}},
        {"ÄÖ", "äöü", {"ÄÖ", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BacklinksPanelController::contextSnippet(QString::fromUtf8(c.context), QString::fromUtf8(c.title)),
                  c.expected)
            << c.context;
    }
}

TEST_F(BacklinksPanelTest, DirectionButtonsUnfoldAndTheHeaderFolds) {
    loadIndex({entry("a", "self"), entry("self", "b")});
    auto p = panel();
    EXPECT_TRUE(p->expanded());
    EXPECT_FALSE(p->outgoing());
    p->toggleExpanded();
    EXPECT_FALSE(p->expanded());
    p->selectDirection(true);
    EXPECT_TRUE(p->expanded());
    EXPECT_TRUE(p->outgoing());
    p->selectDirection(true);
    EXPECT_TRUE(p->expanded()) << "a second tap keeps it open";
    EXPECT_EQ(p->caption(), QStringLiteral("Notes referenced by this page"));
    // New inputs keep the fold and direction.
    BacklinksPanelInputs again;
    again.note = notes.first();
    p->setInputs(again);
    EXPECT_TRUE(p->outgoing());
}

TEST_F(BacklinksPanelTest, TheViewDrawsTheChosenRowsAndNothingWithoutLinks) {
    loadIndex({entry("a", "self", "blockid-long", "about Note SELF here"), entry("self", "zz")});
    auto p = panel();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/backlinks_panel/BacklinksPanel.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"controller", QVariant::fromValue(p.get())}}));
    ASSERT_TRUE(made) << qPrintable(component.errorString());
    auto* view = qobject_cast<QQuickItem*>(made.get());
    QQuickWindow window;
    window.resize(600, 300);
    view->setParentItem(window.contentItem());
    view->setWidth(600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GT(view->implicitHeight(), 40);
    QQuickItem* row = quick_items::find(view, QStringLiteral("backlinkRow0"));
    ASSERT_TRUE(row);
    QQuickItem* context = quick_items::find(row, QStringLiteral("backlinkContext"));
    ASSERT_TRUE(context && context->isVisible());
    EXPECT_TRUE(context->property("text").toString().contains(QStringLiteral("<b>"))) << "the title picked out";

    // The Outgoing button shows the missing note's row.
    QQuickItem* outgoing = quick_items::find(view, QStringLiteral("outgoingButton"));
    ASSERT_TRUE(outgoing);
    QTest::mouseClick(&window, Qt::LeftButton, {}, outgoing->mapToScene(QPointF(outgoing->width() / 2, outgoing->height() / 2)).toPoint());
    EXPECT_TRUE(p->outgoing());
    QCoreApplication::processEvents();
    QQuickItem* title = quick_items::find(view, QStringLiteral("backlinkTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("zz"));
    EXPECT_TRUE(title->property("font").value<QFont>().strikeOut()) << "a note that is not listed";

    loadIndex({});
    p->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->implicitHeight(), 0.0);
    EXPECT_FALSE(view->isVisible());
}

}  // namespace backlinks_panel_test
