// A creation date from a file name, with the calendar's roll-over, and the
// file's times when the name holds none.
#include "import/created_date_guess.h"

#include <gtest/gtest.h>

namespace tessik::detail_created_date_guess_test {

TEST(CreatedDateGuess, DatesInFileNames) {
    const std::pair<const char*, QDate> cases[] = {
        {"2024-03-05 Meeting.md", QDate(2024, 3, 5)},
        {"Report_20231231_final.md", QDate(2023, 12, 31)},
        {"x 2024-13-01.md", QDate(2025, 1, 1)},       // month 13
        {"x 2024-01-32.md", QDate(2024, 2, 1)},       // day 32 of January
        {"x 2024-03-00.md", QDate(2024, 2, 29)},      // day 0: the month before's last
        {"x 2024-00-10.md", QDate(2023, 12, 10)},     // month 0
        {"12345678.md", QDate(1238, 10, 17)},         // year 1234, month 56, day 78
        {"a 2020-01-02 b 20210304.md", QDate(2020, 1, 2)},  // the dashed form first
        {"20210304 then 2020-01-02.md", QDate(2020, 1, 2)},
        {"notes.20240102", QDate()},                  // only in the extension
    };
    for (const auto& [name, day] : cases) {
        const std::optional<QDate> got = created_date_guess::dateInFileName(QString::fromUtf8(name));
        EXPECT_EQ(got.value_or(QDate()), day) << name;
    }
    for (const char* none : {"Q1-2024-1-5.md", "1234567.md", "２０２４-０１-０２.md", "plain.md"})
        EXPECT_FALSE(created_date_guess::dateInFileName(QString::fromUtf8(none))) << none;
}

TEST(CreatedDateGuess, TheNamesDateAtMidnightElseTheEarlierFileTime) {
    const QDateTime changed(QDate(2022, 5, 1), QTime(9, 0));
    const QDateTime modified(QDate(2022, 4, 1), QTime(9, 0));
    EXPECT_EQ(created_date_guess::inferCreated(QStringLiteral("2024-03-05 a.md"), changed, modified),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(created_date_guess::inferCreated(QStringLiteral("a.md"), changed, modified), modified);
    EXPECT_EQ(created_date_guess::inferCreated(QStringLiteral("a.md"), modified, changed), modified);
    EXPECT_EQ(created_date_guess::inferCreated(QStringLiteral("a.md"), QDateTime(), changed), changed);
}

}  // namespace tessik::detail_created_date_guess_test
