#include "markdown/md_actions.h"
#include "markdown/md_math_hit.h"
#include "markdown/md_source_find.h"

#include <gtest/gtest.h>

namespace md_actions_test {

using namespace mdsource;

// "|" marks a caret; "\u00AB" and "\u00BB" a selection from base to extent.
MdTextValue parse(const QString& marked) {
    MdTextValue v;
    int base = -1;
    int extent = -1;
    for (const QChar c : marked) {
        if (c == u'|') {
            base = extent = int(v.text.size());
        } else if (c == u'\u00AB') {
            base = int(v.text.size());
        } else if (c == u'\u00BB') {
            extent = int(v.text.size());
        } else {
            v.text += c;
        }
    }
    v.base = base;
    v.extent = extent;
    return v;
}

QString show(const MdTextValue& v) {
    if (v.base == v.extent) return v.text.left(v.base) + u'|' + v.text.mid(v.base);
    const int s = v.start();
    const int e = v.end();
    return v.text.left(s) + u'\u00AB' + v.text.mid(s, e - s) + u'\u00BB' + v.text.mid(e);
}

struct Case {
    const char* name;
    MdTransform action;
    const char16_t* before;
    const char16_t* after;
};

TEST(MdActions, EveryActionOnItsCases) {
    const Case cases[] = {
        {"bold on a word", MdActions::toggleBold(), u"abc d|ef", u"abc **«def»**"},
        {"bold again", MdActions::toggleBold(), u"abc **«def»**", u"abc «def»"},
        {"bold between spaces", MdActions::toggleBold(), u"a | b", u"a **|** b"},
        {"bold on the empty pair", MdActions::toggleBold(), u"a **|** b", u"a | b"},
        {"bold trims spaces", MdActions::toggleBold(), u"«  word  »", u"  **«word»**  "},
        {"bold on spaces only", MdActions::toggleBold(), u"«  »x", u"  **|**x"},
        {"italic inside bold", MdActions::toggleItalic(), u"**wo|rd**", u"*«word»*"},
        {"underline", MdActions::toggleUnderline(), u"«x»", u"<u>«x»</u>"},
        {"code on CJK word", MdActions::toggleCodeInline(), u"\u4E2D|\u6587 x", u"`«\u4E2D\u6587»` x"},
        {"sup", MdActions::toggleSuperscript(), u"«2»", u"<sup>«2»</sup>"},
        {"quote", MdActions::toggleQuote(), u"«a\n\nb»", u"«> a\n\n> b»"},
        {"quote again", MdActions::toggleQuote(), u"«> a\n\n> b»", u"«a\n\nb»"},
        {"quote without space", MdActions::toggleQuote(), u">a|", u"«> >a»"},
        {"bullet from numbers", MdActions::toggleBullet(), u"«1. a\nb»", u"«- a\n- b»"},
        {"bullet on tasks", MdActions::toggleBullet(), u"«- [ ] t»", u"«[ ] t»"},
        {"numbering", MdActions::toggleOrdered(), u"«- a\n- b»", u"1.« a\n2. b»"},
        {"numbering again", MdActions::toggleOrdered(), u"«1. a\n2. b»", u"«a\nb»"},
        {"numbering per indent", MdActions::toggleOrdered(), u"«a\n  b\n  c\nd»", u"1. a\n  1. b\n«  2. c\n2. d»"},
        {"numbering at 0", MdActions::toggleOrdered(), u"|a", u"1. |a"},
        {"task", MdActions::toggleTaskSmart(), u"buy| milk", u"- [ ] buy| milk"},
        {"task ticks", MdActions::toggleTaskSmart(), u"- [ ] buy| milk", u"- [x] buy| milk"},
        {"task unticks", MdActions::toggleTaskSmart(), u"- [X] b|", u"- [ ] b|"},
        {"task from number", MdActions::toggleTaskSmart(), u"1. step|", u"- [ ] step|"},
        {"task above an empty line", MdActions::toggleTaskSmart(), u"- [ ] a\n|", u"- [x] a\n|"},
        {"heading 2", MdActions::setHeading(2), u"te|xt", u"«## text»"},
        {"heading 2 again", MdActions::setHeading(2), u"«## text»", u"«text»"},
        {"heading 3 over 2", MdActions::setHeading(3), u"## te|xt", u"«### text»"},
        {"heading 0", MdActions::setHeading(0), u"# |a", u"«a»"},
        {"heading over deep indent", MdActions::setHeading(1), u"    co|de", u"«#     code»"},
        {"indent", MdActions::indent(), u"«a\n\nb»", u"«  a\n  \n  b»"},
        {"outdent spaces", MdActions::outdent(), u"   |a", u" |a"},
        {"outdent tab", MdActions::outdent(), u"\t|a", u"|a"},
        {"outdent nothing", MdActions::outdent(), u"a\t|b", u"a\t|b"},
        {"outdent base on its line", MdActions::outdent(), u"  a\n «b»", u"  a\n«b»"},
        {"fence at a caret", MdActions::insertFence(), u"a|b", u"a\n```\n|\n```\nb"},
        {"fence around a selection", MdActions::insertFence(), u"«x»", u"```\nx\n```|"},
        {"fold at a caret", MdActions::toggleFold(false), u"|",
         u"<details>\n<summary>Click to expand</summary>\n\n«Enter content here...»\n</details>"},
        {"fold opens", MdActions::toggleFold(false), u"«<details>\n<summary>S</summary>\nbody\n</details>»",
         u"<details open>\n<summary>S</summary>«\nbody\n»</details>"},
        {"fold closes without summary", MdActions::toggleFold(true), u"« <DETAILS open>x»", u"« <details>x»"},
        {"fold wraps", MdActions::toggleFold(true), u"«t»",
         u"<details>\n<summary>\u70B9\u51FB\u5C55\u5F00\u8BE6\u60C5</summary>\n\n«t»\n</details>"},
    };
    for (const Case& c : cases) {
        const MdTextValue out = c.action(parse(QString::fromUtf16(c.before)));
        EXPECT_EQ(show(out), QString::fromUtf16(c.after)) << c.name;
        EXPECT_FALSE(out.composingValid()) << c.name;
    }
}

TEST(MdActions, AnInvalidSelectionChangesNothing) {
    MdTextValue v{QStringLiteral("a b"), -1, -1, 0, 1};
    for (const MdTransform& t : {MdActions::toggleBold(), MdActions::toggleQuote(), MdActions::toggleOrdered(),
                                 MdActions::toggleTaskSmart(), MdActions::setHeading(1), MdActions::indent(),
                                 MdActions::outdent(), MdActions::insertFence(), MdActions::toggleFold(false)})
        EXPECT_EQ(t(v), v);
    EXPECT_FALSE(transformForFormat(QStringLiteral("link")).has_value());
    EXPECT_TRUE(transformForFormat(QStringLiteral("fence")).has_value());
}

TEST(MdSmartEnter, ContinuesListsOnlyAfterOneTypedNewline) {
    struct E {
        const char16_t* last;
        const char16_t* now;  // caret marked
        const char16_t* expected;  // nullptr: nothing
    };
    const E cases[] = {
        {u"- [x] done", u"- [x] done\n|", u"- [x] done\n- [ ] |"},
        {u"  * item", u"  * item\n|", u"  * item\n  - |"},
        {u"9. step", u"9. step\n|", u"9. step\n10. |"},
        {u"1) a", u"1) a\n|", nullptr},
        {u"> q", u"> q\n|", nullptr},
        {u"- abcd", u"- ab\n|cd", u"- ab\n- |cd"},
        {u"- ", u"- \n|", u"- \n- |"},
        {u"x", u"\n|x", nullptr},
        {u"- a", u"- a\nb\n|", nullptr},
        {u"99999999999999999999. x", u"99999999999999999999. x\n|", nullptr},
    };
    for (const E& e : cases) {
        const auto out = smartEnterAfterNewline(QString::fromUtf16(e.last), parse(QString::fromUtf16(e.now)));
        if (!e.expected) {
            EXPECT_FALSE(out.has_value()) << QString::fromUtf16(e.now).toStdString();
        } else {
            ASSERT_TRUE(out.has_value()) << QString::fromUtf16(e.now).toStdString();
            EXPECT_EQ(show(*out), QString::fromUtf16(e.expected));
        }
    }
}

TEST(MdFind, MatchesAndNavigation) {
    EXPECT_EQ(findMatches(QStringLiteral("Abc abc"), QStringLiteral("a")), QList<int>({4}));
    MdFindState s;
    s.query = QStringLiteral("aa");
    s.rebuild(QStringLiteral("aaaa"));
    EXPECT_EQ(s.matches, QList<int>({0, 2}));
    s.index = 1;
    s.next();
    EXPECT_EQ(s.index, 0);
    s.prev();
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(findMatches(QStringLiteral("aaa"), QStringLiteral("aa")).size(), 1);
    // A stored match that edits moved past the end selects nothing.
    EXPECT_FALSE(s.currentRange(QStringLiteral("aa")).has_value());
}

TEST(MdFind, ReplaceOneReplacesOnlyWhatStillReadsAsTheQuery) {
    MdFindState s;
    s.query = QStringLiteral("x");
    s.replacement = QStringLiteral("y");
    s.rebuild(QStringLiteral("x x x"));
    s.index = 1;
    ReplaceOutcome r = replaceCurrent(s, QStringLiteral("x x x"));
    EXPECT_EQ(r.text, QStringLiteral("x y x"));
    EXPECT_EQ(s.matches, QList<int>({0, 4}));
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(std::pair(r.selStart, r.selEnd), std::pair(4, 5));

    // The text was edited since: "ab x x" puts "b" where match 1 stood.
    s.rebuild(QStringLiteral("x y x"), true);
    r = replaceCurrent(s, QStringLiteral("ab x x"));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.text, QStringLiteral("ab x x"));
    EXPECT_EQ(s.matches, QList<int>({3, 5}));

