#include "export/converters/resource_resolver.h"

#include "export/export_fixture.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace resource_resolver_test {

using namespace export_fixture;

// A loader over a map of resource id -> bytes that counts its calls.
struct Loader {
    QHash<QString, QByteArray> bytes;
    int calls = 0;
    export_loaders::ResolveResource fn() {
        return [this](QString noteId, QString id) -> QCoro::Task<std::optional<QByteArray>> {
            ++calls;
            Q_UNUSED(noteId);
            if (auto it = bytes.constFind(id); it != bytes.constEnd()) co_return *it;
            co_return std::nullopt;
        };
    }
};

std::optional<ResolvedResource> resolveOnce(const QByteArray& bytes, const QString& id) {
    Loader loader;
    loader.bytes.insert(id, bytes);
    ResourceResolver resolver(loader.fn());
    return coro::waitFor(resolver.resolve(QStringLiteral("n"), id));
}

// What `file` says of each fixture; it reports no size for lossless and
// extended WebP, which ImageMagick's `identify` gave instead.
TEST(ResourceResolver, SniffsTypeAndSizeOfRealFilesAsFileDoes) {
    struct Case {
        const char* name;
        const char* mime;
        int width;
        int height;
    };
    const QList<Case> cases = {
        {"photo.png", "image/png", 37, 21},      {"photo.jpg", "image/jpeg", 40, 30},
        {"anim.gif", "image/gif", 16, 9},        {"lossy.webp", "image/webp", 24, 12},
        {"lossless.webp", "image/webp", 33, 17}, {"alpha.webp", "image/webp", 50, 25},
        {"report.pdf", "application/pdf", -1, -1},
    };
    const QString file = QStandardPaths::findExecutable(QStringLiteral("file"));
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // Named without an extension, so the bytes alone decide.
        const auto r = resolveOnce(fixtureBytes(name), QStringLiteral("blob"));
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->mimeType(), QLatin1String(c.mime)) << c.name;
        EXPECT_EQ(r->width().value_or(-1), c.width) << c.name;
        EXPECT_EQ(r->height().value_or(-1), c.height) << c.name;
        EXPECT_EQ(r->suggestedFileName(), QStringLiteral("blob") + ResolvedResource::mimeTypeToExtension(r->mimeType())) << c.name;
        if (!file.isEmpty()) {
            QProcess p;
            p.start(file, {QStringLiteral("-b"), QStringLiteral("--mime-type"), fixturePath(name)});
            ASSERT_TRUE(p.waitForFinished(10'000));
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), r->mimeType()) << c.name;
        }
    }
}

QByteArray pngHeader(quint32 w, quint32 h) {
    QByteArray b("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (quint32 v : {w, h}) {
        for (int shift = 24; shift >= 0; shift -= 8) b.append(char((v >> shift) & 0xFF));
    }
    return b;
}

