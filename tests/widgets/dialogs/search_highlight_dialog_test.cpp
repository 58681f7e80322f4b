// The search highlight dialog: its palette and weights, and that Save, and
// only Save, reaches both callbacks.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/search_highlight_dialog.h"

namespace search_highlight_dialog_test {

TEST(SearchHighlightDialogRules, PaletteChecksAndWeightSteps) {
    // Only Lavender takes a white check mark; Teal, just above 0.5, a dark one.
    for (const auto& o : SearchHighlightDialog::colorOptions()) {
        const QColor check = SearchHighlightDialog::contrastColor(SearchHighlightDialog::parseHex(QString::fromLatin1(o.hex)));
        EXPECT_EQ(check == QColor(Qt::white), QLatin1String(o.hex) == QLatin1String("#B39DDB")) << o.hex;
    }
    EXPECT_EQ(SearchHighlightDialog::parseHex(QStringLiteral("#fff59d")), QColor(0xFF, 0xF5, 0x9D));
    EXPECT_EQ(SearchHighlightDialog::parseHex(QStringLiteral("nope")).rgba(), 0xFF9E9E9Eu);
    struct Case {
        double in, max, out;
    };
    for (const Case& c : {Case{2.4, 8, 2.5}, Case{9, 8, 8}, Case{-1, 8, 0}, Case{3, 2, 2}, Case{0.74, 2, 0.5}})
        EXPECT_EQ(SearchHighlightDialog::snapWeight(c.in, c.max), c.out) << c.in;

    SearchHighlightDialog d(QColor(0xFF, 0xF5, 0x9D), SearchWeights{2, 2, 2, 2}, {}, {});
    const QVariantList palette = d.palette();
    EXPECT_TRUE(palette[1].toMap().value("selected").toBool()) << "Cream opens selected";
    EXPECT_EQ(palette[1].toMap().value("label"), QStringLiteral("Cream"));
    d.setWeight(QStringLiteral("pin"), 7);
    EXPECT_EQ(d.weights().pin, 2);
    EXPECT_EQ(d.weightRows()[3].toMap().value("text"), QStringLiteral("2.0"));
    d.setWeight(QStringLiteral("title"), 8.5);
    EXPECT_EQ(d.weights().title, 8);
    // A colour set elsewhere selects no chip.
    SearchHighlightDialog other(QColor(1, 2, 3), {}, {}, {});
    for (const QVariant& chip : other.palette()) EXPECT_FALSE(chip.toMap().value("selected").toBool());
}

class SearchHighlightDialogView : public DialogViewTest {};

TEST_F(SearchHighlightDialogView, SaveCallsBothCallbacksAndCancelNeither) {
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        openWindow(900, 760);
        QList<QColor> colors;
        QList<SearchWeights> weights;
        const auto onColor = [&colors](const QColor& c) { colors << c; };
        const auto onWeights = [&weights](double t, double g, double b, double p) { weights << SearchWeights{t, g, b, p}; };
        // Reset then Cancel changes nothing.
        auto cancelled = SearchHighlightDialog::show(page(), QColor(0xFF, 0xEB, 0x3B), onColor, onWeights, {2, 2, 2, 2});
        shown();
        ASSERT_TRUE(top<SearchHighlightDialog>());
        click(find(QStringLiteral("resetWeightsButton")));
        click(find(QStringLiteral("highlightCancelButton")));
        runSync(std::move(cancelled));
        EXPECT_TRUE(colors.isEmpty());
        EXPECT_TRUE(weights.isEmpty());
        ASSERT_TRUE(goneSoon(QStringLiteral("searchHighlightDialog")));

        // A chip, Reset and Save: the chosen colour and the default weights.
        auto saved = SearchHighlightDialog::show(page(), QColor(0xFF, 0xEB, 0x3B), onColor, onWeights, {2, 2, 2, 2});
        shown();
        auto* dialog = top<SearchHighlightDialog>();
        ASSERT_TRUE(dialog);
        click(find(QStringLiteral("highlightChip_B39DDB")));
        EXPECT_EQ(dialog->highlightColor(), QColor(0xB3, 0x9D, 0xDB));
        click(find(QStringLiteral("resetWeightsButton")));
        EXPECT_EQ(find(QStringLiteral("weightValue_pin"))->property("text").toString(), QStringLiteral("0.5"));
        for (const char* key : {"title", "tag", "body", "pin"}) {
            QQuickItem* label = find(QStringLiteral("weightLabel_") + QLatin1String(key));
            ASSERT_TRUE(label) << key;
            EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString();
        }
        keep(grab(), chinese ? QStringLiteral("search_highlight_dialog_zh") : QStringLiteral("search_highlight_dialog_en"));
        click(find(QStringLiteral("highlightSaveButton")));
        runSync(std::move(saved));
        EXPECT_EQ(colors, QList<QColor>{QColor(0xB3, 0x9D, 0xDB)});
        EXPECT_EQ(weights, (QList<SearchWeights>{SearchWeights{5, 3, 1, 0.5}}));
        ASSERT_TRUE(goneSoon(QStringLiteral("searchHighlightDialog")));
    }
}

}  // namespace search_highlight_dialog_test
