#include "services/ime_message_filter/ime_message_filter.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QInputMethodEvent>

namespace {

using Map = QVariantMap;

struct ClampCase {
    const char* name;
    Map in;
    bool changed;
    Map out;
};

class EditingStateClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(EditingStateClamp, KeepsOffsetsWithinTheText) {
    Map m = GetParam().in;
    EXPECT_EQ(ime_filter::clampSetEditingStateInPlace(m), GetParam().changed);
    EXPECT_EQ(m, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditingStateClamp,
    ::testing::Values(
        ClampCase{"BeyondTheText",
                  {{"text", "hello"}, {"selectionBase", 7}, {"selectionExtent", 9}, {"composingBase", -1},
                   {"composingExtent", -1}, {"other", 42}},
                  true,
                  {{"text", "hello"}, {"selectionBase", 5}, {"selectionExtent", 5}, {"composingBase", -1},
                   {"composingExtent", -1}, {"other", 42}}},
        ClampCase{"WithinTheTextUnchanged",
                  {{"text", "hello"}, {"selectionBase", 5}, {"selectionExtent", 0}, {"composingBase", 1},
                   {"composingExtent", 3}},
                  false,
                  {{"text", "hello"}, {"selectionBase", 5}, {"selectionExtent", 0}, {"composingBase", 1},
                   {"composingExtent", 3}}},
        // Lengths are UTF-16 units: an emoji counts two.
        ClampCase{"Utf16Length",
                  {{"text", QString::fromUtf8("a😀")}, {"selectionBase", 4}, {"selectionExtent", 3}},
                  true,
                  {{"text", QString::fromUtf8("a😀")}, {"selectionBase", 3}, {"selectionExtent", 3}}},
        ClampCase{"NonIntegersLeftAlone",
                  {{"text", "ab"}, {"selectionBase", 7.0}, {"selectionExtent", "9"}},
                  false,
                  {{"text", "ab"}, {"selectionBase", 7.0}, {"selectionExtent", "9"}}},
        ClampCase{"TextMissing", {{"selectionBase", 7}}, false, {{"selectionBase", 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

class DeltaClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(DeltaClamp, KeepsOffsetsWithinTheTextAfterTheDelta) {
    Map m = GetParam().in;
    EXPECT_EQ(ime_filter::clampDeltaJsonInPlace(m), GetParam().changed);
    EXPECT_EQ(m, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaClamp,
    ::testing::Values(
        // "abcd", 1..3 replaced by one character: three after the delta.
        ClampCase{"ReplacementShortensTheText",
                  {{"oldText", "abcd"}, {"deltaText", "x"}, {"deltaStart", 1}, {"deltaEnd", 3},
                   {"selectionBase", 2}, {"selectionExtent", 4}},
                  true,
                  {{"oldText", "abcd"}, {"deltaText", "x"}, {"deltaStart", 1}, {"deltaEnd", 3},
                   {"selectionBase", 2}, {"selectionExtent", 3}}},
        ClampCase{"RangeBeyondTheOldTextPassesUnchanged",
                  {{"oldText", "abcd"}, {"deltaText", ""}, {"deltaStart", 2}, {"deltaEnd", 9},
                   {"selectionBase", 9}},
                  false,
                  {{"oldText", "abcd"}, {"deltaText", ""}, {"deltaStart", 2}, {"deltaEnd", 9},
                   {"selectionBase", 9}}},
        ClampCase{"BackwardRangePassesUnchanged",
                  {{"oldText", "abcd"}, {"deltaText", ""}, {"deltaStart", 3}, {"deltaEnd", 1},
                   {"selectionBase", 9}},
                  false,
                  {{"oldText", "abcd"}, {"deltaText", ""}, {"deltaStart", 3}, {"deltaEnd", 1},
                   {"selectionBase", 9}}},
        ClampCase{"WithoutARangeTheOldTextCounts",
                  {{"oldText", "abc"}, {"composingBase", 5}, {"composingExtent", 2}},
                  true,
                  {{"oldText", "abc"}, {"composingBase", 3}, {"composingExtent", 2}}},
        ClampCase{"InsertionLengthensTheText",
                  {{"oldText", "ab"}, {"deltaText", "中文"}, {"deltaStart", 2}, {"deltaEnd", 2},
                   {"selectionBase", 4}, {"selectionExtent", 4}},
                  false,
                  {{"oldText", "ab"}, {"deltaText", "中文"}, {"deltaStart", 2}, {"deltaEnd", 2},
                   {"selectionBase", 4}, {"selectionExtent", 4}}},
        ClampCase{"WronglyTypedRangePassesUnchanged",
                  {{"oldText", "ab"}, {"deltaText", 3}, {"deltaStart", 0}, {"deltaEnd", 1}, {"selectionBase", 9}},
                  false,
                  {{"oldText", "ab"}, {"deltaText", 3}, {"deltaStart", 0}, {"deltaEnd", 1}, {"selectionBase", 9}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImeCorruption, RecognisesOnlyThePositionFailure) {
    EXPECT_TRUE(ime_filter::isImeCorruptionError(
        QStringLiteral("Exception: Couldn't map an IME position to a document position (offset 9)")));
    EXPECT_FALSE(ime_filter::isImeCorruptionError(QStringLiteral("Couldn't map a position")));
    EXPECT_FALSE(ime_filter::isImeCorruptionError(QString()));
}

TEST(ImePositionBridge, CaretRectangleAsThePlatformWantsIt) {
    const QVariantMap m = ImePositionBridge::markedTextRect(QRectF(QPointF(10, 20), QPointF(12, 38)));
    EXPECT_EQ(m, (QVariantMap{{"x", 10.0}, {"y", 20.0}, {"width", 2.0}, {"height", 18.0}}));
}

// An object that answers input-method queries the way a text editor does and
// records the input-method events it is given.
class FakeEditor : public QObject {
public:
    QString text = QStringLiteral("abcd");
    int cursor = 9;  // out of step with its own text
    int anchor = 9;
    QList<QInputMethodEvent::Attribute> received;
    QString commit;
    int events = 0;

    bool event(QEvent* e) override {
        if (e->type() == QEvent::InputMethodQuery) {
            auto* q = static_cast<QInputMethodQueryEvent*>(e);
            if (q->queries() & Qt::ImSurroundingText) q->setValue(Qt::ImSurroundingText, text);
            if (q->queries() & Qt::ImCursorPosition) q->setValue(Qt::ImCursorPosition, cursor);
            if (q->queries() & Qt::ImAnchorPosition) q->setValue(Qt::ImAnchorPosition, anchor);
            return true;
        }
        if (e->type() == QEvent::InputMethod) {
            auto* ime = static_cast<QInputMethodEvent*>(e);
            ++events;
            received = ime->attributes();
            commit = ime->commitString();
            ime->accept();
            return true;
        }
        return QObject::event(e);
    }
};

TEST(ImeMessageFilter, ClampsQueriesAndIncomingSelectionsAndPassesTheRest) {
    ASSERT_TRUE(ImeMessageFilter::install());
    FakeEditor editor;

    // Outgoing: cursor and anchor answered beyond the text reach the input method clamped.
    QInputMethodQueryEvent query(Qt::ImCursorPosition | Qt::ImAnchorPosition);
    QCoreApplication::sendEvent(&editor, &query);
    EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 4);
    EXPECT_EQ(query.value(Qt::ImAnchorPosition).toInt(), 4);
    editor.cursor = editor.anchor = 2;
    QInputMethodQueryEvent inRange(Qt::ImCursorPosition | Qt::ImSurroundingText);
    QCoreApplication::sendEvent(&editor, &inRange);
    EXPECT_EQ(inRange.value(Qt::ImCursorPosition).toInt(), 2);
    EXPECT_EQ(inRange.value(Qt::ImSurroundingText).toString(), QStringLiteral("abcd"));

    // Incoming: "x" replaces "bc" (cursor 2, replacement from -1, length 2); the
    // text after is "axd" and a selection at 7 is brought back to 3.
    QInputMethodEvent commit(QString(), {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, 7, 0)});
    commit.setCommitString(QStringLiteral("x"), -1, 2);
    QCoreApplication::sendEvent(&editor, &commit);
    ASSERT_EQ(editor.events, 1);
    EXPECT_EQ(editor.commit, QStringLiteral("x"));
    ASSERT_EQ(editor.received.size(), 1);
    EXPECT_EQ(editor.received[0].start, 3);
    EXPECT_EQ(editor.received[0].length, 0);
    EXPECT_TRUE(commit.isAccepted());

    // An event within range reaches the editor as it was sent.
    QInputMethodEvent fine(QString(), {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, 1, 2)});
    QCoreApplication::sendEvent(&editor, &fine);
    ASSERT_EQ(editor.events, 2);
    EXPECT_EQ(editor.received[0].start, 1);
    EXPECT_EQ(editor.received[0].length, 2);
}

}  // namespace
