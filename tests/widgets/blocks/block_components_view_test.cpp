// The app's block components in a window on the offscreen platform: the
// checkbox, list markers, the rule's halves and delete button, opening
// attachments, frame sizes, first-line indents, the drop cap and raised text,
// and what a hover repaints.
#include "block_view_fixture.h"

#include "core/blocks/block_side_data.h"
#include "widgets/blocks/qvnote_asset_block_builder.h"
#include "widgets/blocks/qvnote_code_block_builder.h"
#include "widgets/blocks/qvnote_hr_builder.h"
#include "widgets/blocks/qvnote_list_task_builders.h"
#include "widgets/blocks/qvnote_math_block_builder.h"
#include "widgets/blocks/qvnote_paragraph_dressing_builders.h"
#include "widgets/blocks/qvnote_text_layers.h"
#include "widgets/math/formula_painter.h"
#include "core/math/math_typesetter.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <QtCore/QDateTime>
#include <QtGui/QPainter>

namespace block_components_view_test {

using namespace block_view_fixture;

namespace {

std::optional<EditorTypography> linedTypography(double unit) {
    EditorTypography t;
    t.lined = true;
    t.ruleUnitPx = unit;
    return t;
}

NodePtr task(const QString& id, const AttributedText& text, bool done = false) {
    return std::make_shared<TaskNode>(id, text, done);
}

NodePtr listItem(const QString& id, ListItemType type, const QString& text, int indent = 0) {
    return std::make_shared<ListItemNode>(id, type, AttributedText(text), indent);
}

NodePtr asset(const QString& id, const QString& name, const QString& resource) {
    Metadata meta{{"blockType", typeMeta("asset_block")}, {"qvBlockType", "asset"}, {"size_bytes", 1536}};
    if (!resource.isEmpty()) meta.insert(QStringLiteral("resource_id"), resource);
    return para(id, name, meta);
}

}  // namespace

TEST_F(BlockView, CheckboxTogglesTheTaskAndTheTextPlacesTheCaret) {
    show({task("t", AttributedText("Buy milk")), para("p", "after")});
    auto* row = component<blocks::MarkedItemComponent>("t");
    ASSERT_TRUE(row);
    const QPoint box = at("t", row->checkboxRect().center());
    press(box);
    release(box);
    EXPECT_TRUE(nodeAs<TaskNode>(doc->nodeById("t"))->isComplete());
    EXPECT_EQ(asText(doc->nodeById("t"))->text().text(), QStringLiteral("Buy milk"));
    press(box);
    release(box);
    EXPECT_FALSE(nodeAs<TaskNode>(doc->nodeById("t"))->isComplete());
    // A press on the text places the caret and leaves the flag alone.
    row = component<blocks::MarkedItemComponent>("t");
    const QPoint text = at("t", QPointF(row->checkboxRect().right() + 40, row->checkboxRect().center().y()));
    press(text);
    release(text);
    EXPECT_FALSE(nodeAs<TaskNode>(doc->nodeById("t"))->isComplete());
    ASSERT_TRUE(caret());
    EXPECT_EQ(caret()->nodeId, QStringLiteral("t"));
}

TEST_F(BlockView, TheDueDateControlOpensTheDialogAndShowsTheDate) {
    QStringList opened;
    const qint64 dueMs = QDateTime(QDate(2026, 12, 18), QTime(9, 0)).toMSecsSinceEpoch();
    show({task("t", AttributedText("Pay rent")), task("u", AttributedText("Undated"))},
         [&opened, dueMs](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
             h.editTaskReminder = [&opened](const QString& id) { opened << id; };
             h.taskReminder = [dueMs](const QString& id) -> std::optional<blocks::TaskReminderData> {
                 if (id != QStringLiteral("t")) return std::nullopt;
                 return blocks::TaskReminderData{dueMs, 15};
             };
         });
    auto* dated = component<blocks::MarkedItemComponent>("t");
    auto* undated = component<blocks::MarkedItemComponent>("u");
    ASSERT_TRUE(dated && undated);
    EXPECT_EQ(dated->dueChipText(), QStringLiteral("12-18 09:00"));
    EXPECT_TRUE(undated->dueChipText().isEmpty());
    ASSERT_FALSE(undated->dueChipRect().isEmpty()) << "an undated task still offers the control";
    EXPECT_GT(dated->dueChipRect().width(), undated->dueChipRect().width());
    EXPECT_NEAR(dated->dueChipRect().right(), rectOf("t").width() - 8, 1) << "at the end of the line";

    const QPoint chip = at("u", undated->dueChipRect().center());
    press(chip);
    release(chip);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("u")});
    EXPECT_FALSE(nodeAs<TaskNode>(doc->nodeById("u"))->isComplete()) << "the checkbox is not touched";

    // Without the editor's callback the line has no control.
    show({task("t", AttributedText("Pay rent"))});
    EXPECT_TRUE(component<blocks::MarkedItemComponent>("t")->dueChipRect().isEmpty());
}

