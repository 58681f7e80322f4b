// The table in the editor: builder and view model, sizes, the cursor model and
// its keys, and the grid item driven by pointer, wheel and key events in an
// offscreen window on a driven clock.
#include "support/node_oracle.h"
#include "widgets/table/table_view_fixture.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_cell_editor.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace table_component_test {

using table_test::tableOf;
using table_view_fixture::EditorLikeHost;
using table_view_fixture::grid;
using table_view_fixture::TableView;
using State = QVTableComponentState;

// ---- Metrics, labels and steps -----------------------------------------------------

TEST(TableMetricsTest, HeaderSizesFollowTheFontAndTheRowCount) {
    EXPECT_DOUBLE_EQ(State::rowHeaderWidthFor(16, 9), 24) << "20.68 is clamped up";
    EXPECT_NEAR(State::rowHeaderWidthFor(16, 100), 38.04, 1e-9);
    EXPECT_DOUBLE_EQ(State::colHeaderHeightFor(16), 22);
    EXPECT_DOUBLE_EQ(State::colHeaderHeightFor(8), 18);
    EXPECT_DOUBLE_EQ(State::headerFontSizeFor(8), 10);
    const QList<std::pair<int, QString>> labels{{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [col, label] : labels) EXPECT_EQ(State::columnLabelLocal(col), label) << col;
}

TEST(TableMetricsTest, EdgeStepIsQuadraticInTheZone) {
    struct Case {
        double p, extent, step;
    };
    for (const Case& c : {Case{0, 400, -18}, Case{-30, 400, -18}, Case{18, 400, -4.5}, Case{36, 400, 0},
                          Case{200, 400, 0}, Case{400, 400, 18}, Case{382, 400, 4.5}, Case{364, 400, 0}}) {
        EXPECT_NEAR(QVTableSelection::edgeStep(c.p, c.extent), c.step, 1e-9) << c.p;
    }
}

TEST(TableMetricsTest, VisibleRangeReachesTheActiveRowAndWholeRegions) {
    QList<double> tops;
    for (int i = 0; i <= 100; ++i) tops << 44.0 * i;
    // Viewport over rows 0..9: five rows of margin below.
    auto [first, last] = State::visibleRowRangeFor(tops, 100, 0, 440, 0, {});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 15);
    // The active row far below stretches the range to it.
    std::tie(first, last) = State::visibleRowRangeFor(tops, 100, 0, 440, 90, {});
    EXPECT_EQ(last, 90);
    // A region from 10 to 40 that touches the range pulls in all its rows; one far away does not.
    std::tie(first, last) = State::visibleRowRangeFor(tops, 100, 44 * 20, 44 * 25, 0,
                                                      {table::MergedRegion{10, 0, 40, 1}, table::MergedRegion{80, 0, 85, 0}});
    EXPECT_EQ(first, 0) << "the active row 0";
    EXPECT_EQ(last, 40);
}