    // Shortened past the match: recomputed, unchanged.
    s.matches = {10};
    s.index = 0;
    EXPECT_FALSE(replaceCurrent(s, QStringLiteral("x")).changed);
    EXPECT_EQ(s.matches, QList<int>({0}));

    // The last one: the caret after the replacement, no match left.
    r = replaceCurrent(s, QStringLiteral("x"));
    EXPECT_EQ(r.text, QStringLiteral("y"));
    EXPECT_TRUE(s.matches.isEmpty());
    EXPECT_EQ(r.selStart, 1);
}

TEST(MdFind, ReplaceAll) {
    MdFindState s;
    s.query = QStringLiteral("a");
    s.replacement = QStringLiteral("aa");
    const ReplaceOutcome r = replaceEvery(s, QStringLiteral("a"));
    EXPECT_EQ(r.text, QStringLiteral("aa"));
    EXPECT_EQ(s.matches.size(), 2);
    EXPECT_FALSE(replaceEvery(s, QStringLiteral("bcd")).changed);
}

TEST(MdMathHit, FormulasAroundAnOffset) {
    struct H {
        const char16_t* text;  // caret marked
        const char16_t* tex;   // nullptr: no hit
        bool display;
    };
    const H cases[] = {
        {u"x $$a|+b$$ y", u"a+b", true},  {u"$|a$", u"a", false},   {u"\\(x|\\)", u"x", false},
        {u"\\[|y\\]", u"y", true},        {u"$$  | $$", nullptr, false}, {u"plain| text", nullptr, false},
        {u"$a$ and| b", nullptr, false},  {u"\\$5 $|x$", u"x", false},
    };
    for (const H& h : cases) {
        const MdTextValue v = parse(QString::fromUtf16(h.text));
        const auto hit = hitMathAt(v.text, v.base);
        if (!h.tex) {
            EXPECT_FALSE(hit.has_value()) << v.text.toStdString();
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << v.text.toStdString();
        EXPECT_EQ(hit->tex, QString::fromUtf16(h.tex));
        EXPECT_EQ(hit->display, h.display) << v.text.toStdString();
    }
    EXPECT_FALSE(hitMathAt(QString(), 0).has_value());
}

TEST(MdMathHit, CardPlacementZoomAndMenus) {
    // Above only with 256 free above the caret's top.
    EXPECT_EQ(placeLatexCard(1000, 800, {500, 256}, {500, 276}).y(), 256 - 168);
    EXPECT_EQ(placeLatexCard(1000, 800, {500, 255}, {500, 275}).y(), 275 + 48);
    EXPECT_EQ(placeLatexCard(1000, 800, {500, 200}, {500, 790}).y(), 800 - 108);
    EXPECT_EQ(placeLatexCard(1000, 800, {2, 100}, {2, 120}).x(), 8);
    EXPECT_EQ(placeLatexCard(1000, 800, {999, 100}, {999, 120}).x(), 1000 - 500 - 8);
    EXPECT_EQ(clampPinnedLatexCard(1000, 800, {0, 900}), QPointF(8, 800 - 308));
    double z = 1.0;
    for (int i = 0; i < 10; ++i) z = latexZoomStep(z, 120);
    EXPECT_NEAR(z, 2.2, 1e-9);
    for (int i = 0; i < 20; ++i) z = latexZoomStep(z, 1);
    EXPECT_EQ(z, 3.0);
    EXPECT_NEAR(latexZoomStep(1.0, 0), 0.88, 1e-9);
    EXPECT_EQ(latexZoomStep(0.6, -1), 0.6);

    EXPECT_EQ(placeContextMenu(800, 600, {790, 590}), QPointF(800 - 268, 600 - 388));
    EXPECT_EQ(placeContextMenu(200, 300, {0, 0}), QPointF(8, 8));
    const ToolbarPlacement near = placeSelectionToolbar(400, 800, 100, 20, 200, 40);
    EXPECT_EQ(near.width, 380);
    EXPECT_EQ(near.top, 90);
}

TEST(MdFormatPainter, CopiesAndAppliesDelimiters) {
    using P = std::optional<std::pair<QString, QString>>;
    const P bold = std::pair(QStringLiteral("**"), QStringLiteral("**"));
    EXPECT_EQ(formatPaintCopy(parse(QStringLiteral("**|**"))), bold);
    EXPECT_EQ(formatPaintCopy(parse(QStringLiteral("*\u00ABa\u00BB*"))), P(std::pair(QStringLiteral("*"), QStringLiteral("*"))));
    EXPECT_EQ(formatPaintCopy(parse(QStringLiteral("\u00ABplain\u00BB"))), std::nullopt);

    EXPECT_EQ(show(formatPaintApply(parse(QStringLiteral("\u00AB**a**\u00BB")), QStringLiteral("**"), QStringLiteral("**"))), QStringLiteral("\u00ABa\u00BB"));
    EXPECT_EQ(show(formatPaintApply(parse(QStringLiteral("\u00AB**\u00BB")), QStringLiteral("**"), QStringLiteral("**"))), QStringLiteral("\u00AB******\u00BB"));
    EXPECT_EQ(show(formatPaintApply(parse(QStringLiteral("x|")), QStringLiteral("**"), QStringLiteral("**"))), QStringLiteral("x**|**"));
    const MdTextValue u = formatPaintApply(parse(QStringLiteral("\u00ABword\u00BB")), QStringLiteral("<u>"), QStringLiteral("</u>"));
    EXPECT_EQ(show(u), QStringLiteral("\u00AB<u>word</u>\u00BB"));
    const auto copied = formatPaintCopy(u);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->first, QStringLiteral("<u>"));
    EXPECT_EQ(show(formatPaintApply(u, copied->first, copied->second)), QStringLiteral("\u00ABword\u00BB"));
}

}  // namespace md_actions_test