TEST_F(BlockView, TaskMarkersKeepColouredTextAndPlainBlackTakesTheParagraphs) {
    AttributedText red(QStringLiteral("Red task"));
    red.addAttribution(std::make_shared<QvTextColorAttribution>(QStringLiteral("F44336")), 0, 7);
    AttributedText black(QStringLiteral("Black task"));
    black.addAttribution(std::make_shared<QvTextColorAttribution>(QStringLiteral("000000")), 0, 9);
    show({task("red", red), task("black", black)},
         [](RichDocEditorParams& p, blocks::BlockBuilderHost& h) { h.fontColorHex = p.fontColorHex = "#336699"; });
    EXPECT_EQ(component<blocks::MarkedItemComponent>("red")->markerColor(), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(component<blocks::MarkedItemComponent>("black")->markerColor().rgb(), QColor(0x33, 0x66, 0x99).rgb());
}

TEST_F(BlockView, ListMarkersFollowEditsAndStartNumbers) {
    show({listItem("a", ListItemType::Ordered, "one"), listItem("b", ListItemType::Ordered, "two"),
          listItem("c", ListItemType::Ordered, "nested", 1), listItem("d", ListItemType::Unordered, "bullet", 2),
          listItem("e", ListItemType::Unordered, "deeper", 3)});
    auto marker = [this](const char* id) { return component<blocks::MarkedItemComponent>(id)->markerText(); };
    EXPECT_EQ(marker("b"), QStringLiteral("2."));
    EXPECT_EQ(marker("c"), QStringLiteral("1)"));
    EXPECT_EQ(component<blocks::MarkedItemComponent>("d")->bulletShape(), blocks::BulletShape::filledCircle);
    EXPECT_EQ(component<blocks::MarkedItemComponent>("e")->bulletShape(), blocks::BulletShape::hollowCircle);
    EXPECT_EQ(component<blocks::MarkedItemComponent>("c")->markerBox().left() -
                  component<blocks::MarkedItemComponent>("b")->markerBox().left(),
              24) << "one level in";

    editor->execute(request<InsertNodeBeforeRequest>("a", listItem("z", ListItemType::Ordered, "zero")));
    item->updateLayout();
    EXPECT_EQ(marker("b"), QStringLiteral("3."));
    // The numbering command rebuilds the editor's body after changing the table.
    blocks::qvSetListStartNumber(QStringLiteral("a"), 5);
    item->setComponentBuilders(item->componentBuilders());
    item->updateLayout();
    EXPECT_EQ(marker("a"), QStringLiteral("5."));
    EXPECT_EQ(marker("b"), QStringLiteral("6."));
    blocks::qvSetListStartNumber(QStringLiteral("a"), std::nullopt);
    item->setComponentBuilders(item->componentBuilders());
    item->updateLayout();
    EXPECT_EQ(marker("b"), QStringLiteral("3."));
}

TEST_F(BlockView, RulePressHalvesAndAnInvisibleDeleteButtonIsInert) {
    QStringList deleted;
    show({para("before", "text"), para("rule", "---"), para("after", "more")},
         [&deleted](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
             h.deleteHrNode = [&deleted](const QString& id) { deleted << id; };
         });
    auto* rule = component<blocks::HrComponent>("rule");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rectOf("rule").height(), 44) << "a 24 px band with 10 px above and below";
    const QRectF box = rectOf("rule");
    click(at("rule", QPointF(box.width() * 0.25, 22)));
    EXPECT_EQ(caret(), DocumentPosition::text("rule", 0));
    click(at("rule", QPointF(box.width() * 0.6, 22)));
    EXPECT_EQ(caret(), DocumentPosition::text("rule", 3));

    // Move the caret and the pointer away: neither hovered nor selected, the button is not there.
    click(at("before", QPointF(4, 4)));
    hover(at("before", QPointF(9, 6)));
    QImage img(640, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&img);
    item->paint(&painter);
    ASSERT_FALSE(rule->deleteButtonVisible());
    // A press that comes without hover (touch) at the button's place is left
    // to the view, which only places the caret.
    const QPointF buttonCentre = rule->deleteButtonRect().center();
    EXPECT_FALSE(rule->pointerEvent({ComponentPointerEvent::Type::Press, buttonCentre, Qt::LeftButton}));
    EXPECT_TRUE(deleted.isEmpty());
    const QPoint button = at("rule", buttonCentre);
    // Hovered, the same press deletes.
    hover(button);
    ASSERT_TRUE(rule->deleteButtonVisible());
    press(button);
    EXPECT_EQ(deleted, QStringList{"rule"});
}