TEST(TableMetricsTest, ShortcutMapTakesExactCombinationsOnly) {
    using K = QVTableIntent::Kind;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<QVTableIntent> intent;
    };
    const QList<Case> cases{
        {Qt::Key_Left, Qt::NoModifier, QVTableIntent{K::MoveCell, 0, -1, false, false}},
        {Qt::Key_Down, Qt::ShiftModifier, QVTableIntent{K::MoveCell, 1, 0, true, false}},
        {Qt::Key_Tab, Qt::NoModifier, QVTableIntent{K::MoveCell, 0, 1, false, true}},
        {Qt::Key_Backtab, Qt::ShiftModifier, QVTableIntent{K::MoveCell, 0, -1, false, true}},
        {Qt::Key_Right, Qt::ControlModifier, std::nullopt},
        {Qt::Key_F2, Qt::NoModifier, QVTableIntent{K::EditActiveCell}},
        {Qt::Key_D, Qt::ControlModifier, QVTableIntent{K::DuplicateRow}},
        {Qt::Key_D, Qt::MetaModifier, QVTableIntent{K::DuplicateRow}},
        {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
        {Qt::Key_C, Qt::ControlModifier, QVTableIntent{K::Copy}},
        {Qt::Key_Escape, Qt::NoModifier, QVTableIntent{K::ClearSelection}},
        {Qt::Key_Delete, Qt::KeypadModifier, QVTableIntent{K::ClearCells}},
        {Qt::Key_Z, Qt::ControlModifier, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(State::shortcutIntentFor(c.key, c.mods), c.intent) << c.key;
}

TEST(TableCellLookTest, TickBoxesMarkupAndTooltips) {
    struct Tick {
        QString text;
        std::optional<std::pair<bool, QString>> expected;
    };
    for (const Tick& t : {Tick{"[x]", std::pair{true, QString()}}, Tick{"[X] done", std::pair{true, QString("done")}},
                          Tick{"[x]done", std::nullopt}, Tick{"[ ] ", std::pair{false, QString()}},
                          Tick{"[ ]", std::pair{false, QString()}}, Tick{"x", std::nullopt}}) {
        EXPECT_EQ(State::tickBox(t.text), t.expected) << t.text.toStdString();
    }
    using R = QVCellTextRun;
    using RK = QVCellTextRun::Kind;
    EXPECT_EQ(State::richCellTextRuns("a **b** __c__ *d* `e` $x^2$ https://x.org/p q"),
              (std::vector<R>{{RK::Plain, "a "}, {RK::Bold, "b"}, {RK::Plain, " "}, {RK::Bold, "c"},
                              {RK::Plain, " *d* "}, {RK::Code, "e"}, {RK::Plain, " "}, {RK::Math, "x^2"},
                              {RK::Plain, " "}, {RK::Link, "https://x.org/p"}, {RK::Plain, " q"}}));
    EXPECT_EQ(State::richCellTextRuns(""), (std::vector<R>{{RK::Plain, ""}}));
    EXPECT_TRUE(State::hasMarkup("a_b"));
    EXPECT_FALSE(State::hasMarkup("plain text"));
    EXPECT_FALSE(State::wantsTooltip(QString(100, 'a'), false));
    EXPECT_TRUE(State::wantsTooltip(QString(101, 'a'), false));
    EXPECT_TRUE(State::wantsTooltip("=1+1", true));
    EXPECT_TRUE(State::wantsTooltip("a\nb", false));
}

// The link part stops at white space as ECMAScript means it (Unicode spaces too).
TEST(TableCellLookTest, MarkupPatternMatchesAsAnEcmaScriptEngine) {
    const QStringList samples{
        QStringLiteral("see https://a.org/x\u00a0y and http://b.org/(z)"), QStringLiteral("https://c.org\u2028next"),
        QStringLiteral("https://d.org\ufeffe `code` **b** $t$"), QStringLiteral("https://e.org\u3000f<g>[h]"),
        QStringLiteral("__u__ https://f.org\u200bg")};
    Json request = Json::array();
    for (const QString& s : samples) request.push_back(s.toStdString());
    const QString script = QStringLiteral(
        "let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{const re=/(`[^`]+`)|(\\*\\*[^*]+\\*\\*)|(__[^_]+__)|"
        "(\\$[^\\$]+\\$)|(https?:\\/\\/[^\\s<>\\[\\]()]+)/g;"
        "console.log(JSON.stringify(JSON.parse(s).map(t=>[...t.matchAll(re)].map(m=>m[0]))));});");
    const Json answer = askNode({QStringLiteral("-e"), script}, request);
    ASSERT_TRUE(answer.is_array());
    for (int i = 0; i < samples.size(); ++i) {
        QStringList ours;
        for (const auto& run : State::richCellTextRuns(samples[i])) {
            switch (run.kind) {
            case QVCellTextRun::Kind::Code: ours << "`" + run.text + "`"; break;
            case QVCellTextRun::Kind::Bold: ours << "**" + run.text + "**"; break;
            case QVCellTextRun::Kind::Math: ours << "$" + run.text + "$"; break;
            case QVCellTextRun::Kind::Link: ours << run.text; break;
            default: break;
            }
        }
        QStringList theirs;
        for (const Json& m : answer[size_t(i)]) theirs << QString::fromStdString(m.get<std::string>());
        // Bold written with underscores comes back as "**": compare the inner texts.
        for (QString& t : theirs) {
            if (t.startsWith("__")) t = "**" + t.mid(2, t.size() - 4) + "**";
        }
        EXPECT_EQ(ours, theirs) << samples[i].toStdString();
    }
}

// ---- Builder and view model ------------------------------------------------------

TEST(TableBuilderTest, CreationTimesAreUniqueIncreasingAndFromTheBase) {
    const qint64 base = QDateTime(QDate(2200, 1, 1), QTime(0, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(QVTableComponentBuilder::createdAtBaseMicros(), base);
    const qint64 a = QVTableComponentBuilder::allocUniqueCreatedAt();
    const qint64 b = QVTableComponentBuilder::allocUniqueCreatedAt();
    EXPECT_GE(a, base);
    EXPECT_GT(b, a);

    EditorLikeHost host(tableOf({{"a", "b"}}, "tb"));
    auto blockHost = std::make_shared<blocks::BlockBuilderHost>();
    blockHost->tableHost = &host;
    blockHost->fontFamily = "Serif";
    blockHost->baseFontSize = 18;
    QVTableComponentBuilder builder(blockHost);
    const auto& doc = host.document();
    EXPECT_FALSE(builder.createViewModel(doc, 0, doc.nodeAt(0))) << "a paragraph is not ours";
    auto first = builder.createViewModel(doc, 1, doc.nodeAt(1));
    ASSERT_TRUE(first);
    auto* tvm = dynamic_cast<QVTableComponentViewModel*>(first.get());
    ASSERT_TRUE(tvm);
    EXPECT_EQ(tvm->fontFamily, "Serif");
    EXPECT_EQ(tvm->fontSize, 18);
    EXPECT_EQ(tvm->textColor, QColor(Qt::black));

    host.applyTableMutation(table::tabletag::kCell, {docedit::request<table::QVUpdateTableCellTextRequest>("tb", 0, 0, "x")});
    auto afterCell = builder.createViewModel(doc, 1, doc.nodeAt(1));
    EXPECT_TRUE(first->equals(*afterCell)) << "a cell edit keeps the view model";
    host.insertRow(1, "tb");
    auto afterRow = builder.createViewModel(doc, 1, doc.nodeAt(1));
    EXPECT_FALSE(first->equals(*afterRow)) << "a structural edit makes a new one";
    EXPECT_GT(dynamic_cast<QVTableComponentViewModel*>(afterRow.get())->createdAtMicros, tvm->createdAtMicros);
    QVTableComponentBuilder::clearCreatedAtCacheForHost(&host);
}

// ---- Sizes -----------------------------------------------------------------------

TEST_F(TableView, StoredSizesAreReadWithTheirBoundsAndDefaults) {
    Json meta = Json::object();
    meta["columnWidths"] = Json::array({0, -5, "x", 3000, 30});
    meta["rowHeights"] = Json::array({0, 20});
    open(tableOf(grid(3, 5), "t1", meta));
    auto& s = state();
    const QList<double> widths{140, 140, 140, 2000, 60};
    for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(s.getColumnWidth(c), widths[c]) << c;
    EXPECT_DOUBLE_EQ(s.getRowHeight(0), 36);
    EXPECT_DOUBLE_EQ(s.getRowHeight(1), 28);
    EXPECT_DOUBLE_EQ(s.getRowHeight(2), 36) << "missing entry";
    Json big = Json::object();
    big["rowHeights"] = Json::array({900});
    open(tableOf(grid(1, 1), "t2", big));
    EXPECT_DOUBLE_EQ(state().getRowHeight(0), 500);
}

TEST_F(TableView, AutomaticRowHeightsAndFits) {
    QList<table::CellImageRow> images{{std::nullopt, std::nullopt}, {QString("att://i"), std::nullopt},
                                      {std::nullopt, std::nullopt}};
    const QString longText = QString("word ").repeated(200);
    open(tableOf({{"", ""}, {"", ""}, {longText, "short"}}, "t1", Json::object(), images));
    auto& s = state();
    const auto heights = s.automaticRowHeights();
    EXPECT_DOUBLE_EQ(heights[0], 44);
    EXPECT_DOUBLE_EQ(heights[1], 124);
    EXPECT_DOUBLE_EQ(heights[2], 150);
    QFont font = s.cellFont(1);
    EXPECT_DOUBLE_EQ(s.calculateAutoFitWidth(1, font), std::max(60.0, QFontMetricsF(font).horizontalAdvance("short") + 24));
    EXPECT_DOUBLE_EQ(s.calculateAutoFitWidth(0, font), 600) << "a long line stops at 600";
}

TEST_F(TableView, RowHeightsFollowEveryCellEditBackAndForth) {
    const QString wraps = QString("word ").repeated(4);
    open(tableOf({{"", ""}, {"a", "b"}, {"c", "d"}}, "t1"));
    auto edit = [&](int row, int col, const QString& text) {
        host->applyTableMutation(table::tabletag::kCell,
                                 {docedit::request<table::QVUpdateTableCellTextRequest>("t1", row, col, text)});
        settle();
        return state().automaticRowHeights();
    };
    const double oneLine = state().automaticRowHeights()[1];
    const QList<double> grown = edit(1, 1, wraps);
    EXPECT_GT(grown[1], oneLine) << "a wrapped text makes its row taller";
    EXPECT_DOUBLE_EQ(grown[2], oneLine);
    EXPECT_DOUBLE_EQ(edit(1, 1, "b")[1], oneLine) << "and the row shrinks back with the text";
    EXPECT_DOUBLE_EQ(edit(2, 0, wraps)[2], grown[1]) << "the same text at the same width, another row";
    const double longer = edit(2, 0, wraps + "word word")[2];
    EXPECT_GT(longer, grown[1]) << "a longer text is measured anew";
    EXPECT_LT(longer, 150) << "below the cap, or the check above says nothing";
}

TEST_F(TableView, WindowWidthSharedByColumnsAndPlacementByAlignment) {
    open(tableOf(grid(2, 3)));
    auto& s = state();
    const auto& l = s.lastLayout();
    EXPECT_DOUBLE_EQ(l.frameWidth, l.width) << "left-aligned without widths fills the width";
    for (double w : l.columnWidths) EXPECT_NEAR(w, l.gridViewportWidth / 3, 1e-9);
    EXPECT_FALSE(l.overflow);

    s.sizing().setFrameAlign(QVTableFrameAlign::center);
    settle();
    const auto& c = state().lastLayout();
    ASSERT_EQ(host->tags.size(), 0) << "widths stored as metadata, not a table mutation";
    double total = 0;
    for (double w : c.columnWidths) total += w;
    // The cells, not the row numbers, are centred.
    EXPECT_NEAR(c.gridOrigin.x() + total / 2, c.width / 2, 1.0);
    EXPECT_EQ(node()->tableMetadata()["columnWidths"].size(), 3u) << "fitting stores the widths";
}

TEST_F(TableView, FrameDragScalesColumnsAndStoresTwice) {
    Json meta = Json::object();
    meta["frameWidth"] = 800;
    meta["columnWidths"] = Json::array({200, 300});
    open(tableOf(grid(2, 2), "t1", meta), QSize(1200, 600));
    auto& s = state();
    ASSERT_EQ(s.sizing().frameWidth(), 800);
    const int dirtyBefore = host->dirtyMarks;
    ASSERT_TRUE(s.sizing().tableResizePointerDown(Qt::LeftButton, QPointF(500, 100)));
    s.sizing().tableResizePointerMove(QPointF(300, 100));
    EXPECT_DOUBLE_EQ(*s.sizing().frameWidth(), 600);
    EXPECT_DOUBLE_EQ((*s.sizing().columnWidthsOverride())[0], 0.75 * 200);
    EXPECT_DOUBLE_EQ((*s.sizing().columnWidthsOverride())[1], 0.75 * 300);
    s.sizing().tableResizePointerMove(QPointF(-2000, 100));
    EXPECT_DOUBLE_EQ(*s.sizing().frameWidth(), 360) << "never narrower than 360";
    s.sizing().tableResizePointerMove(QPointF(5000, 100));
    EXPECT_DOUBLE_EQ(*s.sizing().frameWidth(), s.availableWidth_) << "never wider than W";
    s.sizing().tableResizePointerMove(QPointF(300, 100));
    s.sizing().tableResizePointerUp();
    EXPECT_EQ(host->dirtyMarks - dirtyBefore, 2) << "column widths, then the frame width";
    EXPECT_EQ(node()->tableMetadata()["frameWidth"], 600);
    EXPECT_EQ(node()->tableMetadata()["columnWidths"], Json::array({150, 225}));
    // A button other than the primary alone starts nothing.
    EXPECT_FALSE(state().sizing().tableResizePointerDown(Qt::RightButton, QPointF()));
}

// ---- The view ------------------------------------------------------------------

TEST_F(TableView, HeadersShowWhileInUseAndGo100MsLater) {
    open(tableOf(grid(3, 3)));
    EXPECT_FALSE(state().lastLayout().headersShown);
    selectTable();
    EXPECT_TRUE(state().lastLayout().headersShown);
    EXPECT_TRUE(state().chromeVisible_);
    const double heightWith = state().lastLayout().height;
    caretIntoParagraph();
    EXPECT_TRUE(state().lastLayout().headersShown) << "still shown";
    timers->advance(std::chrono::milliseconds(99));
    settle();
    EXPECT_TRUE(state().lastLayout().headersShown);
    timers->advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_FALSE(state().lastLayout().headersShown);
    EXPECT_DOUBLE_EQ(state().lastLayout().height, heightWith) << "their room stays";
    EXPECT_FALSE(item()->hasActiveFocus()) << "the table gives up the focus";
}

TEST_F(TableView, LongTablesBuildOnlyVisibleRowsAtFullHeight) {
    open(tableOf(grid(30, 2)), QSize(900, 300));
    QImage img(900, 3000, QImage::Format_ARGB32);
    QPainter p(&img);
    item()->paint(&p);
    EXPECT_EQ(item()->paintedRowCount(), 30);
    const double h30 = state().lastLayout().height;
    const double rowH = state().lastLayout().rowHeights.first();

    open(tableOf(grid(31, 2)), QSize(900, 300));
    item()->paint(&p);
    EXPECT_LT(item()->paintedRowCount(), 31);
    EXPECT_DOUBLE_EQ(state().lastLayout().height, h30 + rowH);
    EXPECT_TRUE(state().virtualScrollAttached_);
    const int lastBefore = state().lastLayout().lastRow;
    view->setContentY(600);
    settle();
    EXPECT_EQ(state().lastLayout().firstRow, 0) << "the active row stays built";
    EXPECT_GT(state().lastLayout().lastRow, lastBefore + 10) << "scrolling builds the rows that come into view";
    EXPECT_DOUBLE_EQ(state().lastLayout().height, h30 + rowH);
}

TEST_F(TableView, WideTablesPaintEveryColumnInViewWhereverTheyAreScrolled) {
    QList<QStringList> cells = grid(3, 12);
    for (auto& row : cells)
        for (auto& text : row) text = QStringLiteral("MMMM");
    open(tableOf(cells));
    ASSERT_TRUE(state().lastLayout().overflow);
    // Dark pixels in the part of a body cell the viewport shows.
    auto inkIn = [&](int col) {
        QImage img(900, 600, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        item()->paint(&p);
        p.end();
        const auto& l = state().lastLayout();
        const QRectF viewport(l.gridOrigin.x(), l.gridOrigin.y(), l.gridViewportWidth, l.rowTops.last());
        const QRect shown = item()->cellRect(1, col).intersected(viewport).toAlignedRect().intersected(img.rect());
        int n = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    // Scrolled to the start, a few pixels into a column, and to the end: the
    // columns cut by either edge draw as well as those wholly inside.
    for (const double offset : {0.0, 2 * 140.0 + 3, 1e6}) {
        state().setHOffset(offset);
        settle();
        const auto& l = state().lastLayout();
        const double left = l.gridOrigin.x();
        const double right = left + l.gridViewportWidth;
        int inView = 0;
        for (int c = 0; c < 12; ++c) {
            const QRectF r = item()->cellRect(1, c);
            if (r.left() + 20 > right || r.right() < left + 20) continue;
            ++inView;
            EXPECT_GT(inkIn(c), 10) << "column " << c << " at offset " << offset;
        }
        EXPECT_GE(inView, 5) << offset;
    }
}

TEST_F(TableView, DragSelectsAfterFourPixelsAndScrollsAtTheEdge) {
    open(tableOf(grid(40, 3)), QSize(900, 400));
    const QPoint start = cellCenter(1, 0);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window.get(), start + QPoint(3, 3));
    EXPECT_FALSE(state().selection().dragSelecting_);
    EXPECT_FALSE(state().selection().hasRect());
    QTest::mouseMove(window.get(), start + QPoint(0, 4));
    EXPECT_TRUE(state().selection().dragSelecting_);
    EXPECT_EQ(state().selection().rangeAnchorRow_, 1);
    QTest::mouseMove(window.get(), cellCenter(2, 1));
    EXPECT_EQ(state().selection().activeRow_, 2);
    EXPECT_EQ(state().selection().activeCol_, 1);
    // At the bottom edge of the editor every 16 ms tick scrolls 18 px.
    QTest::mouseMove(window.get(), QPoint(start.x(), 399));
    const double before = view->contentY();
    timers->advance(std::chrono::milliseconds(16));
    EXPECT_NEAR(view->contentY() - before, 18 * std::pow((36.0 - 1) / 36.0, 2), 0.01);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(start.x(), 399));
    EXPECT_FALSE(state().selection().autoScrollRunning());
    const double after = view->contentY();
    timers->advance(std::chrono::milliseconds(64));
    EXPECT_DOUBLE_EQ(view->contentY(), after) << "the timer stopped with the release";
}

TEST_F(TableView, ClicksEditPickAndOpenTheRightMenu) {
    open(tableOf({{"h1", "h2"}, {"a", "b"}, {"c", "d"}}));
    QSignalSpy menus(item()->state(), &State::menuRequested);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ControlModifier, cellCenter(1, 1));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ControlModifier, cellCenter(2, 0));
    settle();
    EXPECT_EQ(state().selection().multiSelectedCells_, (QSet<QVTableCell>{{1, 1}, {2, 0}}));
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ControlModifier, cellCenter(1, 1));
    EXPECT_EQ(state().selection().multiSelectedCells_, (QSet<QVTableCell>{{2, 0}})) << "a second pick takes it out";

    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(2, 1));
    settle();
    EXPECT_TRUE(state().selection().multiSelectedCells_.isEmpty());
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "one click opens the cell";
    EXPECT_EQ(state().cellEditor().editingRow(), 2);

    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, cellCenter(1, 0));
    settle();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0][0].value<State::MenuKind>(), State::MenuKind::Cell);
    EXPECT_EQ(state().selection().activeRow_, 1);

    // The frame's inset, left of the row numbers.
    const auto& l = state().lastLayout();
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier,
                      scenePoint(QPointF(l.frameLeft + 2, l.gridOrigin.y() + 10)));
    settle();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[1][0].value<State::MenuKind>(), State::MenuKind::Table);
}