TEST(ResourceResolver, ReadsSizesFromHeadersOnly) {
    // 23 bytes: typed by its magic, too short for a size.
    const auto shortPng = resolveOnce(pngHeader(640, 480).left(23), QStringLiteral("p"));
    EXPECT_EQ(shortPng->mimeType(), QStringLiteral("image/png"));
    EXPECT_FALSE(shortPng->width().has_value());
    EXPECT_EQ(resolveOnce(pngHeader(640, 480), QStringLiteral("p"))->width(), 640);

    // A progressive frame (C2) has a size; Huffman tables (C4) and C8 are skipped as segments.
    QByteArray jpeg("\xFF\xD8", 2);
    for (char marker : {'\xC4', '\xC8'}) jpeg.append("\xFF").append(marker).append(QByteArray("\x00\x04\x00\x00", 4));
    jpeg.append(QByteArray("\xFF\xC2\x00\x11\x08\x01\x2C\x00\xC8\x03", 10)).append(QByteArray(8, '\0'));
    const auto progressive = resolveOnce(jpeg, QStringLiteral("j"));
    EXPECT_EQ(progressive->mimeType(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(progressive->width(), 200);
    EXPECT_EQ(progressive->height(), 300);

    // An extended WebP stores its width less one: 799 is 800 pixels.
    QByteArray webp("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\x10\0\0\0", 24);
    webp.append(QByteArray("\x1F\x03\x00\x57\x02\x00", 6));
    const auto extended = resolveOnce(webp, QStringLiteral("w"));
    EXPECT_EQ(extended->width(), 800);
    EXPECT_EQ(extended->height(), 600);

    // A header that lies about nothing but is cut short gives no size.
    EXPECT_FALSE(resolveOnce(fixtureBytes(QStringLiteral("photo.jpg")).left(40), QStringLiteral("j"))->width().has_value());
}

TEST(ResourceResolver, FallsBackToTheIdsExtension) {
    EXPECT_EQ(resolveOnce(QByteArray("short text!"), QStringLiteral("a.TXT"))->mimeType(), QStringLiteral("text/plain"));
    EXPECT_EQ(resolveOnce(QByteArray("short text!"), QStringLiteral("a"))->mimeType(),
              QStringLiteral("application/octet-stream"));
    QByteArray lateSvg(1000, ' ');
    lateSvg.append("<svg></svg>");
    EXPECT_EQ(resolveOnce(lateSvg, QStringLiteral("x"))->mimeType(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(resolveOnce(lateSvg, QStringLiteral("x.svg"))->mimeType(), QStringLiteral("image/svg+xml"));
    EXPECT_EQ(resolveOnce(QByteArray("<?xml?><SVG width='1'/>"), QStringLiteral("x"))->mimeType(), QStringLiteral("image/svg+xml"));
    EXPECT_FALSE(resolveOnce(QByteArray(), QStringLiteral("x")).has_value());
}

TEST(ResourceResolver, NamesFilesSafelyAndOncePerResource) {
    const QByteArray jpeg = fixtureBytes(QStringLiteral("photo.jpg"));
    struct Case {
        QString id;
        QString name;
    };
    const QList<Case> cases = {
        {QStringLiteral("photo"), QStringLiteral("photo.jpg")},
        {QStringLiteral("photo.png"), QStringLiteral("photo.png")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {QStringLiteral(".hidden.jpg"), QStringLiteral("hidden.jpg")},
        {QStringLiteral("a\\b:c*?.jpg"), QStringLiteral("a_b_c__.jpg")},
        {QStringLiteral("   "), QStringLiteral("resource.jpg")},
        {QStringLiteral(".."), QStringLiteral("resource.jpg")},
        {QStringLiteral("tab\there\x01.jpg"), QStringLiteral("tab here_.jpg")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolvedResource::suggestFileName(c.id, QStringLiteral("image/jpeg")), c.name) << c.id.toStdString();
    }
    EXPECT_EQ(ResolvedResource::suggestFileName(QStringLiteral("blob"), QStringLiteral("application/x-thing")), QStringLiteral("blob"));

    // Within one run each note's resource keeps one name and no two share one.
    Loader loader;
    for (const QString& id : {QStringLiteral("a/b.jpg"), QStringLiteral("a_b.jpg"), QStringLiteral("A_B.JPG")}) loader.bytes.insert(id, jpeg);
    ResourceResolver resolver(loader.fn());
    QStringList names;
    for (const QString& note : {QStringLiteral("n1"), QStringLiteral("n2")}) {
        for (const QString& id : {QStringLiteral("a/b.jpg"), QStringLiteral("a_b.jpg"), QStringLiteral("A_B.JPG")}) {
            names.append(coro::waitFor(resolver.resolve(note, id))->suggestedFileName());
        }
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("a_b.jpg"), QStringLiteral("a_b (2).jpg"), QStringLiteral("A_B (3).JPG"),
                                  QStringLiteral("a_b (4).jpg"), QStringLiteral("a_b (5).jpg"), QStringLiteral("A_B (6).JPG")}));
    EXPECT_EQ(resolver.fileNameFor(QStringLiteral("n1"), QStringLiteral("a_b.jpg"), QStringLiteral("image/jpeg")),
              QStringLiteral("a_b (2).jpg"));
}

TEST(ResourceResolver, CachesFirstInFirstOutWithinFiftyMebibytes) {
    constexpr qsizetype MiB = 1024 * 1024;
    Loader loader;
    loader.bytes.insert(QStringLiteral("a"), QByteArray(20 * MiB, 'a'));
    loader.bytes.insert(QStringLiteral("b"), QByteArray(20 * MiB, 'b'));
    loader.bytes.insert(QStringLiteral("c"), QByteArray(15 * MiB, 'c'));
    loader.bytes.insert(QStringLiteral("big"), QByteArray(30 * MiB, 'x'));
    ResourceResolver resolver(loader.fn());
    auto resolve = [&resolver](const char* id, const char* note = "n") {
        return coro::waitFor(resolver.resolve(QString::fromLatin1(note), QString::fromLatin1(id)));
    };

    resolve("a");
    resolve("b");
    EXPECT_EQ(resolver.cachedBytes(), 40 * MiB);
    resolve("a");  // a hit does not renew the entry
    EXPECT_EQ(loader.calls, 2);
    resolve("c");  // 40 + 15 > 50: the oldest goes
    EXPECT_FALSE(resolver.isCached(QStringLiteral("n"), QStringLiteral("a")));
    EXPECT_TRUE(resolver.isCached(QStringLiteral("n"), QStringLiteral("b")));
    EXPECT_EQ(resolver.cachedBytes(), 35 * MiB);
    EXPECT_EQ(loader.calls, 3);

    // Above 25 MiB: returned, never cached, loaded again when asked again.
    EXPECT_EQ(resolve("big")->data().size(), 30 * MiB);
    resolve("big");
    EXPECT_EQ(loader.calls, 5);
    EXPECT_EQ(resolver.cachedBytes(), 35 * MiB);

    // The note is part of the key; nothing found is not cached.
    resolve("b", "other");
    EXPECT_EQ(loader.calls, 6);
    resolve("none");
    resolve("none");
    EXPECT_EQ(loader.calls, 8);
}

TEST(ResolvedResource, FormatsSizesAndDataUris) {
    auto sized = [](qsizetype n) { return ResolvedResource(QStringLiteral("r"), QByteArray(n, 'x'), QStringLiteral("text/plain"), {}, {}); };
    EXPECT_EQ(sized(1023).formattedSize(), QStringLiteral("1023 B"));
    EXPECT_EQ(sized(1536).formattedSize(), QStringLiteral("1.5 KB"));
    EXPECT_EQ(sized(1048576).formattedSize(), QStringLiteral("1.00 MB"));
    const ResolvedResource r(QStringLiteral("r"), QByteArray("hi"), QStringLiteral("text/plain"), {}, {});
    EXPECT_EQ(r.dataUri(), QStringLiteral("data:text/plain;base64,aGk="));
    EXPECT_EQ(r.toString(), QStringLiteral("ResolvedResource(id=r, mime=text/plain, size=2 B)"));
    EXPECT_EQ(ResolvedResource::extensionToMimeType(QStringLiteral(".JPEG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(ResolvedResource::mimeTypeToExtension(QStringLiteral("IMAGE/PNG")), QString());
    EXPECT_EQ(ResolvedResource::guessMimeType(QStringLiteral("a.b.htm")), QStringLiteral("text/html"));
}

}  // namespace resource_resolver_test