TEST_F(BlockView, DeletingARuleMovesTheCaretFirst) {
    show({para("a", "text"), para("r1", "***"), para("r2", "___")});
    blocks::deleteHrNodeById(*editor, QStringLiteral("r1"));
    EXPECT_EQ(doc->indexOf("r1"), -1);
    EXPECT_EQ(caret(), DocumentPosition::text("r2", 0)) << "the start of the next node";
    blocks::deleteHrNodeById(*editor, QStringLiteral("r2"));
    EXPECT_EQ(caret(), DocumentPosition::text("a", 4)) << "the last rule leaves the caret at the end of the one before";
    EXPECT_FALSE(blocks::deleteHrNodeById(*editor, QStringLiteral("gone")));

    show({para("only", "---")});
    blocks::deleteHrNodeById(*editor, QStringLiteral("only"));
    ASSERT_EQ(doc->nodeCount(), 1);
    EXPECT_EQ(asText(doc->nodeAt(0))->text().text(), QString());
    EXPECT_EQ(caret(), DocumentPosition::text(doc->nodeAt(0)->id(), 0));
}

TEST_F(BlockView, AttachmentsOpenOnReleaseOverTheirIconsOnly) {
    QStringList opened;
    show({asset("file", "Report.pdf", "att://report"), asset("bare", "notes.txt", {}), para("p", "text")},
         [&opened](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
             h.openAsset = [&opened](const QString& id, const QString&, const std::optional<QString>&) { opened << id; };
         });
    auto* file = component<blocks::AssetSurface>("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->sizeText(), QStringLiteral("1.5 KB"));
    const QPoint icon = at("file", file->fileIconRect().center());
    press(icon);
    release(at("p", QPointF(10, 5)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << "a press that ends elsewhere opens nothing";
    press(icon);
    release(icon);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{"att://report"});
    const QPoint open = at("file", file->openIconRect().center());
    press(open);
    release(open);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 2);

    auto* bare = component<blocks::AssetSurface>("bare");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->openIconRect().isEmpty());
    const QPoint bareIcon = at("bare", bare->fileIconRect().center());
    press(bareIcon);
    release(bareIcon);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(caret()->nodeId, QStringLiteral("bare")) << "without an action the icon is only a picture";
}

TEST_F(BlockView, CodeBlockFrameOnLinedPaperAndTheChipTakesNoPress) {
    AttributedText code(QStringLiteral("print(1)\nprint(2)"));
    show({para("code", code.text(), {{"blockType", typeMeta("code_block")}, {"language", " python "}}),
          para("p", "after"), asset("file", "Report.pdf", "att://report")},
         [](RichDocEditorParams&, blocks::BlockBuilderHost& h) { h.typography = [] { return linedTypography(24); }; });
    auto* frame = component<blocks::CodeBlockSurface>("code");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->innerOrigin(), QPointF(14.4, 24));
    EXPECT_EQ(std::fmod(frame->height(), 24.0), 0.0) << frame->height();
    EXPECT_EQ(frame->language(), QStringLiteral("python"));
    const QRectF chip = frame->chipRect();
    ASSERT_FALSE(chip.isEmpty());
    press(at("code", chip.center()));
    ASSERT_TRUE(caret());
    EXPECT_EQ(caret()->nodeId, QStringLiteral("code"));
    // An attachment grown to whole rules keeps its name level with its icon.
    auto* file = component<blocks::AssetSurface>("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::fmod(file->height(), 24.0), 0.0);
    EXPECT_NEAR(file->rectForPosition(NodePosition::text(0)).center().y(), file->fileIconRect().center().y(), 2);
    // Each line of code on a line of its own.
    EXPECT_GT(frame->rectForPosition(NodePosition::text(9)).top(), frame->rectForPosition(NodePosition::text(0)).top());
}

