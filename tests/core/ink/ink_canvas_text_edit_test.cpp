#include "core/ink/ink_canvas_text_edit.h"

#include "core/ink/ink_canvas_surface.h"
#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_test_values.h"
#include "platform/clipboard.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ink_canvas_text_edit_test {

using namespace ink_test;

InkLayer layer(int id, bool locked = false) {
    InkLayer l;
    l.id = id;
    l.name = QStringLiteral("L%1").arg(id);
    l.locked = locked;
    return l;
}

TextBoxPtr boxAt(qint64 id, InkRect r, const QString& text = QStringLiteral("hi"), int layerId = 0, double rotation = 0) {
    return textBox(id, text, std::nullopt, 400, 0, r, 18, rotation, false, 0xFF111111, layerId);
}

struct Rig {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    QStringList messages;
    std::unique_ptr<InkCanvasSurface> surface;

    explicit Rig(InkEntityList extras = {}, InkCanvasAttrs attrs = {}) {
        attrs.width = 1000;
        attrs.height = 800;
        InkCanvasSurface::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs = attrs;
        in.onAttrsChanged = [this](const InkCanvasAttrs& a) { reports << a; };
        surface = std::make_unique<InkCanvasSurface>(in, &store);
        surface->applyLoadResult(InkLoadResultLoaded{{}, extras});
        surface->enterEditMode();
        surface->setTool(InkTool::text);
    }
    InkCanvasSurface& s() { return *surface; }
    InkCanvasTextEdit& t() { return surface->textEdit(); }
    void type(const QString& text) {
        InkTextField f = t().field();
        f.text = text;
        f.caret = f.selectionStart = f.selectionEnd = int(text.size());
        t().setField(f);
    }
    QList<std::shared_ptr<const TextBoxEntity>> boxes() const {
        QList<std::shared_ptr<const TextBoxEntity>> out;
        for (const InkEntityPtr& e : surface->extraEntities())
            if (auto b = std::dynamic_pointer_cast<const TextBoxEntity>(e)) out << b;
        return out;
    }
    // The texts of the boxes in the written blob.
    QStringList storedTexts() {
        runSync(store.flushAll());
        QStringList out;
        if (!surface->attrs().strokeBlobId) return out;
        for (const InkEntityPtr& e : decodeEntityBlob(vault.files.value(QStringLiteral("n1/") + *surface->attrs().strokeBlobId)))
            if (auto b = std::dynamic_pointer_cast<const TextBoxEntity>(e)) out << b->text();
        return out;
    }
};

TEST(InkCanvasTextEdit, ANewBoxTakesItsSizeFromTheToolsPreference) {
    struct Case {
        double pref;
        double fontSize, w, h;
    };
    // 18: 1.25 × 18 + 31 = 53.5, raised to 56.
    for (const Case c : {Case{4, 8, 240, 56}, Case{18, 18, 288, 56}, Case{96, 96, 520, 140}, Case{40, 40, 520, 81}}) {
        Rig r;
        r.s().setPrefs(InkTool::text, {0xFF2244AA, c.pref});
        EXPECT_EQ(r.t().tap({100, 50}), QString());
        ASSERT_TRUE(r.t().draft()) << c.pref;
        const TextBoxEntity& d = *r.t().draft();
        EXPECT_EQ(d.fontSize(), c.fontSize) << c.pref;
        EXPECT_EQ(d.bbox(), (InkRect{100, 50, 100 + c.w, 50 + c.h})) << c.pref;
        EXPECT_EQ(d.color(), 0xFF2244AAu);
        EXPECT_EQ(d.fontWeight(), 400);
        EXPECT_FALSE(d.fontFamily());
        EXPECT_FALSE(r.t().original());
    }
}

