// The mark of an open vault: held by one open at a time, taken over once
// its holder is gone or, for another machine's, once it has not been seen
// for long; and the folders a process opened read-only take no write.
#include "core/vault/vault_open_mark.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "support/coro.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

namespace vault_open_mark_test {

constexpr qint64 kNow = 1'800'000'000'000LL;

class VaultOpenMarkTest : public ::testing::Test {
protected:
    QString markFile() const { return QDir(tmp.path()).filePath(QLatin1String(VaultOpenMark::kFileName)); }
    void writeMark(const char* host, qint64 seenMs) {
        QFile f(markFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json::dump(Json{{"user", "bea"}, {"host", host}, {"pid", 4242}, {"opened_ms", seenMs}, {"seen_ms", seenMs}}));
    }
    QTemporaryDir tmp;
};

TEST_F(VaultOpenMarkTest, OneOpenHoldsItAndItIsTakenOverOnceItsHolderIsGone) {
    VaultOpenMark::Outcome first = VaultOpenMark::take(tmp.path(), kNow);
    ASSERT_TRUE(first.taken);
    EXPECT_FALSE(first.heldBy);
    // Another open of the folder (another app; another open here behaves alike) is told who has it.
    const VaultOpenMark::Outcome second = VaultOpenMark::take(tmp.path(), kNow + 1);
    EXPECT_FALSE(second.taken);
    ASSERT_TRUE(second.heldBy);
    EXPECT_EQ(second.heldBy->pid, qint64(::getpid()));
    EXPECT_EQ(second.heldBy->host, QSysInfo::machineHostName());
    EXPECT_EQ(second.heldBy->openedMs, kNow);

    // Its holder gone (its lock with it): taken over without a question.
    first.taken.reset();
    const VaultOpenMark::Outcome third = VaultOpenMark::take(tmp.path(), kNow + 2);
    ASSERT_TRUE(third.taken);
    VaultOpenMark::release(third.taken);
    EXPECT_EQ(QFileInfo(markFile()).size(), 0) << "a released mark names nobody";
}

TEST_F(VaultOpenMarkTest, AnotherMachinesMarkHoldsOnlyWhileItWasSeenLately) {
    const struct {
        const char* what;
        qint64 seenAgoMs;
        bool held;
    } cases[] = {
        {"seen a minute ago", 60'000, true},
        {"seen just within the limit", VaultOpenMark::kStaleAfterMs - 1, true},
        {"not seen for long", VaultOpenMark::kStaleAfterMs + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeMark("far-away-host", kNow - c.seenAgoMs);
        const VaultOpenMark::Outcome o = VaultOpenMark::take(tmp.path(), kNow);
        EXPECT_EQ(bool(o.heldBy), c.held);
        EXPECT_EQ(bool(o.taken), !c.held);
        if (o.heldBy) EXPECT_EQ(o.heldBy->host, QStringLiteral("far-away-host"));
        VaultOpenMark::release(o.taken);
    }
}

TEST(ReadOnlyFolders, NothingIsWrittenIntoAFolderOpenedReadOnly) {
    QTemporaryDir tmp;
    const QString vault = QDir(tmp.path()).filePath(QStringLiteral("vault"));
    const QString other = QDir(tmp.path()).filePath(QStringLiteral("vault-2"));
    ASSERT_TRUE(QDir().mkpath(vault));
    private_files::setReadOnlyFolders({vault});
    EXPECT_THROW(atomic_file::replaceFile(QDir(vault).filePath(QStringLiteral("notes/n.json.enc")), "x"), IoError);
    EXPECT_THROW(AtomicWriter().writeBlocking(QDir(vault).filePath(QStringLiteral("index.json.enc")), "x"), IoError);
    EXPECT_FALSE(private_files::makeFolders(QDir(vault).filePath(QStringLiteral("notes"))));
    QFile f(QDir(vault).filePath(QStringLiteral("style_hints.json")));
    EXPECT_FALSE(private_files::openForWriting(f, QIODevice::WriteOnly));
    EXPECT_EQ(QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // A folder whose name only begins alike is another folder.
    atomic_file::replaceFile(QDir(other).filePath(QStringLiteral("n.json.enc")), "x");
    EXPECT_TRUE(QFileInfo::exists(QDir(other).filePath(QStringLiteral("n.json.enc"))));
    private_files::setReadOnlyFolders({});
    atomic_file::replaceFile(QDir(vault).filePath(QStringLiteral("n.json.enc")), "x");
    EXPECT_TRUE(QFileInfo::exists(QDir(vault).filePath(QStringLiteral("n.json.enc"))));
}

}  // namespace vault_open_mark_test