TEST_F(BlockView, QuotesKeepTheirTextInsideTheStripe) {
    show({para("q", "Quoted words", {{"blockType", typeMeta("blockquote")}})});
    auto* quote = component<blocks::BlockquoteStripe>("q");
    ASSERT_TRUE(quote);
    EXPECT_GT(quote->rectForPosition(DocumentPosition::text("q", 0).position).left(), 8 + blocks::BlockquoteStripe::kStripeWidth);
}

TEST(ImageCaptionStyle, InkFollowsThePaper) {
    blocks::BlockBuilderHost host;
    host.baseFontSize = 16;
    host.paperColorHex = QStringLiteral("#1E2328");
    docedit::BlockStyle dark = blocks::imageCaptionStyle({}, host);
    EXPECT_EQ(dark.color.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(dark.color.alphaF(), 0.65, 0.01);
    EXPECT_TRUE(dark.font.italic());
    EXPECT_EQ(dark.font.pixelSize(), 14) << "13.6 px, in whole pixels";
    host.paperColorHex = QStringLiteral("#FBF8F1");
    EXPECT_EQ(blocks::imageCaptionStyle({}, host).color.rgb(), QColor(Qt::black).rgb());
}

TEST_F(BlockView, FirstLinesOfBodyParagraphsStartTwoEmsIn) {
    AttributedText long_(QString(QStringLiteral("word ")).repeated(60));
    show({para("h", "Heading", {{"blockType", typeMeta("header2")}}), para("p", long_.text()), para("empty", ""),
          listItem("li", ListItemType::Unordered, "item")},
         [](RichDocEditorParams& p, blocks::BlockBuilderHost&) { p.firstLineIndent = true; });
    EXPECT_EQ(item->rectForPosition(DocumentPosition::text("p", 0))->left(), 32);
    EXPECT_EQ(item->rectForPosition(DocumentPosition::text("empty", 0))->left(), 32) << "an empty paragraph's caret";
    EXPECT_EQ(item->rectForPosition(DocumentPosition::text("h", 0))->left(), 0) << "headings are not indented";
    // The second line starts at the edge.
    const auto second = item->lineStart(*item->positionBelow(DocumentPosition::text("p", 0)));
    ASSERT_TRUE(second);
    EXPECT_EQ(item->rectForPosition(*second)->left(), 0);
    // Left at the start leaves the paragraph for the end of the one before.
    press(at("p", QPointF(2, 5)));
    EXPECT_EQ(caret(), DocumentPosition::text("p", 0)) << "a press in the indent lands at offset 0";
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(caret()->nodeId, QStringLiteral("h"));
    // A composing range is underlined where its characters are: past the indent.
    auto* text = item->componentForNode("p");
    EXPECT_GE(text->selectionRects(NodePosition::text(0), NodePosition::text(4)).first().left(), 32);
}

TEST_F(BlockView, DropCapTakesTheFirstContentParagraph) {
    show({para("h", "Title", {{"blockType", typeMeta("header1")}}), para("e", "   "),
          listItem("li", ListItemType::Ordered, "listed"), para("q", "quoted", {{"blockType", typeMeta("blockquote")}}),
          para("story", "Once upon a time there was a note that opened with a large letter."), para("next", "Later.")},
         [](RichDocEditorParams& p, blocks::BlockBuilderHost&) { p.dropCapEnabled = true; });
    auto* cap = component<blocks::DropCapParagraphComponent>("story");
    ASSERT_TRUE(cap);
    EXPECT_EQ(component<blocks::DropCapParagraphComponent>("next"), nullptr);
    EXPECT_EQ(cap->letter(), QStringLiteral("O"));
    EXPECT_NEAR(cap->capBoxSize().width(), 51.52, 1e-9);
    EXPECT_NEAR(cap->capBoxSize().height(), 76.8, 1e-9);
    EXPECT_GE(cap->height(), 76.8);
    // The text beside it starts after the box; the capped letter takes no room.
    EXPECT_NEAR(item->rectForPosition(DocumentPosition::text("story", 1))->left(), 51.52, 0.5);
}

TEST(DropCapLetter, TheFirstGraphemeWhole) {
    EXPECT_EQ(blocks::firstGraphemeLength(QString()), 0);
    EXPECT_EQ(blocks::firstGraphemeLength(QStringLiteral("Ab")), 1);
    EXPECT_EQ(blocks::firstGraphemeLength(QStringLiteral("e\u0301t")), 2);
    EXPECT_EQ(blocks::firstGraphemeLength(QStringLiteral("\U0001F44D\U0001F3FDx")), 4);
    EXPECT_EQ(blocks::firstGraphemeLength(QStringLiteral(" a")), 1);
}

TEST_F(BlockView, RaisedAndLoweredRunsArePaintedPerLineAtTheirOwnSize) {
    AttributedText body(QStringLiteral("x2 and H2O"));
    body.addAttribution(named(attr::kSuperscript), 1, 1);
    body.addAttribution(named(attr::kSubscript), 8, 8);
    AttributedText heading(QStringLiteral("E=mc2"));
    heading.addAttribution(named(QStringLiteral("h1_body")), 0, 4);
    heading.addAttribution(named(attr::kSuperscript), 4, 4);
    AttributedText wrapped(QStringLiteral("a ") + QString(QStringLiteral("raised ")).repeated(40));
    wrapped.addAttribution(named(attr::kSuperscript), 2, wrapped.length() - 1);
    show({std::make_shared<ParagraphNode>("body", body), std::make_shared<ParagraphNode>("head", heading),
          std::make_shared<ParagraphNode>("wrap", wrapped), para("none", "plain")});
    const auto runs = blocks::superSubLayout(*item, QRectF(0, 0, 640, 100000));
    ASSERT_GE(runs.size(), 5);
    EXPECT_EQ(runs[0].text, QStringLiteral("2"));
    EXPECT_TRUE(runs[0].superscript);
    EXPECT_NEAR(runs[0].fontSize, 10.4, 1e-9);
    EXPECT_NEAR(runs[0].shift, -5.6, 1e-9);
    EXPECT_FALSE(runs[1].superscript);
    EXPECT_NEAR(runs[1].shift, 2.4, 1e-9);
    EXPECT_GT(runs[1].rect.left(), runs[0].rect.right());
    // A heading's run at 0.65 × the heading's own size.
    EXPECT_GT(runs[2].fontSize, 10.4 * 1.5);
    // The long run: one box per line, each on its own line.
    const auto wrapRuns = runs.mid(3);
    ASSERT_GE(wrapRuns.size(), 2);
    EXPECT_LT(wrapRuns[0].rect.bottom(), wrapRuns[1].rect.bottom());
    QString joined;
    for (const auto& r : wrapRuns) joined += r.text;
    EXPECT_EQ(joined, wrapped.text().mid(2));
    EXPECT_TRUE(blocks::superSubLayout(*item, QRectF(0, 100000, 640, 10)).isEmpty()) << "nothing out of view";
}

TEST(InlineMathPlaceholders, EmptyFormulasTakeNoRoomAndAFailureShowsItsSource) {
    const docedit::PlaceholderPainter p = blocks::buildInlineMathWidgetBuilder(nullptr);
    QTextCharFormat f;
    QFont font;
    font.setPixelSize(16);
    f.setFont(font);
    EXPECT_EQ(p.size(InlineMathPlaceholder(QStringLiteral("$$")), f), QSizeF(0, 0));
    EXPECT_EQ(p.size(InlineMathPlaceholder(QStringLiteral(" ")), f), QSizeF(0, 0));
    EXPECT_GT(p.size(InlineMathPlaceholder(QStringLiteral("x^2")), f).width(), 0);
}

// Two presses pair by when the user made them (the events' own times), not by
// when a busy editor got to them: a window stopped between a quick double
// press's two presses handled the second long after the first, and the math
// editor never opened.
TEST_F(BlockView, AMathBlockPlacesTheCaretOnOnePressAndOpensTheEditorOnTwoWithin400Ms) {
    qint64 now = 10'000;
    QStringList opened;
    const Metadata math{{QStringLiteral("blockType"), typeMeta(QStringLiteral("math_block"))},
                        {QStringLiteral("qvBlockType"), QStringLiteral("math_block")}};
    show({para("before", "text"), para("m", "x^2 ", math), para("after", "more")},
         [&](RichDocEditorParams&, blocks::BlockBuilderHost& h) {
             h.nowMs = [&now] { return now; };
             h.editMathBlock = [&opened](const QString& id, const QString& latex, const QRectF&) {
                 opened << id + QLatin1Char(':') + latex;
             };
         });
    ASSERT_TRUE(component<blocks::MathBlockComponent>("m"));
    const QRectF box = rectOf("m");
    const QPoint left = at("m", QPointF(box.width() * 0.25, box.height() / 2));
    const QPoint right = at("m", QPointF(box.width() * 0.75, box.height() / 2));
    // A click as the window system sends it: stamped `timestamp` (0: none),
    // handled `handledLaterMs` after the last one by the host's clock.
    const auto clickAt = [&](QPoint p, ulong timestamp, qint64 handledLaterMs = 0, Qt::MouseButton button = Qt::LeftButton) {
        now += handledLaterMs;
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, window.mapToGlobal(p), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton, {});
            e.setTimestamp(timestamp);
            QCoreApplication::sendEvent(&window, &e);
        }
    };

    ulong t = 100'000;
    clickAt(right, t);
    EXPECT_EQ(caret(), DocumentPosition::text("m", 4)) << "the right half stands after the formula";
    clickAt(left, t + 399);
    EXPECT_EQ(opened, QStringList{"m:x^2 "}) << "the second press opens the editor with the untrimmed LaTeX";
    EXPECT_EQ(caret(), DocumentPosition::text("m", 4)) << "and leaves the caret";
    clickAt(left, t + 499);
    EXPECT_EQ(caret(), DocumentPosition::text("m", 0)) << "a third press starts over";
    clickAt(left, t + 899);
    EXPECT_EQ(opened.size(), 1) << "400 ms apart is two single presses";
    clickAt(left, t + 909, 0, Qt::RightButton);
    EXPECT_EQ(opened.size(), 1);
    clickAt(left, t + 919);
    EXPECT_EQ(opened.size(), 2) << "a secondary press between two primary ones counts for nothing";

    const struct {
        const char* name;
        ulong first, second;  // the presses' own times; 0 for none
        qint64 handledMs;     // between the editor handling them
        bool opens;
    } cases[] = {
        {"quick presses handled late", 1, 101, 900, true},
        {"slow presses handled at once", 1, 501, 0, false},
        {"untimed presses go by the clock, within 400 ms", 0, 0, 399, true},
        {"untimed presses go by the clock, 400 ms apart", 0, 0, 400, false},
        {"a timed press and an untimed one do not pair", 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        t += 10'000;
        now += 10'000;
        const qsizetype before = opened.size();
        clickAt(left, c.first ? t + c.first : 0);
        clickAt(left, c.second ? t + c.second : 0, c.handledMs);
        EXPECT_EQ(opened.size(), before + (c.opens ? 1 : 0)) << c.name;
    }

    // A paragraph that stops being a math block goes to the next builder.
    editor->execute(request<ReplaceNodeRequest>(QStringLiteral("m"), para("m", "x^2")));
    item->updateLayout();
    EXPECT_FALSE(component<blocks::MathBlockComponent>("m"));
}

