// A deck paragraph in the editor is a card: its title and slide count in the
// interface language, the paper's colour with ink that reads on it, and one
// open action for a click anywhere on it, which the paragraph never sees. A
// paragraph that loses its marking is text again.
#include "widgets/blocks/block_view_fixture.h"
#include "widgets/blocks/qvnote_deck_block_builder.h"

#include "core/blocks/block_kinds.h"
#include "core/doc_codec/meta_values.h"
#include "utils/bilingual.h"

namespace deck_card_view_test {

using namespace block_view_fixture;

NodePtr deckNode(const QString& id, const QVariant& deckData) {
    Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("deck")}};
    if (deckData.isValid()) meta.insert(QStringLiteral("deckData"), deckData);
    return para(id, blocks::kZeroWidthSpace, meta);
}

QVariantMap deckOf(int slides) {
    QVariantList list;
    for (int i = 0; i < slides; ++i) list << QVariantMap{{QStringLiteral("id"), QString::number(i)}};
    return {{QStringLiteral("slides"), list}};
}

class DeckCardView : public BlockView {
protected:
    void TearDown() override {
        setInterfaceChinese(false);
        BlockView::TearDown();
    }
};

TEST_F(DeckCardView, TheCardCountsTheSlidesInEitherLanguage) {
    struct Case {
        const char* name;
        QVariant data;
        const char* en;
        const char* zh;
    };
    const Case cases[] = {
        {"no deck data", QVariant(), "0 slides · Open presentation", "0 张幻灯片 · 打开演示"},
        {"no slide list", QVariantMap{{QStringLiteral("slides"), QStringLiteral("three")}}, "0 slides · Open presentation",
         "0 张幻灯片 · 打开演示"},
        {"data no object", QVariant(QStringLiteral("deck")), "0 slides · Open presentation", "0 张幻灯片 · 打开演示"},
        {"one slide", deckOf(1), "1 slide · Open presentation", "1 张幻灯片 · 打开演示"},
        {"three slides", deckOf(3), "3 slides · Open presentation", "3 张幻灯片 · 打开演示"},
        {"three as stored", doc_codec::jsonVariant(Json{{"version", 1}, {"slides", Json::array({Json::object(), Json::object(), Json::object()})}}),
         "3 slides · Open presentation", "3 张幻灯片 · 打开演示"},
        {"stored, slides no list", doc_codec::jsonVariant(Json{{"slides", Json::object()}}), "0 slides · Open presentation",
         "0 张幻灯片 · 打开演示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool chinese : {false, true}) {
            setInterfaceChinese(chinese);
            show({para("a", "Before"), deckNode("d", c.data), para("b", "After")});
            auto* card = component<blocks::DeckCardComponent>("d");
            ASSERT_TRUE(card);
            EXPECT_EQ(card->titleText(), chinese ? QStringLiteral("演示文稿") : QStringLiteral("Presentation"));
            EXPECT_EQ(card->subtitleText(), QString::fromUtf8(chinese ? c.zh : c.en));
            EXPECT_DOUBLE_EQ(rectOf("d").height(), 112) << "96 of card and 8 above and below";
        }
    }
}

TEST_F(DeckCardView, TheCardTakesThePapersColourAndInkThatReadsOnIt) {
    struct Case {
        const char* paper;
        QColor card;
        QColor ink;
    };
    for (const Case& c : {Case{"", QColor(Qt::white), QColor(0, 0, 0, 222)}, Case{"   ", QColor(Qt::white), QColor(0, 0, 0, 222)},
                          Case{"#1E2A22", QColor(0x1E, 0x2A, 0x22), QColor(255, 255, 255, 242)},
                          Case{"#FAF3E0", QColor(0xFA, 0xF3, 0xE0), QColor(0, 0, 0, 222)}}) {
        SCOPED_TRACE(c.paper);
        const blocks::DeckCardColors colors = blocks::deckCardColors(QString::fromLatin1(c.paper));
        EXPECT_EQ(colors.card.rgba(), c.card.rgba());
        EXPECT_EQ(colors.ink.rgb(), c.ink.rgb());
        EXPECT_NEAR(colors.ink.alphaF(), c.ink.alphaF(), 0.01);
    }
    // Drawn: the card's own paper in its middle, on a dark note too.
    show({deckNode("d", deckOf(2))}, [](RichDocEditorParams&, blocks::BlockBuilderHost& h) { h.paperColorHex = QStringLiteral("#1E2A22"); });
    frame();
    const QImage shot = window.grabWindow();
    const QPoint middle = at("d", QPointF(rectOf("d").width() / 2, 8 + 90));
    const QColor drawn(shot.pixel(middle));
    EXPECT_LE(std::abs(drawn.red() - 0x1E) + std::abs(drawn.green() - 0x2A) + std::abs(drawn.blue() - 0x22), 30) << drawn.name().toStdString();
}

TEST_F(DeckCardView, AClickAnywhereOnTheCardOpensTheDeckOnceAndNoTextIsSelected) {
    int opened = 0;
    show({para("a", "Before"), deckNode("d", deckOf(3)), para("b", "After")},
         [&opened](RichDocEditorParams&, blocks::BlockBuilderHost& h) { h.openDeck = [&opened] { ++opened; }; });
    editor->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("a"), 2)),
                                                    reason::kUserInteraction));
    const qreal w = rectOf("d").width();
    // The play icon, the title, the middle and the chevron.
    for (const QPointF& p : {QPointF(34, 60), QPointF(80, 50), QPointF(w / 2, 60), QPointF(w - 31, 60)}) {
        SCOPED_TRACE(p.x());
        const int before = opened;
        click(at("d", p));
        EXPECT_EQ(opened, before + 1);
        ASSERT_TRUE(caret());
        EXPECT_EQ(caret()->nodeId, QStringLiteral("a")) << "the hidden paragraph takes no click";
    }
    // A press that leaves the card opens nothing; the gap above it is not the card.
    press(at("d", QPointF(w / 2, 60)));
    release(at("b", QPointF(10, 5)));
    click(at("d", QPointF(w / 2, 3)));
    EXPECT_EQ(opened, 4);
    // Without a host's action a click does nothing at all.
    show({deckNode("d", deckOf(3))});
    click(at("d", QPointF(w / 2, 60)));
    EXPECT_EQ(opened, 4);
}

TEST_F(DeckCardView, AParagraphThatLosesItsDeckMarkingIsTextAgain) {
    show({deckNode("d", deckOf(3))});
    ASSERT_TRUE(component<blocks::DeckCardComponent>("d"));
    const NodePtr plain = doc->nodeById(QStringLiteral("d"))->withMetadata(Metadata{});
    show({plain});
    EXPECT_FALSE(component<blocks::DeckCardComponent>("d"));
    EXPECT_LT(rectOf("d").height(), 112);
}

}  // namespace deck_card_view_test
