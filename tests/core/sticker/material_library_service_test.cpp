#include "core/sticker/material_library_service.h"

#include "foundation/crypto/crypto_core.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "support/image_bytes.h"
#include "support/qt_printers.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace material_library_service_test {

QByteArray png(int w, int h, QRgb colour = 0xFF3366CC) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return test_images::encode(image, "PNG");
}

struct MaterialLibraryTest : ::testing::Test {
    QTemporaryDir support;
    MemoryKeychain keychain{true};
    std::unique_ptr<MaterialLibraryService> library = make();
    std::unique_ptr<MaterialLibraryService> make() {
        return std::make_unique<MaterialLibraryService>(
            MaterialLibraryService::Options{QDir(support.path()).filePath("material_library"), &keychain, [] { return qint64(1767225600000); }});
    }
    QString folder() const { return QDir(support.path()).filePath("material_library"); }
    AddPngResult add(const QByteArray& bytes) { return runSync(library->addPng(bytes)); }
    QString token(const QByteArray& bytes) { return add(bytes).error.value_or(QStringLiteral("<added>")); }
};

TEST_F(MaterialLibraryTest, AdditionsAreCheckedInOrderAndEachCheckHasItsToken) {
    EXPECT_EQ(token(png(4, 4)), "not_initialized");
    ASSERT_TRUE(runSync(library->init()));
    // Exactly 2 MiB passes the size check (a PNG reader stops at its end), one byte more does not.
    QByteArray twoMiB = png(8, 8);
    twoMiB.append(QByteArray(MaterialLibraryService::kMaxBytes - twoMiB.size(), '\0'));
    QByteArray broken = png(8, 8);
    broken.truncate(40);
    QImage jpegImage(16, 16, QImage::Format_RGB32);
    jpegImage.fill(Qt::green);
    const QByteArray jpeg = test_images::encode(jpegImage, "JPG");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* token;
    } cases[] = {
        {"one byte over 2 MiB", twoMiB + QByteArray(1, '\0'), "too_large"},
        {"exactly 2 MiB", twoMiB, "<added>"},
        {"text", QByteArray("hello, not an image"), "invalid_png"},
        {"a GIF", test_images::encode(jpegImage, "GIF").isEmpty() ? QByteArray("GIF89a....") : test_images::encode(jpegImage, "GIF"), "invalid_png"},
        {"a BMP", test_images::encode(jpegImage, "BMP"), "invalid_png"},
        {"a PNG signature over broken data", broken, "invalid_png"},
        {"a PNG cut after its first rows", png(30, 30, 0xFF102030).left(60), "invalid_png"},
        {"2049 wide", png(2049, 10), "too_big_dim"},
        {"2048 square", png(2048, 2048), "<added>"},
        {"a JPEG", jpeg, "<added>"},
    };
    for (const auto& c : cases) EXPECT_EQ(token(c.bytes), c.token) << c.name;
    // The JPEG is kept as it came.
    const QList<MaterialLibraryItem> items = runSync(library->listItems());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.first().sha256, crypto_core::sha256Hex(jpeg));
    library->dispose();
    EXPECT_EQ(runSync(library->readBytes(items.first().resourceId)), jpeg);
    EXPECT_EQ(items.first().displayName, "Custom " + items.first().resourceId.mid(5));
    EXPECT_EQ(items.first().addedAtMs, 1767225600000);
}

TEST_F(MaterialLibraryTest, ACallerDuringTheFirstInitWaitsForItsAnswer) {
    // The window's start and a vault's opening both ask; the later one must not read "off".
    auto first = library->init();
    auto second = library->init();
    EXPECT_TRUE(runSync(std::move(second)));
    EXPECT_TRUE(runSync(std::move(first)));
    EXPECT_TRUE(library->initDone());
    EXPECT_TRUE(runSync(library->init()));
}

TEST_F(MaterialLibraryTest, TheSameBytesTwiceGiveTheFirstItemAndAFullLibraryRefusesOnlyNewImages) {
    ASSERT_TRUE(runSync(library->init()));
    const AddPngResult first = add(png(5, 5));
    ASSERT_TRUE(first.item);
    EXPECT_EQ(library->revision(), 1);
    EXPECT_EQ(add(png(5, 5)).item, first.item);
    EXPECT_EQ(library->revision(), 1);
    for (int i = 1; i < MaterialLibraryService::kMaxItems; ++i) ASSERT_TRUE(add(png(3, 3, 0xFF000000u | uint(i))).item) << i;
    EXPECT_EQ(runSync(library->listItems()).size(), 100);
    EXPECT_EQ(token(png(6, 6)), "full");
    EXPECT_EQ(add(png(5, 5)).item, first.item);
}

