#include "export/renderers/pdf_decoration_image_cache.h"

#include "core/sticker/material_library_service.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "support/image_bytes.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pdf_decoration_image_cache_test {

Decoration deco(const QString& id, const QString& resourceId = QStringLiteral("star")) {
    Decoration d;
    d.id = id;
    d.kind = DecorationKind::sticker;
    d.resourceId = resourceId;
    return d;
}

export_decorations::DecorationImageEntry picture() {
    export_decorations::DecorationImageEntry e;
    e.png = test_images::solid(QSize(4, 4), Qt::red);
    e.displayWidth = e.displayHeight = e.baseWidth = e.baseHeight = 2;
    return e;
}

struct Logged {
    static inline QStringList lines;
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    Logged() { lines.clear(); }
    ~Logged() { qInstallMessageHandler(previous); }
};

// Only ids not drawn yet are drawn, in list order; one that throws is logged
// and left out, one that draws nothing has no entry, the rest are kept.
TEST(PdfDecorationImageCache, DrawsEachNewIdOnceAndLeavesOutOnlyWhatFails) {
    QStringList asked;
    PdfDecorationImageCache cache([&](const Decoration& d, const QString& paper, double fontScale)
                                      -> std::optional<export_decorations::DecorationImageEntry> {
        asked << d.id;
        EXPECT_EQ(paper, QStringLiteral("#F0E0D0"));
        EXPECT_EQ(fontScale, 1.5);
        if (d.id == u"bad") throw std::runtime_error("no painter");
        if (d.id == u"empty") return std::nullopt;
        return picture();
    });
    Logged log;
    runSync(cache.preRender({deco("b"), deco("bad"), deco("a"), deco("empty"), deco("b")}, QStringLiteral("#F0E0D0"), 1.5));
    EXPECT_EQ(asked, QStringList({"b", "bad", "a", "empty"}));
    EXPECT_EQ(cache.ids(), QList<QString>({"b", "a"}));
    EXPECT_EQ(cache.find(QStringLiteral("bad")), nullptr);
    ASSERT_NE(cache.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(cache.find(QStringLiteral("a"))->png, picture().png);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[PdfDecorationImageCache] render error for bad: no painter"))) << log.lines.join('\n').toStdString();

    // A second pass draws only what is new; a failed one is tried again.
    asked.clear();
    runSync(cache.preRender({deco("a"), deco("c"), deco("bad")}, QStringLiteral("#F0E0D0"), 1.5));
    EXPECT_EQ(asked, QStringList({"c", "bad"}));
    EXPECT_EQ(cache.ids(), QList<QString>({"b", "a", "c"}));
}

TEST(PdfDecorationImageCache, WithoutARasterizerNothingIsDrawn) {
    export_decorations::setDefaultDecorationRasterizer({});
    PdfDecorationImageCache cache;
    runSync(cache.preRender({deco("a")}, QStringLiteral("#FFFFFF")));
    EXPECT_TRUE(cache.isEmpty());
}

// A user's sticker is in the library's memory when it is drawn, though no
// one read it in this run before; ids that are not the library's, and
// stickers the library lacks, are drawn all the same.
TEST(PdfDecorationImageCache, UserStickersAreReadFromTheLibraryBeforeTheyAreDrawn) {
    QTemporaryDir support;
    MemoryKeychain keychain{true};
    const QString folder = QDir(support.path()).filePath(QStringLiteral("material_library"));
    QString mine;
    {
        MaterialLibraryService adding{MaterialLibraryService::Options{folder, &keychain, {}}};
        ASSERT_TRUE(runSync(adding.init()));
        const AddPngResult added = runSync(adding.addPng(test_images::solid(QSize(6, 6), QColor(0x12, 0x34, 0x56))));
        ASSERT_TRUE(added.item);
        mine = added.item->resourceId;
    }
    MaterialLibraryService library{MaterialLibraryService::Options{folder, &keychain, {}}};
    ASSERT_TRUE(runSync(library.init()));
    ASSERT_FALSE(library.cachedBytes(mine));
    const QString gone = QStringLiteral("user-00000000-0000-4000-8000-000000000000");
    QHash<QString, bool> heldWhenDrawn;
    PdfDecorationImageCache cache(
        [&](const Decoration& d, const QString&, double) -> std::optional<export_decorations::DecorationImageEntry> {
            heldWhenDrawn.insert(d.id, library.cachedBytes(d.resourceId).has_value());
            return picture();
        },
        &library);
    runSync(cache.preRender({deco("one", mine), deco("two", mine), deco("missing", gone), deco("asset")}, QStringLiteral("#FFFFFF")));
    EXPECT_TRUE(heldWhenDrawn.value(QStringLiteral("one")));
    EXPECT_TRUE(heldWhenDrawn.value(QStringLiteral("two")));
    EXPECT_EQ(cache.ids(), QList<QString>({"one", "two", "missing", "asset"}));
}

}  // namespace pdf_decoration_image_cache_test