TEST_F(TableView, HorizontalWheelScrollsColumnsPlainWheelThePage) {
    QList<QStringList> rows = grid(30, 12);
    open(tableOf(rows), QSize(700, 400));
    ASSERT_TRUE(state().lastLayout().overflow);
    const QPoint at = cellCenter(3, 1);
    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(at, item()->mapToGlobal(QPointF(at)), QPoint(), delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &e);
        settle();
    };
    wheel(QPoint(-120, 0));
    EXPECT_GT(state().hOffset(), 0);
    EXPECT_DOUBLE_EQ(view->contentY(), 0);
    const double h = state().hOffset();
    wheel(QPoint(0, -120));
    EXPECT_DOUBLE_EQ(state().hOffset(), h);
    EXPECT_GT(view->contentY(), 0) << "a plain turn scrolls the page";
}

TEST_F(TableView, DividerDragsStoreOnceAtTheEnd) {
    open(tableOf(grid(3, 3)));
    selectTable();
    const int dirty = host->dirtyMarks;
    const QRectF h = item()->columnHeaderRect(0);
    const QPoint grip = scenePoint(QPointF(h.right() - 3, h.center().y()));
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(window.get(), grip + QPoint(40, 0));
    QTest::mouseMove(window.get(), grip + QPoint(2000, 0));
    EXPECT_DOUBLE_EQ((*state().sizing().columnWidthsOverride())[0], 800) << "clamped while dragging";
    EXPECT_EQ(host->dirtyMarks, dirty);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(2000, 0));
    settle();
    EXPECT_EQ(host->dirtyMarks, dirty + 1);
    EXPECT_EQ(node()->tableMetadata()["columnWidths"][0], 800);

    const QRectF r = item()->rowHeaderRect(1);
    const QPoint rowGrip = scenePoint(QPointF(r.center().x(), r.bottom() - 3));
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, rowGrip);
    QTest::mouseMove(window.get(), rowGrip + QPoint(0, -100));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, rowGrip + QPoint(0, -100));
    settle();
    EXPECT_EQ(host->dirtyMarks, dirty + 2);
    EXPECT_EQ(node()->tableMetadata()["rowHeights"], Json::array({36, 28, 36})) << "every row started at 36";
}