TEST(InkCanvasTextEdit, CommitStoresOneUndoStepOrNothing) {
    // A new box left empty: nothing, no undo step.
    {
        Rig r;
        r.t().tap({10, 10});
        r.t().commit();
        EXPECT_FALSE(r.t().editing());
        EXPECT_TRUE(r.boxes().isEmpty());
        EXPECT_FALSE(r.s().canUndo());
        EXPECT_TRUE(r.reports.isEmpty());
    }
    // A new box typed: stored, reported with its blob once, undone.
    {
        Rig r;
        r.t().tap({10, 10});
        r.type(QStringLiteral("Hello 你好"));
        r.t().commit();
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0]->text(), QStringLiteral("Hello 你好"));
        EXPECT_EQ(r.storedTexts(), QStringList{QStringLiteral("Hello 你好")});
        ASSERT_EQ(r.reports.size(), 1);
        EXPECT_TRUE(r.reports[0].strokeBlobId);
        r.s().undo();
        EXPECT_TRUE(r.boxes().isEmpty());
        r.s().redo();
        EXPECT_EQ(r.boxes().size(), 1);
    }
    const TextBoxPtr stored = boxAt(5, {100, 100, 400, 160});
    // A stored box committed unchanged stores nothing.
    {
        Rig r({stored});
        r.t().tap({150, 120});
        ASSERT_EQ(r.t().original(), stored);
        EXPECT_TRUE(r.s().visibleExtras().isEmpty()) << "the stored box is not painted while edited";
        r.t().commit();
        EXPECT_FALSE(r.s().canUndo());
        EXPECT_EQ(r.s().visibleExtras().size(), 1);
    }
    // Moved without touching the text: stored, on top of the order.
    {
        Rig r({stored, fill(6, {{0, 0}, {10, 0}, {10, 10}}, 0x40000000, 0)});
        r.t().tap({150, 120});
        r.t().dragStart(InkTextDragKind::body);
        r.t().dragUpdate({30, 10});
        r.t().dragEnd();
        r.t().commit();
        ASSERT_TRUE(r.s().canUndo());
        ASSERT_EQ(r.s().extraEntities().size(), 2);
        EXPECT_EQ(r.s().extraEntities().last()->id(), 5);
        EXPECT_EQ(r.boxes()[0]->bbox(), (InkRect{130, 110, 430, 170}));
        r.s().undo();
        EXPECT_EQ(r.boxes()[0]->bbox(), stored->bbox());
    }
    // All text cleared: the box goes, and one undo brings it back.
    {
        Rig r({stored});
        r.t().tap({150, 120});
        r.type(QString());
        r.t().commit();
        EXPECT_TRUE(r.boxes().isEmpty());
        r.s().undo();
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(*r.boxes()[0], *stored);
    }
    // Cancel drops every change of the draft.
    {
        Rig r({stored});
        r.t().tap({150, 120});
        r.type(QStringLiteral("changed"));
        r.t().replaceDraft(ink_text_toolbar::toggleBold(*r.t().draft()));
        r.t().cancel();
        EXPECT_EQ(*r.boxes()[0], *stored);
        EXPECT_FALSE(r.s().canUndo());
    }
}

TEST(InkCanvasTextEdit, TapsHitTheTopBoxOfTheActiveLayerAndCommitTheOpenEdit) {
    InkCanvasAttrs a;
    a.layers = {layer(0), layer(1)};
    a.activeLayerId = 1;
    const TextBoxPtr lower = boxAt(1, {0, 0, 200, 100}, QStringLiteral("lower"), 1);
    const TextBoxPtr upper = boxAt(2, {50, 50, 250, 150}, QStringLiteral("upper"), 1);
    const TextBoxPtr other = boxAt(3, {300, 0, 500, 100}, QStringLiteral("other layer"), 0);
    Rig r({lower, upper, other}, a);
    EXPECT_EQ(r.t().hitTest({60, 60}), upper);
    EXPECT_EQ(r.t().hitTest({10, 10}), lower);
    EXPECT_EQ(r.t().hitTest({200, 100}), upper) << "left and top inclusive";
    EXPECT_EQ(r.t().hitTest({250, 120}), nullptr) << "right exclusive";
    EXPECT_EQ(r.t().hitTest({350, 50}), nullptr) << "another layer's box";
    // Editing the lower box, a tap on empty canvas keeps its change and opens a new box there.
    r.t().tap({10, 10});
    r.type(QStringLiteral("lower, edited"));
    r.t().tap({600, 600});
    EXPECT_EQ(r.boxes().last()->text(), QStringLiteral("lower, edited"));
    ASSERT_TRUE(r.t().draft());
    EXPECT_FALSE(r.t().original());
    EXPECT_EQ(r.t().draft()->layerId(), 1);
    // Switching the tool commits; so does leaving edit mode.
    r.type(QStringLiteral("new"));
    r.s().setTool(InkTool::pen);
    EXPECT_FALSE(r.t().editing());
    EXPECT_EQ(r.boxes().last()->text(), QStringLiteral("new"));
    // A locked active layer opens nothing and says why.
    a.layers = {layer(0), layer(1, true)};
    Rig locked({}, a);
    EXPECT_EQ(locked.t().tap({10, 10}), bilingual(QStringLiteral("This layer is locked. Unlock it to draw or edit."),
                                                  QStringLiteral("图层已锁定，请先解锁后再绘制或编辑。")));
    EXPECT_FALSE(locked.t().editing());
}

