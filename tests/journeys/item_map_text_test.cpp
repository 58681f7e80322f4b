// The driver reads each item map from its text straight into items; what it
// reads must be what the general JSON reader's tree gives, field by field.
#include "journeys/journey.h"

#include <gtest/gtest.h>

namespace journeys::item_map_text {

// Two windows, the second active; texts with escapes, other scripts and a
// surrogate pair; checked both ways and absent; members in another order and
// one the driver does not know; two passing texts, one with escapes.
const char* kMap = R"({"serial":7,"answered":41,"pid":1234,
"passing":{"count":12,"texts":[{"number":11,"name":"snackBar","text":"Opened \"x\" 你好"},{"text":"Saved","name":"tagCenterSnackText","number":12}]},
"windows":[
{"title":"Main","id":4194311,"x":120,"y":45,"width":1200,"height":765,"active":false,"items":[
 {"name":"libraryList","x":0,"y":60,"width":300,"height":700,"visible":true,"enabled":true,"focus":false},
 {"name":"searchField","x":10,"y":8,"width":280,"height":32,"visible":true,"enabled":true,"focus":true,"text":"a \"quoted\" \\ line\nnext\t\u0001 é 你好 😀"},
 {"name":"pinToggle","x":5,"y":5,"width":20,"height":20,"visible":false,"enabled":false,"focus":false,"checked":true},
 {"name":"block_2","x":400,"y":300,"width":600,"height":24,"visible":true,"enabled":true,"focus":false,"text":"","kind":"paragraph","blockType":"header1"}
]},
{"items":[{"focus":false,"checked":false,"height":30,"width":90,"y":-4,"x":-2,"name":"dialogOk","enabled":true,"visible":true,"extra":{"a":[1,2]}}],
 "active":true,"height":200,"width":400,"y":300,"x":500,"id":4194400,"title":"Dialog"}
]})";

TEST(ItemMapText, ReadsWhatTheGeneralReadersTreeGives) {
    const std::optional<Json> tree = json::parse(QByteArray(kMap));
    ASSERT_TRUE(tree);
    const ItemMap expected = ItemMap::fromJson(*tree);
    const std::optional<ItemMap> read = ItemMap::fromText(QByteArray(kMap));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->answered(), 41);
    EXPECT_EQ(read->passingCount(), 12);
    EXPECT_EQ(expected.passingCount(), 12);
    ASSERT_EQ(read->passing().size(), 2);
    ASSERT_EQ(expected.passing().size(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(read->passing()[k].number, expected.passing()[k].number);
        EXPECT_EQ(read->passing()[k].name, expected.passing()[k].name);
        EXPECT_EQ(read->passing()[k].text, expected.passing()[k].text);
    }
    EXPECT_EQ(read->passing()[0].text, QStringLiteral("Opened \"x\" 你好"));
    EXPECT_EQ(read->passing()[1].number, 12);
    EXPECT_EQ(read->passing()[1].name, QStringLiteral("tagCenterSnackText"));
    ASSERT_EQ(read->summary(), expected.summary());
    for (const char* name : {"libraryList", "searchField", "pinToggle", "block_2", "dialogOk"}) {
        SCOPED_TRACE(name);
        const QList<Item> a = read->all(QString::fromLatin1(name));
        const QList<Item> b = expected.all(QString::fromLatin1(name));
        ASSERT_EQ(a.size(), 1);
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(a[0].describe(), b[0].describe());
        EXPECT_EQ(a[0].text, b[0].text);
        EXPECT_EQ(a[0].checked, b[0].checked);
        EXPECT_EQ(a[0].kind, b[0].kind);
        EXPECT_EQ(a[0].blockType, b[0].blockType);
        EXPECT_EQ(a[0].window, b[0].window);
        EXPECT_EQ(a[0].windowGeometry, b[0].windowGeometry);
        EXPECT_EQ(a[0].windowActive, b[0].windowActive);
    }
    EXPECT_EQ(read->shown(QStringLiteral("searchField"))->text, QStringLiteral("a \"quoted\" \\ line\nnext\t\u0001 é 你好 😀"));
    EXPECT_EQ(read->shown(QStringLiteral("dialogOk"))->rect, QRect(-2, -4, 90, 30));
    EXPECT_EQ(read->focused()->name, QStringLiteral("searchField"));
    EXPECT_TRUE(read->inactiveWindows().isEmpty()) << "the dialog is active";
}

TEST(ItemMapText, ATextThatIsNoMapReadsAsNone) {
    for (const char* text : {"", "{\"answered\":1,\"windows\":[", "[1,2]", "{\"answered\":\"1\"}",
                             R"({"windows":[{"id":1,"items":[{"name":"a","visible":"yes"}]}]})",
                             R"({"windows":[{"id":1,"items":[{"name":"a","x":"3"}]}]})",
                             R"({"windows":[{"id":1,"items":[{"name":"a","checked":1}]}]})",
                             R"({"windows":[7]})", R"({"passing":{"count":"1"},"windows":[]})",
                             R"({"passing":{"count":1,"texts":[3]},"windows":[]})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ItemMap::fromText(QByteArray(text)));
    }
    // The map the application writes before any window is drawn.
    const std::optional<ItemMap> first = ItemMap::fromText(QByteArrayLiteral(R"({"serial":1,"answered":0,"pid":9,"windows":[]})"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->empty());
}

}  // namespace journeys::item_map_text
