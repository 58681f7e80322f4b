// A start on a moved clock sees the machine's fonts as any other process
// does, and keeps the caches its moved file times make to itself, where
// the next process on the real clock would find the machine's stale.
#include "journeys/journey.h"
#include "support/missing_package.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <algorithm>

namespace journeys::moved_clock_fonts_test {

struct Listing {
    bool ran = false;
    QByteArray fonts;
};

Listing fontsSeenWith(const QMap<QString, QString>& moved) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) env.insert(it.key(), it.value());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file} %{index} %{family}\\n")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    std::sort(lines.begin(), lines.end());
    return {true, lines.join('\n')};
}

// The cache files of a folder with their modification times.
QMap<QString, qint64> cachesIn(const QString& folder) {
    QMap<QString, qint64> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.cache-*")}, QDir::Files)) {
        out.insert(f.fileName(), f.lastModified().toMSecsSinceEpoch());
    }
    return out;
}

TEST(MovedClockFonts, TheSameFontsAndCachesOfItsOwnThatItsNextStartTakes) {
    if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty()) GTEST_SKIP() << missingPackage("fontconfig", QStringLiteral("fc-list is missing"));
    // An offset no journey uses: a process on this very clock elsewhere on the
    // machine may have left the machine's caches fresh for it.
    const QMap<QString, QString> moved = clockMovedBy(QStringLiteral("-3h"));
    const QString config = moved.value(QStringLiteral("FONTCONFIG_FILE"));
    ASSERT_FALSE(config.isEmpty()) << "the moved clock keeps the machine's font caches";
    const QString caches = QFileInfo(config).absoluteDir().filePath(QStringLiteral("cache"));

    const Listing real = fontsSeenWith({});
    const Listing first = fontsSeenWith(moved);
    ASSERT_TRUE(real.ran && first.ran);
    EXPECT_FALSE(real.fonts.isEmpty());
    EXPECT_EQ(first.fonts, real.fonts);
    // Its file times moved, the machine's caches are stale to it: it wrote its own.
    const QMap<QString, qint64> written = cachesIn(caches);
    EXPECT_FALSE(written.isEmpty()) << qPrintable(caches);

    // The next start on the same clock finds them fresh and writes none.
    const Listing second = fontsSeenWith(moved);
    ASSERT_TRUE(second.ran);
    EXPECT_EQ(second.fonts, real.fonts);
    EXPECT_EQ(cachesIn(caches), written);
}

}  // namespace journeys::moved_clock_fonts_test