TEST_F(BlockView, AnEmptyMathBlockShowsThePlaceholderAndItsRightHalfIsOffsetOne) {
    const Metadata math{{QStringLiteral("blockType"), typeMeta(QStringLiteral("math_block"))}};
    show({para("before", "text"), para("m", "", math), para("z", "\u200B", math)});
    for (const char* id : {"m", "z"}) {
        auto* c = component<blocks::MathBlockComponent>(QString::fromLatin1(id));
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->showsPlaceholder()) << id;
    }
    const QRectF box = rectOf("m");
    auto* m = component<blocks::MathBlockComponent>("m");
    EXPECT_EQ(m->positionAt(QPointF(box.width() * 0.75, box.height() / 2)), NodePosition::text(1));
    EXPECT_EQ(m->positionAt(QPointF(box.width() * 0.25, box.height() / 2)), NodePosition::text(0));
}

TEST(MathBlockLook, SourceAndSelectionFrame) {
    const struct {
        const char* latex;
        const char* shown;
    } sources[] = {{"\u200B", ""}, {"", ""}, {"  \n ", ""}, {" \\frac{a}{b} \u200B", "\\frac{a}{b}"}};
    for (const auto& c : sources) EXPECT_EQ(blocks::mathBlockSource(QString::fromUtf8(c.latex)), QString::fromUtf8(c.shown));
    const auto white = blocks::mathBlockFrameOpacities(Qt::white);
    EXPECT_DOUBLE_EQ(white.first, 0.072);
    EXPECT_DOUBLE_EQ(white.second, 0.192);
    const auto dark = blocks::mathBlockFrameOpacities(QColor(20, 20, 20));
    EXPECT_DOUBLE_EQ(dark.first, 0.12);
    EXPECT_DOUBLE_EQ(dark.second, 0.32);
}