TEST_F(TableView, KeysMoveSelectEditAndChangeRows) {
    open(tableOf({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}));
    selectTable();
    ASSERT_TRUE(item()->hasActiveFocus());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(0, 2)) << "Shift+Tab at (0, 0)";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Left);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(state().selection().selectionBounds(), (QList<int>{2, 2, 1, 2}));
    EXPECT_EQ(state().selection().rangeAnchorCol_, 1);
    key(Qt::Key_Escape);
    EXPECT_FALSE(state().selection().hasRect());
    key(Qt::Key_Escape);  // nothing to drop: still consumed, nothing breaks

    // Tab at the last cell appends a row and the new state takes its first cell.
    key(Qt::Key_Tab);
    EXPECT_EQ(node()->rowCount(), 4);
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(3, 0));

    // Typing opens the active cell with the text in place of its content.
    key(Qt::Key_Up);
    QTest::keyClick(window.get(), 'x');
    settle();
    EXPECT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().cellEditor().inlineEditText(), "x");
    key(Qt::Key_Return);
    EXPECT_EQ(table::cellPlainText(node()->cellAt(2, 0)), "x");
}

TEST_F(TableView, TabAfterTheLastCellKeepsThePageWhereItWas) {
    open(tableOf(grid(40, 2)), QSize(900, 300));
    selectTable();
    state().moveActiveCell(39, 1, false, false);
    view->setContentY(500);
    settle();
    const double y = view->contentY();
    ASSERT_GT(y, 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(node()->rowCount(), 41);
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(40, 0));
    EXPECT_NEAR(view->contentY(), y, 1.0);
    EXPECT_TRUE(item()->hasActiveFocus()) << "the fresh table takes the keys";
}