TEST(InkCanvasTextEdit, ClosingTheSurfaceKeepsTheOpenEdit) {
    // Before, the surface went with the edit field and the typed text with it.
    Rig r({boxAt(5, {100, 100, 400, 160}, QStringLiteral("before"))});
    r.t().tap({150, 120});
    r.type(QStringLiteral("typed, then the note switched"));
    runSync(r.s().close());
    EXPECT_FALSE(r.t().editing());
    EXPECT_EQ(r.storedTexts(), QStringList{QStringLiteral("typed, then the note switched")});
}

TEST(InkCanvasTextEdit, TheBoxGrowsByWholeLinesAndNeverShrinks) {
    Rig r;
    r.t().tap({0, 0});
    const double line = 1.25 * 18;
    r.type(QStringLiteral("one"));
    EXPECT_EQ(r.t().draft()->bbox().height(), 56) << "one line fits the first height";
    r.type(QStringLiteral("one\ntwo\nthree"));
    EXPECT_DOUBLE_EQ(r.t().draft()->bbox().height(), 3 * line + 31);
    r.type(QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_DOUBLE_EQ(r.t().draft()->bbox().height(), 4 * line + 31);
    EXPECT_EQ(r.t().draft()->bbox().width(), 288);
    r.type(QStringLiteral("one"));
    EXPECT_DOUBLE_EQ(r.t().draft()->bbox().height(), 4 * line + 31);
    // A larger size from the toolbar grows it too.
    r.type(QStringLiteral("one\ntwo\nthree\nfour"));
    r.t().replaceDraft(ink_text_toolbar::step(*r.t().draft(), 2));
    EXPECT_DOUBLE_EQ(r.t().draft()->bbox().height(), 4 * 1.25 * 20 + 31);
}

TEST(InkCanvasTextEdit, HandlesResizeRotateAndMoveTheDraft) {
    using K = InkTextDragKind;
    // The knob: 66 above the top with the toolbar above (top ≥ 50), else 24.
    {
        Rig r({boxAt(1, {100, 50, 300, 110}), boxAt(2, {100, 400, 300, 460}), boxAt(3, {500, 20, 700, 80})});
        for (auto [at, knobY] : {std::pair{QPointF(150, 60), -16.0}, std::pair{QPointF(150, 410), 334.0}, std::pair{QPointF(550, 30), -4.0}}) {
            r.t().tap(at);
            ASSERT_TRUE(r.t().original());
            const auto hs = r.t().handles();
            ASSERT_EQ(hs.size(), 9);
            EXPECT_EQ(hs.last().first, K::rotate);
            EXPECT_EQ(hs.last().second.y(), knobY) << at.y();
            EXPECT_EQ(r.t().hit(hs.last().second + QPointF(13, -13)), K::rotate);
        }
    }
    Rig r({boxAt(1, {100, 100, 300, 160})});
    r.t().tap({150, 120});
    EXPECT_EQ(r.t().hit({100, 100}), K::topLeft);
    EXPECT_EQ(r.t().hit({300, 130}), K::right);
    EXPECT_EQ(r.t().hit({200, 130}), K::body);
    EXPECT_EQ(r.t().hit({500, 500}), std::nullopt);
    // Narrower than 40 stops at the last size that fitted, whatever the steps.
    r.t().dragStart(K::right);
    r.t().dragUpdate({-100, 0});
    r.t().dragUpdate({-70, 0});
    EXPECT_EQ(r.t().draft()->bbox(), (InkRect{100, 100, 200, 160}));
    r.t().dragUpdate({-20, 0});
    EXPECT_EQ(r.t().draft()->bbox(), (InkRect{100, 100, 200, 160}));
    r.t().dragEnd();
    r.t().dragStart(K::top);
    r.t().dragUpdate({0, 40});
    EXPECT_EQ(r.t().draft()->bbox().top, 100) << "lower than 24";
    r.t().dragEnd();
    // On a box turned by 90°, the right handle dragged down the screen widens it.
    r.t().replaceDraft(r.t().draft()->copyWith({.rotation = std::numbers::pi / 2}));
    r.t().dragStart(K::right);
    r.t().dragUpdate({0, 50});
    EXPECT_NEAR(r.t().draft()->bbox().width(), 150, 1e-9);
    r.t().dragEnd();
    // The body moves with the pointer, turned or not.
    const InkRect before = r.t().draft()->bbox();
    r.t().dragStart(K::body);
    r.t().dragUpdate({7, 9});
    EXPECT_EQ(r.t().draft()->bbox(), (InkRect{before.left + 7, before.top + 9, before.right + 7, before.bottom + 9}));
    r.t().dragEnd();
    // A full turn of the knob about the centre comes back to the start angle.
    const double start = r.t().draft()->rotation();
    const QPointF pivot((r.t().draft()->bbox().left + r.t().draft()->bbox().right) / 2,
                        (r.t().draft()->bbox().top + r.t().draft()->bbox().bottom) / 2);
    r.t().dragStart(K::rotate);
    QPointF knob = r.t().handles().last().second;
    const double radius = std::hypot(knob.x() - pivot.x(), knob.y() - pivot.y());
    const double a0 = std::atan2(knob.y() - pivot.y(), knob.x() - pivot.x());
    for (int k = 1; k <= 8; ++k) {
        const double a = a0 + k * std::numbers::pi / 4;
        const QPointF next(pivot.x() + radius * std::cos(a), pivot.y() + radius * std::sin(a));
        r.t().dragUpdate(next - knob);
        knob = next;
        if (k == 2) EXPECT_NEAR(r.t().draft()->rotation(), start + std::numbers::pi / 2, 1e-9);
    }
    EXPECT_NEAR(r.t().draft()->rotation(), start, 1e-9);
    r.t().dragEnd();
    EXPECT_EQ(InkCanvasTextEdit::rotatePoint({3, 4}, {1, 1}, 0), QPointF(3, 4));
    EXPECT_EQ(InkCanvasTextEdit::inverseRotateDelta({3, 4}, 0), QPointF(3, 4));
}

QStringList familiesOf(const QList<InkFontPanelRow>& rows) {
    QStringList out;
    for (const InkFontPanelRow& r : rows)
        if (r.kind == InkFontPanelRow::Kind::family) out << r.label;
    return out;
}

QStringList headersOf(const QList<InkFontPanelRow>& rows) {
    QStringList out;
    for (const InkFontPanelRow& r : rows)
        if (r.kind == InkFontPanelRow::Kind::header) out << r.label;
    return out;
}

TEST(InkCanvasTextEdit, TheFontPanelSearchesItsFixedList) {
    using K = InkFontPanelRow::Kind;
    ASSERT_EQ(inkFontFamilies().size(), 61);
    EXPECT_EQ(inkFontFamilies()[12], QStringLiteral("Microsoft YaHei UI"));
    EXPECT_EQ(inkFontFamilies()[60], QStringLiteral("Helvetica"));
    const QList<InkFontPanelRow> all = inkFontPanelRows({}, std::nullopt);
    EXPECT_EQ(familiesOf(all).size(), 61);
    ASSERT_EQ(all[0].kind, K::defaultFont);
    EXPECT_TRUE(all[0].chosen);
    EXPECT_EQ(all[1].kind, K::divider);
    const QList<InkFontPanelRow> mono = inkFontPanelRows(QStringLiteral("Mono"), QStringLiteral("SF Mono"));
    // A plain "contains": "Monaco" holds no "mono".
    EXPECT_EQ(familiesOf(mono), (QStringList{"JetBrains Mono", "SF Mono", "Ubuntu Mono", "DejaVu Sans Mono"}));
    EXPECT_EQ(headersOf(mono), QStringList{inkFontGroupLabel(QStringLiteral("monospace"))});
    EXPECT_NE(mono[0].kind, K::defaultFont) << "the default label holds no 'mono'";
    for (const InkFontPanelRow& row : mono)
        if (row.kind == K::family) EXPECT_EQ(row.chosen, row.label == QStringLiteral("SF Mono"));
    const QList<InkFontPanelRow> noto = inkFontPanelRows(QStringLiteral("  noto "), std::nullopt);
    EXPECT_EQ(familiesOf(noto), (QStringList{"Noto Sans CJK SC", "Noto Serif CJK SC", "Noto Sans CJK JP", "Noto Serif CJK JP",
                                             "Noto Sans CJK KR", "Noto Serif CJK KR", "Noto Sans", "Noto Serif"}));
    EXPECT_EQ(headersOf(noto).size(), 4);
    EXPECT_TRUE(inkFontPanelRows(QStringLiteral("zzz"), std::nullopt).isEmpty()) << "No matching fonts";
    const QString def = bilingual(QStringLiteral("System Default"), QStringLiteral("系统默认"));
    const QList<InkFontPanelRow> onlyDefault = inkFontPanelRows(def.left(3), std::nullopt);
    ASSERT_FALSE(onlyDefault.isEmpty());
    EXPECT_EQ(onlyDefault[0].kind, K::defaultFont);
    EXPECT_EQ(inkFontGroupLabel(QStringLiteral("emoji")), QStringLiteral("emoji"));

    // Choosing: the default row takes the family away; a row sets it; both close the panel.
    Rig r({textBox(1, QStringLiteral("x"), QStringLiteral("Georgia"), 400, 0, InkRect{0, 0, 300, 60})});
    r.t().tap({10, 10});
    r.t().toggleFontPanel();
    r.t().setFontPanelQuery(QStringLiteral("  geo "));
    EXPECT_EQ(r.t().fontPanelQuery(), QStringLiteral("geo"));
    r.t().chooseFont(std::nullopt);
    EXPECT_FALSE(r.t().draft()->fontFamily());
    EXPECT_FALSE(r.t().fontPanelOpen());
    EXPECT_EQ(r.t().fontPanelQuery(), QString());
    r.t().chooseFont(QStringLiteral("Noto Serif"));
    EXPECT_EQ(r.t().draft()->fontFamily(), QStringLiteral("Noto Serif"));
    r.t().commit();
    EXPECT_EQ(r.boxes()[0]->fontFamily(), QStringLiteral("Noto Serif"));
}

TEST(InkCanvasTextEdit, ToolbarStepsReportOneChangedField) {
    struct Case {
        double size, by;
        std::optional<double> reported;
    };
    for (const Case c : {Case{8, -2, std::nullopt}, Case{95, 2, 96}, Case{96, 2, std::nullopt}, Case{13.5, 2, 15.5}, Case{9, -2, 8}}) {
        const auto box = textBox(1, QStringLiteral("x"), std::nullopt, 400, 0, InkRect{0, 0, 10, 10}, c.size);
        const TextBoxPtr next = ink_text_toolbar::step(*box, c.by);
        EXPECT_EQ(next ? std::optional<double>(next->fontSize()) : std::nullopt, c.reported) << c.size << " by " << c.by;
        if (next) EXPECT_EQ(*next->copyWith({.fontSize = c.size}), *box) << "nothing else changed";
    }
    EXPECT_EQ(ink_text_toolbar::sizeLabel(*textBox(1, {}, {}, 400, 0, {}, 13.5)), QStringLiteral("14"));
    for (auto [weight, on, reported] : {std::tuple{600, true, 400}, std::tuple{500, false, 700}, std::tuple{700, true, 400}}) {
        const auto box = textBox(1, {}, {}, weight);
        EXPECT_EQ(ink_text_toolbar::boldOn(*box), on) << weight;
        EXPECT_EQ(ink_text_toolbar::toggleBold(*box)->fontWeight(), reported) << weight;
    }
    const auto left = textBox(1, {}, std::nullopt, 400, 0);
    EXPECT_EQ(*ink_text_toolbar::align(*left, 0), *left) << "the lit toggle still reports";
    EXPECT_EQ(ink_text_toolbar::align(*left, 2)->textAlign(), 2);
    EXPECT_TRUE(ink_text_toolbar::toggleItalic(*left)->italic());
    EXPECT_EQ(ink_text_toolbar::familyLabel(*textBox(1, {}, QString())), bilingual(QStringLiteral("System Default"), QStringLiteral("系统默认")));
    EXPECT_EQ(ink_text_toolbar::familyLabel(*textBox(1, {}, QStringLiteral("Inter"))), QStringLiteral("Inter"));
}

TEST(InkCanvasTextEdit, TheTextMenuActsOnTheFieldAndClosesItself) {
    Rig r;
    MemoryClipboard clip;
    r.t().tap({10, 10});
    r.type(QStringLiteral("Hello world"));
    r.t().openContextMenu({20, 20});
    EXPECT_FALSE(r.t().canCut());
    EXPECT_FALSE(r.t().canCopy());
    EXPECT_TRUE(r.t().canSelectAll());
    // Paste with an empty clipboard changes nothing, and closes the menu.
    r.t().paste(QString());
    EXPECT_EQ(r.t().field().text, QStringLiteral("Hello world"));
    EXPECT_FALSE(r.t().contextMenuAt());
    // Cut of "world": on the clipboard, caret where it began.
    InkTextField f = r.t().field();
    f.selectionStart = 6;
    f.selectionEnd = 11;
    r.t().setField(f);
    r.t().openContextMenu({20, 20});
    EXPECT_TRUE(r.t().canCut());
    r.t().cut(clip);
    EXPECT_EQ(clip.text(), QStringLiteral("world"));
    EXPECT_EQ(r.t().field().text, QStringLiteral("Hello "));
    EXPECT_EQ(r.t().field().caret, 6);
    // Paste without a valid selection appends.
    f = r.t().field();
    f.selectionStart = f.selectionEnd = -1;
    r.t().setField(f);
    r.t().paste(QStringLiteral("你好"));
    EXPECT_EQ(r.t().field().text, QStringLiteral("Hello 你好"));
    EXPECT_EQ(r.t().field().caret, 8);
    r.t().selectAll();
    EXPECT_EQ(r.t().field().selectionEnd, 8);
    EXPECT_EQ(r.t().field().selectionStart, 0);
    // Opening the menu closes the font panel.
    r.t().toggleFontPanel();
    r.t().openContextMenu({5, 5});
    EXPECT_FALSE(r.t().fontPanelOpen());
}

TEST(InkCanvasTextEdit, ToolbarPanelAndMenuStayOnTheCanvas) {
    struct Case {
        const char* what;
        InkRect box;
        QSizeF canvas;
        QRectF toolbar;
        QRectF panel;
    };
    const Case cases[] = {
        {"room above: the toolbar above, the panel below it", {200, 100, 488, 156}, {1000, 800}, {164, 58, 360, 36}, {164, 98, 280, 320}},
        {"near the top: the toolbar below the box", {0, 30, 288, 86}, {1000, 800}, {8, 92, 360, 36}, {8, 132, 280, 320}},
        {"near the bottom right: the panel above the toolbar", {700, 600, 988, 656}, {1000, 700}, {632, 558, 360, 36}, {632, 234, 280, 320}},
        {"a small canvas: the panel at its top", {0, 100, 288, 156}, {300, 350}, {8, 58, 360, 36}, {8, 22, 280, 320}},
    };
    for (const Case& c : cases) {
        Rig r({boxAt(1, c.box)});
        r.t().tap({c.box.left + 1, c.box.top + 1});
        ASSERT_TRUE(r.t().editing()) << c.what;
        EXPECT_EQ(r.t().toolbarRect(c.canvas), c.toolbar) << c.what;
        EXPECT_EQ(r.t().fontPanelRect(c.canvas), c.panel) << c.what;
    }
    // The menu near the bottom right of a small canvas keeps 8 from the left and top.
    Rig r;
    r.t().tap({10, 10});
    r.t().openContextMenu({190, 190});
    const QRectF menu = r.t().contextMenuRect({150, 150});
    EXPECT_EQ(menu.topLeft(), QPointF(8, 8));
    r.t().openContextMenu({700, 50});
    EXPECT_EQ(r.t().contextMenuRect({1000, 800}).topLeft(), QPointF(700, 50));
}

}  // namespace ink_canvas_text_edit_test
