#include "core/window_manager/window_registry.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <functional>

#include <sys/stat.h>

// Named, and holding the tests too, so the folder's unity batch keeps each
// file's helpers apart.
namespace tessik::detail_window_registry_test {

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void overwrite(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

unsigned modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}


TEST(WindowRegistryTest, FirstUseMakesAPrivateFolderAndAnEmptyRegistry) {
    QTemporaryDir support;
    WindowRegistry registry(support.path());
    EXPECT_EQ(runSync(registry.findNoteWindow(QStringLiteral("n1"))), std::nullopt);
    const QString folder = QDir(support.path()).filePath(QStringLiteral(".tessik"));
    const QString file = QDir(folder).filePath(QStringLiteral("window_registry.json"));
    EXPECT_EQ(contents(file), QByteArray("{}"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);

    // A folder left wider by an older build is narrowed.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    WindowRegistry again(support.path());
    runSync(again.registerNote(QStringLiteral("n1"), 0));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(WindowRegistryTest, ChangesKeepFileOrderAndAreWrittenCompactly) {
    QTemporaryDir support;
    WindowRegistry registry(support.path());
    const QString file = registry.filePath();
    runSync(registry.registerNote(QStringLiteral("a"), 0));
    runSync(registry.registerNote(QStringLiteral("b"), 3));
    runSync(registry.registerNote(QStringLiteral("c"), 7));
    runSync(registry.registerNote(QStringLiteral("d"), 3));
    // Re-registering keeps the entry's place.
    runSync(registry.registerNote(QStringLiteral("a"), 3));
    EXPECT_EQ(contents(file), QByteArray(R"({"a":3,"b":3,"c":7,"d":3})"));
    EXPECT_EQ(runSync(registry.getWindowNotes(3)), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(runSync(registry.getWindowNotes(42)), QStringList{});
    EXPECT_EQ(runSync(registry.findNoteWindow(QStringLiteral("c"))), 7);

    runSync(registry.unregisterNote(QStringLiteral("missing")));
    runSync(registry.unregisterNote(QStringLiteral("b")));
    EXPECT_EQ(contents(file), QByteArray(R"({"a":3,"c":7,"d":3})"));
    runSync(registry.cleanupWindow(3));
    EXPECT_EQ(contents(file), QByteArray(R"({"c":7})"));
}

TEST(WindowRegistryTest, StaleCleanupKeepsTheMainWindowAndLiveWindows) {
    struct Case {
        const char* name;
        QList<int> live;
        QByteArray expected;
    };
    const QList<Case> cases{
        {"no live sub-window keeps exactly window 0", {}, R"({"m1":0,"m2":0})"},
        {"live windows stay", {4}, R"({"m1":0,"s4":4,"m2":0})"},
        {"all live", {4, 9}, R"({"m1":0,"s4":4,"s9":9,"m2":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir support;
        WindowRegistry registry(support.path());
        overwrite(registry.filePath(), R"({"m1":0,"s4":4,"s9":9,"m2":0})");
        runSync(registry.cleanupStaleEntries(c.live));
        EXPECT_EQ(contents(registry.filePath()), c.expected);
    }
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The writer replaces the file, so a write shows as a new inode.
TEST(WindowRegistryTest, AnEditThatChangesNothingLeavesTheFileAlone) {
    struct Case {
        const char* name;
        QByteArray before;
        std::function<QCoro::Task<void>(WindowRegistry&)> edit;
        bool written;
        QByteArray after;
    };
    const QList<Case> cases{
        {"cleanup with every window live", R"({"a":0,"b":4})",
         [](WindowRegistry& r) { return r.cleanupStaleEntries({4}); }, false, R"({"a":0,"b":4})"},
        {"cleanup of a window with no notes", R"({"a":0})", [](WindowRegistry& r) { return r.cleanupWindow(7); },
         false, R"({"a":0})"},
        {"the same window again", R"({"a":3})", [](WindowRegistry& r) { return r.registerNote(QStringLiteral("a"), 3); }, false,
         R"({"a":3})"},
        {"a note that is not there", "{}", [](WindowRegistry& r) { return r.unregisterNote(QStringLiteral("x")); }, false, "{}"},
        {"a real change", R"({"a":0,"b":4})", [](WindowRegistry& r) { return r.cleanupStaleEntries({}); }, true,
         R"({"a":0})"},
        {"an unreadable file is written anew", "not json", [](WindowRegistry& r) { return r.cleanupWindow(7); },
         true, "{}"},
        {"so is one in another layout", R"({ "a": 0 })", [](WindowRegistry& r) { return r.cleanupWindow(7); },
         true, R"({"a":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir support;
        WindowRegistry registry(support.path());
        const QString file = registry.filePath();
        overwrite(file, c.before);
        const ino_t before = inodeOf(file);
        runSync(c.edit(registry));
        EXPECT_EQ(contents(file), c.after);
        EXPECT_EQ(inodeOf(file) != before, c.written);
    }
}

TEST(WindowRegistryTest, AnUnreadableRegistryCountsAsEmpty) {
    const QList<QByteArray> bad{R"({"a":0,"b":"3"})", R"({"a":1.5})", "[1,2]", "not json", ""};
    for (const QByteArray& text : bad) {
        SCOPED_TRACE(text.constData());
        QTemporaryDir support;
        WindowRegistry registry(support.path());
        overwrite(registry.filePath(), text);
        EXPECT_TRUE(runSync(registry.read()).isEmpty());
        EXPECT_EQ(runSync(registry.findNoteWindow(QStringLiteral("a"))), std::nullopt);
        runSync(registry.registerNote(QStringLiteral("n"), 2));
        EXPECT_EQ(contents(registry.filePath()), QByteArray(R"({"n":2})"));
    }
}

}  // namespace tessik::detail_window_registry_test