TEST_F(TableView, HoverChangesAtMostOncePerFrame) {
    open(tableOf(grid(4, 2)));
    QSignalSpy changes(item()->state(), &State::changed);
    const double rowH = state().lastLayout().rowHeights.first();
    for (double y : {rowH * 0.5, rowH * 2.5, rowH * 1.5}) state().gridHover(QPointF(10, y));
    EXPECT_EQ(changes.size(), 0);
    item()->runPostFrame();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(state().selection().hoverRow_, 1) << "the last hovered row wins";
    state().gridHover(QPointF(10, rowH * 1.2));
    item()->runPostFrame();
    EXPECT_EQ(changes.size(), 1) << "same cell: no rebuild";
    state().gridHover(std::nullopt);
    item()->runPostFrame();
    EXPECT_FALSE(state().selection().hoverRow_.has_value());
}

// The pointer resting 500 ms on a formula or a long text shows its tooltip
// on screen; moving to another cell takes it away.
TEST_F(TableView, TooltipsShowFormulasAndLongTextsAfterTheWait) {
    const QString longText = QString(101, QLatin1Char('w'));
    open(tableOf({{"h", "n"}, {"=1+2", "short"}, {longText, QString(100, QLatin1Char('v'))}}));
    QTest::mouseMove(window.get(), cellCenter(1, 0));
    timers->advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(item()->shownTooltip());
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(item()->shownTooltip(), std::optional<QString>("=1+2")) << "the formula, not its result";

    struct Case {
        int row, col;
        std::optional<QString> tip;
    };
    for (const Case& c : {Case{1, 1, std::nullopt}, Case{2, 1, std::nullopt}, Case{2, 0, longText}}) {
        QTest::mouseMove(window.get(), cellCenter(c.row, c.col));
        EXPECT_FALSE(item()->shownTooltip()) << "gone at once on another cell";
        timers->advance(std::chrono::milliseconds(500));
        EXPECT_EQ(item()->shownTooltip(), c.tip) << c.row << "," << c.col;
    }
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(2, 0));
    EXPECT_FALSE(item()->shownTooltip()) << "a press takes it away";
}

