// The date tree's groups, order and keys, and the topics bar's top tags.
#include "core/library/date_tree.h"
#include "models/note_model.h"
#include "support/qt_printers.h"

#include <QtCore/QDateTime>
#include <QtCore/QScopeGuard>
#include <gtest/gtest.h>

#include <ctime>

namespace date_tree_test {

using namespace library;
namespace dt = library::date_tree;

qint64 at(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC).toMSecsSinceEpoch(); }

EntryPtr note(const QString& title, std::optional<qint64> created, std::optional<qint64> updated, QStringList tags = {}) {
    NoteMeta m(title, std::move(tags));
    m.createdMs = created;
    m.updatedMs = updated;
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), m, QString());
}

QStringList render(const QList<dt::Row>& rows) {
    QStringList out;
    for (const dt::Row& r : rows) {
        switch (r.kind) {
        case dt::Row::Kind::year: out << QStringLiteral("%1 (%2)").arg(r.year).arg(r.count); break;
        case dt::Row::Kind::month: out << QStringLiteral(" %1 (%2)").arg(dt::monthName(r.month, false)).arg(r.count); break;
        case dt::Row::Kind::day: out << QStringLiteral("  %1 (%2)").arg(r.day, 2, 10, QLatin1Char('0')).arg(r.count); break;
        case dt::Row::Kind::note: out << QStringLiteral("   ") + r.note->title(); break;
        }
    }
    return out;
}

class DateTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        had_ = qEnvironmentVariableIsSet("TZ");
        old_ = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
    }
    void TearDown() override {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }
    QList<dt::Row> openAll(const EntryList& notes, const std::function<double(const NoteEntry&)>& score = {}) {
        // Each pass opens the rows the last one built.
        for (int i = 0; i < 3; ++i) {
            dt::build(notes, expanded, score);
            for (auto it = expanded.begin(); it != expanded.end(); ++it) it.value() = true;
        }
        return dt::build(notes, expanded, score);
    }
    QHash<QString, bool> expanded;

private:
    bool had_ = false;
    QByteArray old_;
};

TEST_F(DateTreeTest, YearsMonthsAndDaysRunNewestFirstAndStartCollapsed) {
    const EntryList notes = {note("jan", at(2024, 1, 5), at(2024, 1, 5)), note("dec", at(2023, 12, 31), at(2023, 12, 31)),
                             note("dec1", at(2023, 12, 1), at(2023, 12, 1)), note("mar", at(2024, 3, 2), at(2024, 3, 2))};
    EXPECT_EQ(render(dt::build(notes, expanded)), (QStringList{"2024 (2)", "2023 (2)"}));
    EXPECT_EQ(expanded.value(dt::yearKey(2024), true), false);
    EXPECT_FALSE(expanded.contains(dt::monthKey(2024, 3))) << "a closed year builds no months";
    EXPECT_EQ(render(openAll(notes)), (QStringList{"2024 (2)", " Mar (1)", "  02 (1)", "   mar", " Jan (1)", "  05 (1)",
                                                   "   jan", "2023 (2)", " Dec (2)", "  31 (1)", "   dec", "  01 (1)",
                                                   "   dec1"}));
    EXPECT_TRUE(expanded.contains("Y2024-M3"));
    EXPECT_TRUE(expanded.contains("D2024-03-02"));
}

TEST_F(DateTreeTest, ANoteWithoutCreationTimeGoesByItsUpdateTimeAndOneWithNeitherByTheEpoch) {
    const EntryList notes = {note("updated only", std::nullopt, at(2022, 6, 9)), note("neither", std::nullopt, std::nullopt)};
    EXPECT_EQ(render(openAll(notes)),
              (QStringList{"2022 (1)", " Jun (1)", "  09 (1)", "   updated only", "1970 (1)", " Jan (1)", "  01 (1)", "   neither"}));
}

TEST_F(DateTreeTest, ADaysNotesGoByScoreWithAQueryThenByUpdateTime) {
    const qint64 day = at(2024, 5, 1, 8);
    const EntryList notes = {note("a", day, day + 1000), note("b", day, day + 3000), note("c", day, day + 2000)};
    EXPECT_EQ(render(openAll(notes)).mid(3), (QStringList{"   b", "   c", "   a"}));
    const auto score = [](const NoteEntry& n) { return n.title() == QLatin1String("a") ? 5.0 : 1.0; };
    EXPECT_EQ(render(openAll(notes, score)).mid(3), (QStringList{"   a", "   b", "   c"}));
    EXPECT_EQ(dt::monthName(5, true), QStringLiteral("5月"));
}

TEST(TopTagsTest, CountsTrimmedNamesAndKeepsTheFirstEight) {
    EXPECT_TRUE(dt::topTags({}).isEmpty());
    EXPECT_TRUE(dt::topTags({note("x", 1, 1, {" ", ""})}).isEmpty());
    EntryList notes = {note("1", 1, 1, {"work", " work "}), note("2", 1, 1, {"work "})};
    for (const char* t : {"b", "a", "c", "d", "e", "f", "g", "h"}) notes << note(t, 1, 1, {QString::fromLatin1(t)});
    // "work" three times, then eight names once each, by name: "h" is the ninth.
    EXPECT_EQ(dt::topTags(notes), (QStringList{"work", "a", "b", "c", "d", "e", "f", "g"}));
}

}  // namespace date_tree_test
