// The header fields' rules: date titles (checked against an ECMAScript
// engine), commits, paste and cut, and when Arrow Down leaves the title.
#include "core/blocks/note_header_fields.h"
#include "support/node_oracle.h"

#include <gtest/gtest.h>

namespace note_header_fields_test {

using namespace note_header_fields;

const QStringList& dateTitleCases() {
    static const QStringList cases{
        QStringLiteral("2024年3月5日 14:30"),
        QStringLiteral("March 5, 2024 2:30 PM"),
        QStringLiteral("5 March 2024, 14:30"),
        QStringLiteral("mar 5 2024 9:05 am"),
        QStringLiteral("  2024 年 12 月 31 日 23:59  "),
        QStringLiteral("2024年3月5日\u300014:30"),   // ideographic space is white space
        QStringLiteral("March\u00A05, 2024 2:30 PM"),  // so is a no-break space
        QStringLiteral("Sept 12, 2024, 10:00"),
        // near misses
        QStringLiteral("2024年3月5日"),
        QStringLiteral("March 5, 2024"),
        QStringLiteral("Meeting March 5, 2024 2:30 PM"),
        QStringLiteral("March 5, 2024 2:30 PM notes"),
        QStringLiteral("Ma 5, 2024 2:30"),
        QStringLiteral("September1 5, 2024 2:30"),
        QStringLiteral("March 5, 2024 2:3"),
        QStringLiteral("March 5, 2024 123:30"),
        QStringLiteral("2024年3月5日 14:30 PMX"),
        QStringLiteral(""),
        QStringLiteral("Hello"),
    };
    return cases;
}

TEST(NoteHeaderFieldsTest, DefaultDateTitlesAgreeWithEcmaScript) {
    const QString script = QStringLiteral(
        "let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{const r=JSON.parse(s);"
        "const re=new RegExp(r.pattern,'i');"
        "process.stdout.write(JSON.stringify(r.titles.map(t=>re.test(t.trim()))));});");
    Json titles = Json::array();
    for (const auto& t : dateTitleCases()) titles.push_back(t.toStdString());
    const Json answer = askNode({QStringLiteral("-e"), script},
                                Json{{"pattern", defaultDateTitlePattern().toStdString()}, {"titles", titles}});
    ASSERT_TRUE(answer.is_array());
    ASSERT_EQ(answer.size(), static_cast<size_t>(dateTitleCases().size()));
    for (int i = 0; i < dateTitleCases().size(); ++i) {
        EXPECT_EQ(looksLikeDefaultDateTitle(dateTitleCases()[i]), answer[i].get<bool>())
            << dateTitleCases()[i].toStdString();
    }
    // The oracle must not be vacuous: the Part's four titles match, the plain date does not.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(looksLikeDefaultDateTitle(dateTitleCases()[i]));
    EXPECT_FALSE(looksLikeDefaultDateTitle(QStringLiteral("March 5, 2024")));
}

TEST(NoteHeaderFieldsTest, TitleCommitSendsTrimmedChangesOnly) {
    EXPECT_EQ(titleToCommit(QStringLiteral("  Hello  "), QStringLiteral("Old")), QStringLiteral("Hello"));
    EXPECT_EQ(titleToCommit(QStringLiteral(" Old "), QStringLiteral("Old")), std::nullopt);
    EXPECT_EQ(titleToCommit(QStringLiteral("   "), QStringLiteral("Old")), QString());  // the pane refuses it
}

TEST(NoteHeaderFieldsTest, OptionalFieldCommitRules) {
    struct Case {
        const char* name;
        QString text;
        std::optional<QString> current;
        bool send;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"trimmed", QStringLiteral("  Sub  "), std::nullopt, true, QStringLiteral("Sub")},
        {"unchanged", QStringLiteral("Sub "), QStringLiteral("Sub"), false, std::nullopt},
        {"emptied clears", QString(), QStringLiteral("Sub"), true, std::nullopt},
        {"blank without a value", QStringLiteral("   "), std::nullopt, false, std::nullopt},
        {"blank over an empty value", QStringLiteral(" "), QString(), false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = optionalFieldToCommit(c.text, c.current);
        EXPECT_EQ(r.send, c.send) << c.name;
        EXPECT_EQ(r.value, c.value) << c.name;
    }
}

TEST(NoteHeaderFieldsTest, PasteByField) {
    const QString pasted = QStringLiteral("a\r\n\nb\rc");
    struct Case {
        bool multiline;
        int start, end;
        QString text;
        int caret;
    };
    const Case cases[] = {
        {false, 1, 1, QStringLiteral("Xa b cY"), 6},
        {true, 1, 1, QStringLiteral("Xa\r\n\nb\rcY"), 8},
        {false, -1, -1, QStringLiteral("XYa b c"), 7},  // invalid selection appends
        {false, 0, 2, QStringLiteral("a b c"), 5},      // replaces the selection
        {false, 9, 12, QStringLiteral("XYa b c"), 7},   // ends past the text are clamped
    };
    for (const auto& c : cases) {
        const auto e = pasteIntoField(QStringLiteral("XY"), c.start, c.end, pasted, c.multiline);
        EXPECT_EQ(e.text, c.text) << c.start << "," << c.end;
        EXPECT_EQ(e.caret, c.caret) << c.start << "," << c.end;
    }
    EXPECT_EQ(pastedTextForField(QStringLiteral("a\n\nb"), false), QStringLiteral("a b"));
}

TEST(NoteHeaderFieldsTest, CutAndSelection) {
    EXPECT_FALSE(cutFromField(QStringLiteral("Hello"), 2, 2));
    EXPECT_FALSE(cutFromField(QStringLiteral("Hello"), -1, 3));
    const auto cut = cutFromField(QStringLiteral("Hello"), 4, 1);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text, QStringLiteral("Ho"));
    EXPECT_EQ(cut->caret, 1);
    EXPECT_EQ(selectedText(QStringLiteral("Hello"), 1, 4), QStringLiteral("ell"));
    EXPECT_FALSE(hasRangeSelection(3, 3));
    EXPECT_FALSE(hasRangeSelection(-1, 2));
    EXPECT_TRUE(hasRangeSelection(0, 2));
}

TEST(NoteHeaderFieldsTest, ArrowDownLeavesTitleUnlessALineFeedFollows) {
    EXPECT_TRUE(arrowDownLeavesTitle(QStringLiteral("A long title"), 0, 0));
    EXPECT_TRUE(arrowDownLeavesTitle(QStringLiteral("one\ntwo"), 5, 5));
    EXPECT_FALSE(arrowDownLeavesTitle(QStringLiteral("one\ntwo"), 1, 1));
    EXPECT_FALSE(arrowDownLeavesTitle(QStringLiteral("title"), 0, 3));
    EXPECT_FALSE(arrowDownLeavesTitle(QStringLiteral("title"), -1, -1));
}

}  // namespace note_header_fields_test