// A finger held 500 ms on a cell opens its menu; one that moves or lifts sooner does not.
TEST_F(TableView, TouchLongPressOnACellOpensItsMenu) {
    open(tableOf({{"h1", "h2"}, {"a", "b"}, {"c", "d"}}));
    QSignalSpy menus(item()->state(), &State::menuRequested);
    // Qt Test hands the device to its caller.
    const std::unique_ptr<QPointingDevice> finger{QTest::createTouchDevice()};
    QTest::touchEvent(window.get(), finger.get()).press(0, cellCenter(2, 1));
    timers->advance(std::chrono::milliseconds(499));
    QTest::touchEvent(window.get(), finger.get()).release(0, cellCenter(2, 1));
    settle();
    EXPECT_EQ(menus.size(), 0);
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "a short tap opens the cell";
    state().cellEditor().cancelInlineCellEdit();
    settle();

    QTest::touchEvent(window.get(), finger.get()).press(0, cellCenter(1, 0));
    QTest::touchEvent(window.get(), finger.get()).move(0, cellCenter(1, 0) + QPoint(0, 20));
    // The scene delivers touch moves with its next frame.
    window->update();
    QTest::qWait(50);
    timers->advance(std::chrono::milliseconds(600));
    QTest::touchEvent(window.get(), finger.get()).release(0, cellCenter(1, 0) + QPoint(0, 20));
    settle();
    EXPECT_EQ(menus.size(), 0) << "moved beyond the slop";

    QTest::touchEvent(window.get(), finger.get()).press(0, cellCenter(2, 0));
    timers->advance(std::chrono::milliseconds(500));
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0][0].value<State::MenuKind>(), State::MenuKind::Cell);
    EXPECT_EQ((std::pair{state().selection().activeRow_, state().selection().activeCol_}), (std::pair{2, 0}));
    QTest::touchEvent(window.get(), finger.get()).release(0, cellCenter(2, 0));
    settle();
    EXPECT_FALSE(state().cellEditor().inlineEditing()) << "the release after a long press is no tap";
}

