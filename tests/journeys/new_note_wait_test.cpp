// The wait for a new note's caret must not pass on the note open before it:
// a busy application answers with maps of that note while the click waits.
#include "journeys/journey.h"

#include <gtest/gtest.h>

namespace journeys::new_note_wait {

// One item of the main window; `extra` adds its text, kind or hides it.
QString item(const QString& name, bool focus = false, const QString& extra = QString()) {
    return QStringLiteral(R"({"name":"%1","x":10,"y":10,"width":100,"height":24,"visible":true,"enabled":true,"focus":%2%3})")
        .arg(name, focus ? QStringLiteral("true") : QStringLiteral("false"), extra);
}

QString body(const QString& text, bool focus = true) {
    return item(QStringLiteral("editorBlock1"), focus,
                QStringLiteral(R"(,"kind":"paragraph","text":"%1")").arg(text));
}

QString hidden(const QString& name) {
    return QStringLiteral(R"({"name":"%1","x":0,"y":0,"width":0,"height":0,"visible":false,"enabled":true,"focus":false})").arg(name);
}

ItemMap mapOf(const QStringList& items) {
    const QString text = QStringLiteral(R"({"serial":1,"answered":1,"pid":1,"windows":[{"title":"Main","id":7,"x":0,"y":0,)"
                                        R"("width":1200,"height":765,"active":true,"items":[%1]}]})")
                             .arg(items.join(QLatin1Char(',')));
    const std::optional<ItemMap> m = ItemMap::fromText(text.toUtf8());
    EXPECT_TRUE(m) << text.toStdString();
    return m.value_or(ItemMap());
}

struct Case {
    const char* what;
    QStringList before;
    QStringList now;
    bool passes;
};

TEST(NewNoteWait, PassesOnlyOnTheNoteTheClickMade) {
    const QString tab0 = item(QStringLiteral("tab0"));
    const QString tab1 = item(QStringLiteral("tab1"));
    const QString tab2 = item(QStringLiteral("tab2"));
    const QString home = item(QStringLiteral("homePage"));
    const QString emptyBody = body(QString());
    const QList<Case> cases = {
        {"the first note, from a page without one", {home}, {tab0, emptyBody}, true},
        {"its body holds only a zero-width space", {home}, {tab0, body(QStringLiteral("\u200B"))}, true},
        {"still opening: no caret yet", {home}, {tab0}, false},
        {"the caret in a table, not a paragraph", {home},
         {tab0, item(QStringLiteral("editorBlock0"), true, QStringLiteral(R"(,"kind":"table","text":"")"))}, false},
        {"after a note with text, the new one's empty body", {tab0, body(QStringLiteral("roses"))}, {tab0, tab1, emptyBody}, true},
        {"after a note with text, that note still open", {tab0, body(QStringLiteral("roses"))}, {tab0, body(QStringLiteral("roses"))}, false},
        // The last new note's empty body: what a map written before the click shows.
        {"the last new note still open", {tab0, emptyBody}, {tab0, emptyBody}, false},
        {"its tab added, its editor not there yet", {tab0, emptyBody}, {tab0, tab1}, false},
        {"its tab added, the caret in its body", {tab0, emptyBody}, {tab0, tab1, emptyBody}, true},
        {"the strip scrolled: the first tabs out of it", {hidden(QStringLiteral("tab0")), tab1, emptyBody},
         {hidden(QStringLiteral("tab0")), hidden(QStringLiteral("tab1")), tab2, emptyBody}, true},
        {"without tabs, the same note's card alone", {item(QStringLiteral("card_a")), emptyBody},
         {item(QStringLiteral("card_a")), emptyBody}, false},
        {"without tabs, a new card", {item(QStringLiteral("card_a")), emptyBody},
         {item(QStringLiteral("card_b")), item(QStringLiteral("card_a")), emptyBody}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(caretInTheNewNotesBody(mapOf(c.before), mapOf(c.now)), c.passes);
    }
}

}  // namespace journeys::new_note_wait
