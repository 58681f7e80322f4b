#include "core/math/latex_autocomplete.h"
#include "core/math/latex_symbol_database.h"
#include "core/math/math_typesetter.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QFuture>
#include <QtCore/QSet>

#include <algorithm>

namespace tessik::test_latex_catalogue {

QStringList ids(const QList<SymbolEntry>& rows) {
    QStringList out;
    for (const SymbolEntry& e : rows) out << e.id;
    return out;
}

QStringList commands(const QList<AutocompleteEntry>& rows) {
    QStringList out;
    for (const AutocompleteEntry& e : rows) out << e.command;
    return out;
}

TEST(LatexSymbolDatabase, HoldsEveryCategoryWithItsRowsAndUniqueIds) {
    const QList<SymbolEntry>& rows = LatexSymbolDatabase::symbols();
    EXPECT_EQ(rows.size(), 397);
    QSet<QString> seen;
    for (const SymbolEntry& e : rows) {
        EXPECT_FALSE(seen.contains(e.id)) << e.id.toStdString();
        seen.insert(e.id);
        EXPECT_FALSE(e.keywords.isEmpty()) << e.id.toStdString();
        EXPECT_EQ(e.isTemplate, e.category == QLatin1String("templates"));
        if (e.isUnicode()) {
            EXPECT_EQ(e.latex, e.glyph) << e.id.toStdString();
        }
    }
    const QList<SymbolCategory> cats = LatexSymbolDatabase::categories();
    ASSERT_EQ(cats.size(), 23);
    const std::vector<std::pair<const char*, int>> counts = {
        {"basic", 18},          {"greek", 33},           {"operators", 14},       {"relations", 16},
        {"set_theory", 16},     {"logic", 14},           {"arrows", 15},          {"calculus", 13},
        {"linear_algebra", 12}, {"accents", 10},         {"delimiters", 8},       {"misc", 17},
        {"unicode_currency", 11}, {"unicode_arrows", 16}, {"unicode_math", 24},   {"unicode_punctuation", 16},
        {"unicode_numbers", 36}, {"unicode_shapes", 19}, {"unicode_marks", 12},   {"unicode_legal", 6},
        {"unicode_technical", 10}, {"unicode_emoji", 45}, {"templates", 16}};
    // The categories list the rows' own order, so each category's rows sit together.
    int at = 0;
    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(cats[i].id, QLatin1String(counts[i].first));
        const QList<SymbolEntry> in = LatexSymbolDatabase::getByCategory(cats[i].id);
        EXPECT_EQ(in.size(), counts[i].second) << counts[i].first;
        for (const SymbolEntry& e : in) EXPECT_EQ(rows[at++].id, e.id);
    }
    EXPECT_EQ(LatexSymbolDatabase::inCategories(LatexSymbolDatabase::latexCategoryIds()).size(), 202);
    EXPECT_EQ(LatexSymbolDatabase::inCategories(LatexSymbolDatabase::unicodeCategoryIds()).size(), 195);
    EXPECT_EQ(ids(LatexSymbolDatabase::getByCategory(QStringLiteral("unicode_legal"))),
              QStringList({"u_copyright", "u_registered", "u_trademark", "u_servicemark", "u_soundrec", "u_numero"}));
    EXPECT_TRUE(LatexSymbolDatabase::getByCategory(QStringLiteral("nope")).isEmpty());
    // Only the matrix generator's row carries no LaTeX.
    int markers = 0;
    for (const SymbolEntry& e : rows) markers += e.latex == QLatin1String(LatexSymbolDatabase::kMatrixMarker);
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("mxn"))->latex, QLatin1String("__MATRIX__"));
}

TEST(LatexSymbolDatabase, RowsAndTooltipsReadAsTheyInsert) {
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("epsilon"))->latex, QLatin1String("\\varepsilon"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("alpha"))->latex, QLatin1String("\\alpha"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("alpha"))->keywords, QStringList{"alpha"});
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("tpl_cases"))->latex,
              QStringLiteral("\\begin{cases}\n{·}, & {·} \\\\\n{·}, & {·}\n\\end{cases}"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("tpl_align"))->latex,
              QStringLiteral("\\begin{align*}\n{·} &= {·} \\\\\n    &= {·}\n\\end{align*}"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("u_euro"))->tooltip(), QStringLiteral("euro  €"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("frac"))->tooltip(), QStringLiteral("a⁄b  \\frac{·}{·}"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("tpl_euler"))->tooltip(), QStringLiteral("e^iπ\ne^{i\\pi} + 1 = 0"));
    EXPECT_EQ(LatexSymbolDatabase::byId(QStringLiteral("u_heart_emoji"))->glyph, QStringLiteral("❤️"));
}