TEST_F(TableView, ControlMinusOnOneRowAndControlAPassThrough) {
    open(tableOf({{"only", "row"}}));
    selectTable();
    auto& s = state();
    EXPECT_TRUE(s.onTableKeyEvent(Qt::Key_Minus, Qt::ControlModifier, "-"));
    EXPECT_EQ(node()->rowCount(), 1);
    EXPECT_FALSE(s.onTableKeyEvent(Qt::Key_A, Qt::ControlModifier, "\x01"));
    EXPECT_TRUE(s.onTableKeyEvent(Qt::Key_Z, Qt::ControlModifier, "z"));
    EXPECT_TRUE(s.onTableKeyEvent(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z"));
    EXPECT_EQ(host->calls.filter(QRegularExpression("undo|redo")), (QStringList{"undo", "redo"}));
    caretIntoParagraph();
    EXPECT_FALSE(state().onTableKeyEvent(Qt::Key_Down, Qt::NoModifier, QString())) << "selection elsewhere";
}

TEST_F(TableView, ActiveCellSurvivesARowInsert) {
    open(tableOf(grid(4, 3)));
    selectTable();
    state().moveActiveCell(2, 1, false, false);
    settle();
    QVTableGridItem* before = item();
    host->insertRow(0, node()->id());
    settle();
    ASSERT_NE(item(), before) << "a structural edit gives a fresh component";
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(2, 1));
    // A cell edit keeps the state, and the open editor with it.
    state().cellEditor().beginInlineCellEdit(1, 1, false);
    QVTableGridItem* editing = item();
    host->applyTableMutation(table::tabletag::kCell,
                             {docedit::request<table::QVUpdateTableCellTextRequest>(node()->id(), 0, 0, "typed")});
    settle();
    EXPECT_EQ(item(), editing);
    EXPECT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().node()->cellAt(0, 0).text(), "typed") << "the kept state has the new node";
}

TEST_F(TableView, ShrinkingTableClampsTheRestoredActiveCell) {
    State::savedActiveCells().insert("t9", QVTableCell{4, 2});
    open(tableOf(grid(3, 2), "t9"));
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(2, 1));
    EXPECT_FALSE(State::savedActiveCells().contains("t9"));
}

TEST_F(TableView, TickBoxTogglesThroughTheHost) {
    open(tableOf({{"h", "h"}, {"[X] done", "[ ] "}}));
    const QRectF box = item()->cellRect(1, 0);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      scenePoint(QPointF(box.left() + 12 + 9, box.center().y())));
    settle();
    EXPECT_EQ(table::cellPlainText(node()->cellAt(1, 0)), "[ ] done");
    const QRectF empty = item()->cellRect(1, 1);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      scenePoint(QPointF(empty.left() + 12 + 9, empty.center().y())));
    settle();
    EXPECT_EQ(table::cellPlainText(node()->cellAt(1, 1)), "[x] ");
}

}  // namespace table_component_test
