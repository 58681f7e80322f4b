#include "services/enc_store/repo_io.h"

#include <gtest/gtest.h>

#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

// The open's check that the index still holds the bytes the password check
// opened: read in pieces, so a difference past the first piece, a file that
// is a prefix of the bytes or runs on past them, and no file at all must all
// tell it apart from the same bytes.
TEST(RepoIoHoldsExactly, TellsTheSameBytesFromAnyOtherFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three and a half pieces of varied bytes.
    QByteArray bytes;
    for (int i = 0; i < 224 * 1024; ++i) bytes.append(char((i * 131) % 251));
    QByteArray lastDiffers = bytes;
    lastDiffers.back() = char(lastDiffers.back() ^ 1);
    QByteArray pieceEdgeDiffers = bytes;
    pieceEdgeDiffers[64 * 1024] = char(pieceEdgeDiffers[64 * 1024] ^ 1);
    const struct {
        const char* what;
        std::optional<QByteArray> file;  // nullopt: no file
        bool same;
    } cases[] = {
        {"the same bytes", bytes, true},
        {"the last byte differs", lastDiffers, false},
        {"the first byte of the second piece differs", pieceEdgeDiffers, false},
        {"shorter", bytes.left(bytes.size() - 1), false},
        {"longer", bytes + 'x', false},
        {"empty", QByteArray(), false},
        {"missing", std::nullopt, false},
    };
    const QString path = QDir(dir.path()).filePath(QStringLiteral("index.json.enc"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(*c.file), c.file->size());
        }
        EXPECT_EQ(enc_io::holdsExactly(path, bytes), c.same);
    }
    // A folder where the file was is no file of those bytes either.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(enc_io::holdsExactly(path, bytes));
    // Nothing expected and an empty file: the same (no bytes either way).
    const QString emptyFile = QDir(dir.path()).filePath(QStringLiteral("empty"));
    QFile e(emptyFile);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    EXPECT_TRUE(enc_io::holdsExactly(emptyFile, QByteArrayView()));
}
