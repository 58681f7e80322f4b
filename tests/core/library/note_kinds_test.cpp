// The kind a plain note reads as, the recommended styles and the vault's
// paper colour hints, with a script engine as the reference for the patterns.
#include "core/library/icon_colors.h"
#include "core/library/note_kinds.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"
#include "support/helpers.h"
#include "support/node_oracle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace note_kinds_test {

using namespace library;

NoteKind kindOf(const QString& title, const QStringList& tags = {}, const QString& body = {}, bool chinese = false,
                NoteKind stored = NoteKind::note) {
    return effectiveKindOf(stored, title, tags, body, chinese);
}

TEST(NoteKinds, APlainNoteReadsAsTheFirstKindItsWordsSuggest) {
    struct Case {
        const char* why;
        QString title;
        QStringList tags;
        QString body;
        bool chinese;
        NoteKind stored;
        NoteKind expected;
    };
    const QList<Case> cases = {
        {"the date comes before meeting", QStringLiteral("2024-03-05 team meeting"), {}, {}, false, NoteKind::note, NoteKind::journal},
        {"task words before meeting", QStringLiteral("Notes"), {QStringLiteral("Meeting"), QStringLiteral("Todo")}, {}, false, NoteKind::note, NoteKind::task},
        {"one check box is not a task", QStringLiteral("Shopping"), {}, QStringLiteral("- [ ] milk"), false, NoteKind::note, NoteKind::note},
        {"two check boxes are", QStringLiteral("Shopping"), {}, QStringLiteral("- [ ] milk\n* [X] eggs"), false, NoteKind::note, NoteKind::task},
        {"Today starts a journal", QStringLiteral("Thoughts"), {}, QStringLiteral("\n  \nToday I walked"), false, NoteKind::note, NoteKind::journal},
        {"in any letter case", QStringLiteral("Thoughts"), {}, QStringLiteral("TODAY was long"), false, NoteKind::note, NoteKind::journal},
        {"今天 is the Chinese word", QStringLiteral("随笔"), {}, QStringLiteral("今天下雨"), true, NoteKind::note, NoteKind::journal},
        {"今天 in English is no journal", QStringLiteral("随笔"), {}, QStringLiteral("今天下雨"), false, NoteKind::note, NoteKind::note},
        {"Today in Chinese is no journal", QStringLiteral("Thoughts"), {}, QStringLiteral("Today I walked"), true, NoteKind::note, NoteKind::note},
        {"only the first line counts", QStringLiteral("Thoughts"), {}, QStringLiteral("walk\ntoday"), false, NoteKind::note, NoteKind::note},
        {"async holds sync", QStringLiteral("Async loading"), {}, {}, false, NoteKind::note, NoteKind::meeting},
        {"document holds doc", QStringLiteral("Design document"), {}, {}, false, NoteKind::note, NoteKind::reference},
        {"project words", QStringLiteral("Q3 roadmap"), {}, {}, false, NoteKind::note, NoteKind::project},
        {"meeting before project", QStringLiteral("Project review"), {}, {}, false, NoteKind::note, NoteKind::meeting},
        {"a stored kind is kept", QStringLiteral("Daily todo meeting"), {}, {}, false, NoteKind::project, NoteKind::project},
        {"body task words only without head ones", QStringLiteral("Plain"), {}, QStringLiteral("TODO: call"), false, NoteKind::note, NoteKind::task},
        {"a tag names the kind", QStringLiteral("Plain"), {QStringLiteral("Wiki")}, {}, false, NoteKind::note, NoteKind::reference},
        {"a Chinese dated title", QStringLiteral("2024年3月5日 周会"), {}, {}, true, NoteKind::note, NoteKind::journal},
        {"full-width digits are no date", QStringLiteral("２０２４-03 notes"), {}, {}, false, NoteKind::note, NoteKind::note},
        {"nothing suggests a kind", QStringLiteral("Groceries"), {}, QStringLiteral("milk"), false, NoteKind::note, NoteKind::note},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindOf(c.title, c.tags, c.body, c.chinese, c.stored), c.expected) << c.why;
    }
}