TEST_F(MaterialLibraryTest, FilesAreNonceCiphertextTagUnderTheKeychainsKeyAsAnotherAesGcmReadsThem) {
    ASSERT_TRUE(runSync(library->init()));
    const QByteArray image = png(7, 3);
    const AddPngResult added = add(image);
    ASSERT_TRUE(added.item);
    const std::optional<QString> key = keychain.peek(MachineBoundCipher::kKeyEntry);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 44);
    EXPECT_FALSE(keychain.peek(MachineBoundCipher::kProbeEntry));
    const QString blob = QDir(folder()).filePath("blobs/" + added.item->resourceId.mid(5) + ".bin");
    const QString index = QDir(folder()).filePath(".index.json.enc");
    const QString script = QStringLiteral(
        "import base64,sys\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "k=AESGCM(base64.b64decode(sys.argv[1]))\n"
        "for p in sys.argv[2:]:\n"
        "  d=open(p,'rb').read()\n"
        "  sys.stdout.write(k.decrypt(d[:12],d[12:],None).hex()+'\\n')\n");
    QProcess p;
    p.start("python3", {"-c", script, *key, blob, index});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(QByteArray::fromHex(lines[0]), image);
    const QByteArray plainIndex = QByteArray::fromHex(lines[1]);
    EXPECT_EQ(plainIndex, QByteArray("[{\"resourceId\":\"") + added.item->resourceId.toUtf8() +
                              "\",\"displayName\":\"Custom " + added.item->resourceId.mid(5).toUtf8() +
                              "\",\"addedAtMs\":1767225600000,\"sha256\":\"" + crypto_core::sha256Hex(image).toUtf8() +
                              "\",\"etag\":null,\"lastModifiedRemoteMs\":null}]");
}

TEST_F(MaterialLibraryTest, AKeychainThatLostItsKeyLeavesTheItemsAsTheyWereAndTheLibraryOff) {
    ASSERT_TRUE(runSync(library->init()));
    ASSERT_TRUE(add(png(4, 9)).item);
    QFile index(QDir(folder()).filePath(".index.json.enc"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray before = index.readAll();
    index.close();
    runSync(keychain.remove(MachineBoundCipher::kKeyEntry));
    // The next start of the application.
    library = make();
    EXPECT_FALSE(runSync(library->init()));
    EXPECT_FALSE(keychain.peek(MachineBoundCipher::kKeyEntry));
    EXPECT_FALSE(library->disabledReason().isEmpty());
    EXPECT_EQ(token(png(2, 2)), "not_initialized");
    EXPECT_TRUE(runSync(library->listItems()).isEmpty());
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), before);
    EXPECT_EQ(QDir(QDir(folder()).filePath("blobs")).entryList(QDir::Files).size(), 1);
}

TEST_F(MaterialLibraryTest, AnIndexThatDoesNotOpenIsNeverWrittenOver) {
    ASSERT_TRUE(runSync(library->init()));
    ASSERT_TRUE(add(png(4, 4)).item);
    QFile index(QDir(folder()).filePath(".index.json.enc"));
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    QByteArray bytes = index.readAll();
    bytes[20] = char(bytes[20] ^ 0x55);
    index.seek(0);
    index.write(bytes);
    index.close();
    library = make();
    ASSERT_TRUE(runSync(library->init()));
    EXPECT_TRUE(runSync(library->listItems()).isEmpty());
    EXPECT_EQ(token(png(9, 9)), "write_failed");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), bytes);
}

TEST_F(MaterialLibraryTest, OnlyACanonicalLibraryIdIsReadAndARemovedItemStaysReadable) {
    ASSERT_TRUE(runSync(library->init()));
    const AddPngResult added = add(png(6, 2));
    ASSERT_TRUE(added.item);
    const QString id = added.item->resourceId;
    // A file beside the blobs that a crafted id would name.
    QFile outside(QDir(folder()).filePath("secret.bin"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    for (const char* bad : {"user-", "user-../secret", "sticker-heart", "user-3F2A8C1E-0B7D-4E55-9A61-2D4F7C9E8B10",
                            "user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10"}) {
        EXPECT_FALSE(runSync(library->readBytes(bad))) << bad;
    }
    EXPECT_TRUE(runSync(library->removeItem(id)));
    EXPECT_EQ(library->revision(), 2);
    EXPECT_FALSE(runSync(library->removeItem(id)));
    EXPECT_EQ(library->revision(), 2);
    EXPECT_TRUE(runSync(library->listItems()).isEmpty());
    library->dispose();
    EXPECT_EQ(runSync(library->readBytes(id)), png(6, 2));
    EXPECT_EQ(runSync(library->currentPack()).items.size(), 0);
}

TEST(MaterialLibraryCipher, ShortOrForgedDataDoesNotOpenAndAnEmptyTextSealsTo28Bytes) {
    const SecureBytes key = crypto_core::randKey();
    try {
        MachineBoundCipher::open(key, QByteArray(27, 'a'));
        FAIL() << "27 bytes opened";
    } catch (const CryptoError& e) {
        EXPECT_EQ(e.message(), "ciphertext too short (27 bytes)");
    }
    const QByteArray sealed = MachineBoundCipher::seal(key, QByteArray());
    EXPECT_EQ(sealed.size(), 28);
    EXPECT_EQ(MachineBoundCipher::open(key, sealed), QByteArray());
    QByteArray forged = MachineBoundCipher::seal(key, "abc");
    forged[13] = char(forged[13] ^ 1);
    EXPECT_THROW(MachineBoundCipher::open(key, forged), CryptoError);
}

TEST(MaterialLibraryKeychain, AProbeThatFailsDisablesTheLibraryForTheProcess) {
    QTemporaryDir support;
    MemoryKeychain keychain;
    keychain.setFailing(true);
    MaterialLibraryService library(MaterialLibraryService::Options{support.path(), &keychain, {}});
    EXPECT_FALSE(runSync(library.init()));
    keychain.setFailing(false);
    EXPECT_FALSE(runSync(library.init()));
    EXPECT_EQ(runSync(library.addPng(png(2, 2))).error, "not_initialized");
}

}  // namespace material_library_service_test
