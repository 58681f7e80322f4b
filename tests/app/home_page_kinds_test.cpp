// Kinds and paper colours on the home page: the header's kind change and its
// style offer, the vault's hints file, and the papers of tabs and library.
#include "app/home_page/home_page_kinds.h"
#include "foundation/io/atomic_file.h"
#include "support/tabs_fixture.h"

#include <gtest/gtest.h>

namespace home_page_kinds_test {

using tabs_fixture::TabsTest;

QByteArray hintsFile(const QString& vault) {
    AtomicWriter::waitForQueuedWrites();
    QFile f(QDir(vault).filePath(QStringLiteral("style_hints.json")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class KindsTest : public TabsTest {
protected:
    void SetUp() override {
        TabsTest::SetUp();
        kinds = page->part<HomePageKinds>();
        ASSERT_NE(kinds, nullptr);
    }
    HomePageKinds* kinds = nullptr;
};

TEST_F(KindsTest, AKindSetInTheHeaderOffersItsStyleAndApplyingItKeepsTheHint) {
    const auto open = openTabs(1);
    const auto n = open.first();
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);

    answer = QStringLiteral("keep");
    pane->handleKindChanged(NoteKind::task, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(n->meta().kind, NoteKind::task);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("Apply Kind Style|Switch page style to recommended style for \"Task\"?"));
    EXPECT_FALSE(n->meta().styleOverride.has_value());
    EXPECT_TRUE(hintsFile(vault.root).isEmpty());

    answer = QStringLiteral("apply");
    pane->handleKindChanged(NoteKind::meeting, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 2);
    ASSERT_TRUE(n->meta().styleOverride.has_value());
    EXPECT_EQ(n->meta().styleOverride->paperColorHex, QStringLiteral("#F4F7F9"));
    // The pane and the tab take the new paper at once.
    EXPECT_EQ(pane->paperColor().toUpper(), QStringLiteral("#F4F7F9"));
    EXPECT_EQ(tabs->tabInfos().first().toMap().value(QStringLiteral("paper")).value<QColor>(), QColor(QStringLiteral("#F4F7F9")));
    EXPECT_EQ(hintsFile(vault.root), QByteArray(R"({")") + n->id().toUtf8() + QByteArray(R"(":"#F4F7F9"})"));
    EXPECT_EQ(kinds->resolveNotePaperHex(*n), QStringLiteral("#F4F7F9"));

    // The toolbox's kind menu changes the kind without the offer.
    pane->handleKindChanged(NoteKind::project);
    EXPECT_EQ(n->meta().kind, NoteKind::project);
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(KindsTest, EachVaultStartsFromItsOwnHints) {
    const auto n = note(QStringLiteral("A"));
    kinds->saveStyleHint(n->id(), QStringLiteral("#123456"));
    EXPECT_EQ(kinds->resolveNotePaperHex(*n), QStringLiteral("#123456"));
    // The tabs' paper follows the style alone, never a hint.
    EXPECT_NE(kinds->resolvedPaperColorForNote(*n), QColor(QStringLiteral("#123456")));

    QTemporaryDir other;
    page->setVaultFolder(other.path());
    EXPECT_TRUE(kinds->styleHints().isEmpty());
    kinds->saveStyleHint(QStringLiteral("b"), QStringLiteral("#654321"));
    EXPECT_EQ(hintsFile(other.path()), QByteArray(R"({"b":"#654321"})"));

    page->setVaultFolder(vault.root);
    EXPECT_EQ(kinds->styleHints().hintFor(n->id()), QStringLiteral("#123456"));
    kinds->saveStyleHint(n->id(), std::nullopt);
    EXPECT_EQ(hintsFile(vault.root), QByteArray("{}"));
}

TEST_F(KindsTest, TheNarrowPaperIsTheActiveTabsOrTheSurface) {
    const QColor surface(QStringLiteral("#202020"));
    EXPECT_EQ(kinds->mobilePaperColor(surface), surface);
    EXPECT_FALSE(kinds->mobilePaperIsLight(surface));
    const auto open = openTabs(1);
    NoteStyleOverride style;
    style.paperColorHex = QStringLiteral("#FFFFFF");
    open.first()->meta().styleOverride = style;
    EXPECT_TRUE(kinds->mobilePaperIsLight(surface));
    style.paperColorHex = QStringLiteral("#303030");
    open.first()->meta().styleOverride = style;
    EXPECT_FALSE(kinds->mobilePaperIsLight(surface));
}

}  // namespace home_page_kinds_test