TEST(NoteKinds, ThePatternsAgreeWithTheScriptEngine) {
    const QStringList texts = {
        QStringLiteral("- [ ] a\r\n- [x] b\r\n"),
        QStringLiteral("\u3000- [ ] a\n\u3000*\u3000[X] b"),
        QStringLiteral("\n\n- [ ] a"),
        QStringLiteral("text - [ ] inline\n-[ ]tight"),
        QStringLiteral("- [y] no\n- [] no\n+ [ ] no"),
        QStringLiteral("- [ ]- [ ]\n\u2028- [ ]"),
        QStringLiteral("\u30002024-3 plan"),
        QStringLiteral("２０２４-03-05"),
        QStringLiteral("2024/12/31号"),
        QStringLiteral("2024年"),
        QStringLiteral("202-01"),
        QStringLiteral("\uFEFF2024-1 x"),
        QStringLiteral("\r\n \u3000\r\nToday\r\nlater"),
        QStringLiteral(""),
    };
    Json req = Json::object();
    req["texts"] = json::fromStringList(texts);
    const Json answer = ::askNode({testSourcePath(QStringLiteral("core/library/oracle/kinds_oracle.js"))}, req);
    ASSERT_TRUE(answer.is_array());
    ASSERT_EQ(answer.size(), size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Json& a = answer[size_t(i)];
        EXPECT_EQ(countCheckBoxLines(texts[i]), a["boxes"].get<int>()) << i;
        EXPECT_EQ(isDatedTitle(texts[i]), a["dated"].get<bool>()) << i;
        // As a body, a first line holding "today" makes a journal unless two boxes made a task.
        if (a["boxes"].get<int>() < 2) {
            const bool today = QString::fromStdString(a["first"].get<std::string>()).toLower().contains(u"today");
            EXPECT_EQ(kindOf(QStringLiteral("x"), {}, texts[i]) == NoteKind::journal, today) << i;
        }
    }
    // The cases the rule is known by.
    EXPECT_EQ(countCheckBoxLines(texts[0]), 2);
    EXPECT_FALSE(isDatedTitle(texts[7]));
    EXPECT_EQ(kindOf(QStringLiteral("x"), {}, texts[12]), NoteKind::journal);
}

TEST(NoteKinds, EachKindHasItsRecommendedStyle) {
    const NoteStyleOverride task = recommendedStyle(NoteKind::task);
    EXPECT_EQ(task.fontColorHex, QStringLiteral("#3D2800"));
    EXPECT_EQ(task.paperColorHex, QStringLiteral("#FFF8F0"));
    EXPECT_EQ(task.paperStyle, QStringLiteral("line"));
    EXPECT_FALSE(task.fontSize.has_value());
    for (NoteKind k : allNoteKinds()) {
        const NoteStyleOverride s = recommendedStyle(k);
        ASSERT_TRUE(s.paperColorHex.has_value());
        EXPECT_TRUE(parsePaperHex(*s.paperColorHex).has_value()) << noteKindName(k).toStdString();
        EXPECT_EQ(s.paperStyle, k == NoteKind::task ? QStringLiteral("line") : QStringLiteral("blank"));
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(StyleHints, TheFileIsOneCompactObjectInTheOrderNotesWereFirstRecorded) {
    StyleHints hints;
    EXPECT_TRUE(hints.set(QStringLiteral("n2"), QStringLiteral("#FFF8F0")));
    EXPECT_TRUE(hints.set(QStringLiteral("n1"), QStringLiteral("#EFF3E8")));
    EXPECT_TRUE(hints.set(QStringLiteral("n2"), QStringLiteral("#FAFAFA")));
    EXPECT_FALSE(hints.set(QStringLiteral("n2"), QStringLiteral("#FAFAFA")));
    EXPECT_EQ(hints.toBytes(), QByteArray(R"({"n2":"#FAFAFA","n1":"#EFF3E8"})"));
    EXPECT_TRUE(hints.set(QStringLiteral("n2"), std::nullopt));
    EXPECT_FALSE(hints.set(QStringLiteral("gone"), std::nullopt));
    EXPECT_EQ(hints.toBytes(), QByteArray(R"({"n1":"#EFF3E8"})"));
}

TEST(StyleHints, AMissingOrDamagedFileGivesNoHints) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(StyleHints::fileName());
    EXPECT_TRUE(StyleHints::read(dir.path()).isEmpty());

    writeFile(path, R"({"a":"#112233","b":"#445566"})");
    const StyleHints good = StyleHints::read(dir.path());
    EXPECT_EQ(good.hintFor(QStringLiteral("b")), QStringLiteral("#445566"));
    EXPECT_EQ(good.toBytes(), readAll(path));

    for (const QByteArray& bad : {QByteArray(R"({"a":"#112233")"), QByteArray(R"(["#112233"])"),
                                 QByteArray(R"({"a":"#112233","b":7})"), QByteArray("\xff\xfe")}) {
        writeFile(path, bad);
        EXPECT_TRUE(StyleHints::read(dir.path()).isEmpty()) << bad.toStdString();
    }
}

TEST(StyleHints, TheLibraryPaperTakesEachLevelInTurn) {
    AppSettings settings;
    settings.editorPaperColorHex = QStringLiteral("#101010");
    NoteMeta meta(QStringLiteral("n"));
    meta.kind = NoteKind::task;
    EXPECT_EQ(resolveNotePaperHex(meta, std::nullopt, settings), QStringLiteral("#101010"));

    NoteStyleOverride kindTheme;
    kindTheme.paperColorHex = QStringLiteral("#202020");
    settings.kindThemes.insert(NoteKind::task, kindTheme);
    EXPECT_EQ(resolveNotePaperHex(meta, std::nullopt, settings), QStringLiteral("#202020"));
    EXPECT_EQ(resolveNotePaperHex(meta, QStringLiteral("#303030"), settings), QStringLiteral("#303030"));

    NoteStyleOverride own;
    own.paperColorHex = QStringLiteral("#404040");
    meta.styleOverride = own;
    EXPECT_EQ(resolveNotePaperHex(meta, QStringLiteral("#303030"), settings), QStringLiteral("#404040"));
}

}  // namespace note_kinds_test