TEST(MathBlockLook, AnErrorIsSetAt0Point7OfTheFormulaSizeUnrounded) {
    MathTypesetter::Options options;
    options.threads = 1;
    MathTypesetter typesetter(options);
    typesetter.start();
    FormulaPainter formulas(&typesetter);
    auto host = std::make_shared<blocks::BlockBuilderHost>();
    host->baseFontSize = 14;
    host->formulas = &formulas;
    struct Case {
        const char* latex;
        const char* prefix;  // of the error; "" for a formula that sets
    };
    for (const Case c : {Case{"\\frac{a}", "LaTeX: "}, Case{"x^2", ""}}) {
        SCOPED_TRACE(c.latex);
        blocks::MathBlockViewModel vm;
        vm.nodeId = QStringLiteral("m");
        vm.latex = QString::fromLatin1(c.latex);
        blocks::MathBlockComponent block(vm, host);
        QElapsedTimer waited;
        waited.start();
        while (!typesetter.cached(vm.latex, MathMode::Display) && waited.elapsed() < 60000) {
            block.errorText();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_TRUE(typesetter.cached(vm.latex, MathMode::Display).has_value());
        if (*c.prefix) EXPECT_TRUE(block.errorText().startsWith(QString::fromLatin1(c.prefix))) << block.errorText().toStdString();
        else EXPECT_TRUE(block.errorText().isEmpty()) << block.errorText().toStdString();
    }
    blocks::MathBlockViewModel vm;
    vm.latex = QStringLiteral("\\frac{a}");
    const blocks::MathBlockComponent block(vm, host);
    EXPECT_DOUBLE_EQ(block.errorPixelSize(), 11.76);
    // The font keeps the fraction: 12 px would be the rounded size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    EXPECT_NEAR(block.errorFont().pointSizeF() * dpi / 72.0, 11.76, 1e-6);
    EXPECT_EQ(block.errorFont().pixelSize(), -1) << "not set as a whole pixel size";
}

// Qt repeats the last hover move after every frame while anything moves: a
// repaint for each would keep the window drawing for as long as the pointer
// rests over the text.
TEST_F(BlockView, AHoverMoveRepaintsOnlyWhenABlockChangesItsLook) {
    show({para("p", "plain text to rest over"), task("t", AttributedText("Buy milk and bread"))});
    int frames = 0;
    // The window outlives this test's frame counter: a frame drawn after the
    // test must not count into it.
    const QMetaObject::Connection counting =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    const auto stopCounting = qScopeGuard([&counting] { QObject::disconnect(counting); });
    auto settle = [&frames] {
        // Quiet for longer than a late frame takes to come.
        for (int round = 0; round < 20; ++round) {
            frames = 0;
            QTest::qWait(300);
            if (frames == 0) return;
        }
        ADD_FAILURE() << "the window never rested";
    };
    auto* row = component<blocks::MarkedItemComponent>("t");
    ASSERT_TRUE(row);
    const QPointF box = row->checkboxRect().center();
    const QPointF text(row->checkboxRect().right() + 60, box.y());
    struct Case {
        const char* what;
        QString node;
        QPointF to;
        bool draws;
    };
    const Case cases[] = {
        {"into the editor over plain text", "p", {20, 8}, false},
        {"along plain text", "p", {60, 8}, false},
        {"into the task's text", "t", text, true},  // the paragraph is left
        {"along the task's text", "t", text + QPointF(30, 0), false},
        {"onto the checkbox", "t", box, true},
        {"within the checkbox", "t", box + QPointF(1, 1), false},
        {"off the checkbox", "t", text, true},
    };
    for (const Case& c : cases) {
        settle();
        frames = 0;
        hover(at(c.node, c.to));
        // A frame can come late on a loaded machine: a repaint is waited for,
        // and no repaint means none within a wait longer than a late frame.
        if (c.draws) {
            for (int waited = 0; frames == 0 && waited < 3000; waited += 20) QTest::qWait(20);
        } else {
            QTest::qWait(500);
        }
        EXPECT_EQ(frames > 0, c.draws) << c.what << ": " << frames << " frames";
    }
}

}  // namespace block_components_view_test