TEST(LatexSymbolDatabase, CategoryNamesFollowTheInterfaceLanguageAtEachRead) {
    const QList<SymbolCategory> cats = LatexSymbolDatabase::categories();
    const bool wasChinese = interfaceIsChinese();
    setInterfaceChinese(false);
    EXPECT_EQ(cats[3].name(), QStringLiteral("Relations / Arrows"));
    EXPECT_EQ(cats[22].name(), QStringLiteral("Templates"));
    setInterfaceChinese(true);
    EXPECT_EQ(cats[3].name(), QStringLiteral("关系 / 箭头"));
    EXPECT_EQ(cats[22].name(), QStringLiteral("公式模板"));
    setInterfaceChinese(wasChinese);
}

TEST(LatexSymbolDatabase, SearchMatchesGlyphLatexIdAndKeywordsInCatalogueOrder) {
    struct Case {
        const char* query;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {" Heart ", {"u_heart", "u_love_eyes", "u_heart_emoji", "u_broken_heart"}},
        {"∞", {"infty", "u_inf"}},
        {"euro", {"u_euro", "u_diamond_ornament"}},  // its keyword "fleuron"
        {"xyz", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(LatexSymbolDatabase::search(QString::fromUtf8(c.query))), c.expected) << c.query;
    // Through the LaTeX and the keywords both groups answer.
    EXPECT_TRUE(ids(LatexSymbolDatabase::search(QStringLiteral("\\alpha"))).contains("alpha"));
    const QStringList frac = ids(LatexSymbolDatabase::search(QStringLiteral("frac")));
    for (const char* id : {"frac", "cfrac", "u_frac12", "u_frac78", "tpl_quadratic"}) EXPECT_TRUE(frac.contains(id)) << id;
    const QStringList arrows = ids(LatexSymbolDatabase::search(QStringLiteral("arrow")));
    EXPECT_TRUE(arrows.contains("Rightarrow"));
    EXPECT_TRUE(arrows.contains("u_heavy_rarrow"));
}

TEST(LatexAutocompleteService, SuggestsByPrefixInTableOrderIgnoringCase) {
    EXPECT_EQ(LatexAutocompleteService::entries().size(), 177);
    struct Case {
        const char* prefix;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"Alpha", {"\\alpha"}},
        {"sq", {"\\sqrt", "\\square"}},
        {"d", {"\\dfrac", "\\delta", "\\Delta", "\\downarrow", "\\det", "\\dim", "\\dot", "\\ddot", "\\div", "\\ddots", "\\dagger"}},
        {"le", {"\\le", "\\leq", "\\leftarrow", "\\leftrightarrow", "\\Leftarrow", "\\Leftrightarrow", "\\left"}},
        {"zz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(commands(LatexAutocompleteService::suggest(QString::fromUtf8(c.prefix))), c.expected) << c.prefix;
    const QList<AutocompleteEntry> left = LatexAutocompleteService::suggest(QStringLiteral("left"));
    EXPECT_EQ(left.last().insertText, QStringLiteral("\\left( · \\right)"));
    const QList<AutocompleteEntry> right = LatexAutocompleteService::suggest(QStringLiteral("right"));
    const auto rightAlone = std::find_if(right.begin(), right.end(), [](const AutocompleteEntry& e) { return e.command == "\\right"; });
    ASSERT_NE(rightAlone, right.end());
    EXPECT_EQ(rightAlone->insertText, QStringLiteral("\\right)"));
    EXPECT_EQ(LatexAutocompleteService::suggest(QStringLiteral("quad")).first().glyph, QStringLiteral("  "));
}

// Every LaTeX row and completion, placeholders and all, is drawn by the app's
// typesetter. Unicode rows are inserted as text, not LaTeX.
TEST(LatexCatalogue, EveryLatexRowAndCompletionTypesets) {
    // Fragments that stand for half of a construct or for a name to be typed.
    const QSet<QString> needPartner = {
        QStringLiteral("__MATRIX__"),           // opens the matrix generator, never inserted
        QStringLiteral("\\right)"),             // closes a \left typed before it
        QStringLiteral("\\begin{·} · \\end{·}"),  // the environment's name is the slot
    };
    MathTypesetter::Options options;
    options.threads = 4;
    MathTypesetter typesetter(options);
    QStringList formulas;
    for (const SymbolEntry& e : LatexSymbolDatabase::symbols()) {
        if (!e.isUnicode()) formulas << e.latex;
    }
    for (const AutocompleteEntry& e : LatexAutocompleteService::entries()) formulas << e.insertText;
    QList<QPair<QString, QFuture<TypesetFormula>>> running;
    for (const QString& tex : formulas) running << qMakePair(tex, typesetter.typeset(tex, MathMode::Display));
    for (auto& [tex, future] : running) {
        future.waitForFinished();
        const TypesetFormula f = future.result();
        // The listed fragments are left out because alone they do not set.
        if (needPartner.contains(tex)) EXPECT_FALSE(f.ok()) << tex.toStdString();
        else EXPECT_TRUE(f.ok()) << tex.toStdString() << ": " << f.errorMessage.toStdString();
    }
    typesetter.shutdown();
}

}  // namespace tessik::test_latex_catalogue
