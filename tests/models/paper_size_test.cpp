#include "models/paper_size.h"

#include "support/qt_printers.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PaperSize, FormatsInDeclarationOrder) {
    struct Case {
        PaperSize size;
        double w, h;
        const char* label;
        QString dimension;
    };
    const Case cases[] = {
        {PaperSize::a4, 595, 842, "A4", QStringLiteral("210×297mm")},
        {PaperSize::letter, 612, 792, "Letter", QStringLiteral("8.5×11\"")},
        {PaperSize::legal, 612, 1008, "Legal", QStringLiteral("8.5×14\"")},
        {PaperSize::a5, 420, 595, "A5", QStringLiteral("148×210mm")},
    };
    ASSERT_EQ(PaperSize::values().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PaperSize::values()[i], c.size);
        EXPECT_EQ(c.size.size(), QSizeF(c.w, c.h));
        EXPECT_EQ(c.size.landscapeSize(), QSizeF(c.h, c.w));
        EXPECT_EQ(c.size.label(), QString::fromLatin1(c.label));
        EXPECT_EQ(c.size.dimensionText(), c.dimension);
    }
}

// The system's paper database, rounded to whole points, agrees.
TEST(PaperSize, MatchesThePaperDatabase) {
    const QString paperconf = QStandardPaths::findExecutable(QStringLiteral("paperconf"));
    ASSERT_FALSE(paperconf.isEmpty()) << "paperconf (libpaper-utils) is needed";
    for (PaperSize size : PaperSize::values()) {
        SCOPED_TRACE(size.label().toStdString());
        QProcess p;
        p.start(paperconf, {QStringLiteral("-p"), size.label().toLower(), QStringLiteral("-s")});
        ASSERT_TRUE(p.waitForFinished(10000));
        const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(std::round(parts[0].toDouble()), size.width());
        EXPECT_EQ(std::round(parts[1].toDouble()), size.height());
    }
}

TEST(PaperSize, FromPresetId) {
    struct Case {
        const char* id;
        PaperSize fallback;
        PaperSize expected;
    };
    const Case cases[] = {
        {"LETTER", PaperSize::a4, PaperSize::letter}, {"letter", PaperSize::a4, PaperSize::letter},
        {"Letter", PaperSize::a5, PaperSize::letter}, {"Legal", PaperSize::a4, PaperSize::legal},
        {"A5", PaperSize::a4, PaperSize::a5},         {"a4", PaperSize::letter, PaperSize::a4},
        {"Custom", PaperSize::a4, PaperSize::a4},     {"Custom", PaperSize::letter, PaperSize::letter},
        {"", PaperSize::legal, PaperSize::legal},     {" A4", PaperSize::a5, PaperSize::a5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PaperSize::fromPresetId(QString::fromLatin1(c.id), c.fallback), c.expected);
    }
    EXPECT_EQ(PaperSize::fromPresetId(QStringLiteral("Custom")), PaperSize::a4);
}

TEST(PaperSize, DefaultForLocale) {
    struct Case {
        const char* locale;
        PaperSize expected;
    };
    const Case cases[] = {
        {"en-US", PaperSize::letter}, {"fr-CA", PaperSize::letter}, {"en_US.UTF-8", PaperSize::letter},
        {"en-GB", PaperSize::a4},     {"zh-CN", PaperSize::a4},     {"zh-Hans-CN", PaperSize::a4},
        {"en", PaperSize::a4},        {"", PaperSize::a4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(PaperSize::getDefaultForLocale(QString::fromLatin1(c.locale)), c.expected);
    }
    EXPECT_EQ(PaperSize::getDefaultForLocale(QLocale(QLocale::English, QLocale::Canada)), PaperSize::letter);
    EXPECT_EQ(PaperSize::getDefaultForLocale(QLocale(QLocale::German, QLocale::Germany)), PaperSize::a4);
}

}  // namespace
