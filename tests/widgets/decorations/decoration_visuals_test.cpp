#include "widgets/decorations/decoration_visuals.h"
#include "widgets/decorations/photo_filters.h"
#include "widgets/decorations/stamp_painter.h"
#include "widgets/decorations/user_sticker_images.h"

#include "support/helpers.h"
#include "support/json_text.h"
#include "support/missing_package.h"
#include "support/qt_printers.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace decoration_visuals_test {

Decoration deco(DecorationKind kind, const QString& resource, std::string_view extras = {}) {
    Decoration d;
    d.id = QStringLiteral("d");
    d.kind = kind;
    d.resourceId = resource;
    if (!extras.empty()) d.extras = parseJson(extras);
    return d;
}

// A fixed picture with every hue, greys and part transparency.
QImage fixture() {
    QImage img(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            img.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * 13 + y * 29) % 256, (x * 7 + y * 53 + 90) % 256, 255));
        }
    }
    return img;
}

QImage render(const DecorationVisual& v, double ratio = 2) { return v.toImage(ratio); }

int maxDiff(const QImage& a0, const QImage& b0, bool alpha = true) {
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32), b = b0.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                              alpha ? std::abs(qAlpha(p) - qAlpha(q)) : 0});
        }
    }
    return worst;
}

// ImageMagick applies the same matrix, as an outside oracle of the arithmetic.
QImage imageMagickMatrix(const QImage& in, const ColorMatrix& m, const QString& dir) {
    const QString src = dir + "/in.png", dst = dir + "/out.png";
    in.save(src);
    QStringList rows;
    for (int r = 0; r < 3; ++r) {
        rows << QString("%1 %2 %3 0 0 %4").arg(m[r * 5]).arg(m[r * 5 + 1]).arg(m[r * 5 + 2]).arg(m[r * 5 + 4] / 255.0, 0, 'g', 10);
    }
    rows << "0 0 0 1 0 0" << "0 0 0 0 1 0" << "0 0 0 0 0 1";
    QProcess p;
    p.start("convert", {src, "-color-matrix", rows.join(' '), "-depth", "8", dst});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    return QImage(dst);
}

bool haveConvert() { return QProcess::execute("sh", {"-c", "command -v convert >/dev/null"}) == 0; }

TEST(DecorationVisuals, FiltersAndHueShiftAgreeWithImageMagick) {
    if (!haveConvert()) GTEST_SKIP() << missingPackage("imagemagick", "convert");
    QTemporaryDir dir;
    const QImage img = fixture();
    for (const char* name : {"mono", "sepia", "fade", "cool", "warm", "vivid", "punch", "invert"}) {
        const std::optional<ColorMatrix> m = polaroidColorFilter(QString(name));
        ASSERT_TRUE(m) << name;
        const QImage oracle = imageMagickMatrix(img, *m, dir.path());
        ASSERT_FALSE(oracle.isNull()) << name;
        EXPECT_LE(maxDiff(applyColorMatrix(img, *m), oracle), 1) << name;
    }
    for (const char* tint : {"#00FF00", "#3366CC", "#80FF8000", "C0FFEE"}) {
        const QColor c = *decorationColorFromHex(QString(tint));
        const QImage oracle = imageMagickMatrix(img, hueRotateMatrix(c.hsvHueF() * 2 * M_PI), dir.path());
        EXPECT_LE(maxDiff(applyStickerHueShift(img, QString(tint)), oracle), 1) << tint;
        EXPECT_GT(maxDiff(applyStickerHueShift(img, QString(tint)), img), 10) << tint;
    }
}

TEST(DecorationVisuals, FiltersKeepAlphaAndNamedPixels) {
    QImage px(2, 1, QImage::Format_ARGB32);
    px.setPixel(0, 0, qRgba(255, 255, 255, 255));
    px.setPixel(1, 0, qRgba(0, 0, 0, 128));
    const QImage inverted = applyColorMatrix(px, *polaroidColorFilter(QString("invert")));
    EXPECT_EQ(inverted.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(inverted.pixel(1, 0)), 128);
    EXPECT_EQ(qRed(inverted.pixel(1, 0)), 255);
    const QImage faded = applyColorMatrix(px, *polaroidColorFilter(QString("fade")));
    EXPECT_EQ(faded.pixel(1, 0), qRgba(30, 28, 22, 128));
    for (const std::optional<QString> none : {std::optional<QString>("none"), std::optional<QString>("blur"), std::optional<QString>()}) {
        EXPECT_FALSE(polaroidColorFilter(none));
    }
    // Greys, near-greys, pure red (hue 0) and unreadable tints recolour nothing.
    const QImage img = fixture();
    for (const char* tint : {"#808080", "#FF0000", "#7F7A7A", "not a colour", "#12345"}) {
        EXPECT_EQ(applyStickerHueShift(img, QString(tint)), img) << tint;
    }
    EXPECT_EQ(applyStickerHueShift(img, std::nullopt), img);
}

TEST(DecorationVisuals, ExportBaseSizes) {
    forgetPolaroidAspects();
    const QString user = "user-123e4567-e89b-12d3-a456-426614174000";
    const struct {
        Decoration d;
        QSizeF size;
    } cases[] = {
        {deco(DecorationKind::stickyNote, "sticky-note-yellow", R"({"render":"tape"})"), {120, 120}},
        {deco(DecorationKind::sticker, "sticker-heart", R"({"render":"tape"})"), {93.6, 19.8}},
        {deco(DecorationKind::tape, "tape-yellow-solid", R"({"render":"tape"})"), {93.6, 19.8}},
        {deco(DecorationKind::stamp, "stamp-done", R"({"render":"stamp"})"), {36, 36}},
        {deco(DecorationKind::sticker, "sticker-heart"), {36, 36}},
        {deco(DecorationKind::sticker, user), {36, 36}},
        {deco(DecorationKind::sticker, user, R"({"render":"polaroid"})"), {96, 112.8}},
        {deco(DecorationKind::stamp, user, R"({"render":"polaroid"})"), {36, 36}},
    };
    for (const auto& c : cases) {
        const QSizeF s = decorationBaseSizeForExport(c.d);
        EXPECT_NEAR(s.width(), c.size.width(), 1e-9) << c.d.toString().toStdString();
        EXPECT_NEAR(s.height(), c.size.height(), 1e-9) << c.d.toString().toStdString();
    }

    // Learned aspects, clamped to 0.5 … 2: 0.3 and 3 land on the ends.
    const struct {
        QSize image;
        double height;
    } aspects[] = {{{300, 1000}, 4.32 + 87.36 / 0.5 + 21.12}, {{500, 500}, 112.8}, {{900, 300}, 4.32 + 87.36 / 2 + 21.12},
                   {{400, 300}, 90.96}, {{100, 1000}, 200.16}};
    for (const auto& a : aspects) {
        forgetPolaroidAspects();
        QImage img(a.image, QImage::Format_RGB32);
        img.fill(Qt::gray);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        ASSERT_TRUE(learnPolaroidAspect(user, png));
        const QSizeF s = decorationBaseSizeForExport(deco(DecorationKind::sticker, user, R"({"render":"polaroid"})"));
        EXPECT_NEAR(s.height(), a.height, 1e-9) << a.image.width() << "x" << a.image.height();
        EXPECT_EQ(s.width(), 96);
    }
    forgetPolaroidAspects();
}

TEST(DecorationVisuals, AspectProbeRefusesOversizeAndGarbageBeforeDecoding) {
    forgetPolaroidAspects();
    QImage big(2049, 4, QImage::Format_RGB32);
    big.fill(Qt::white);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    big.save(&buf, "PNG");
    EXPECT_FALSE(learnPolaroidAspect("user-a", png));
    EXPECT_FALSE(learnPolaroidAspect("user-a", QByteArray("\x89PNG\r\n\x1a\n garbage")));
    EXPECT_FALSE(knownPolaroidAspect("user-a"));
}

TEST(DecorationVisuals, VisualChoiceFollowsRenderThenKind) {
    // Render wins over kind; a sticky note is always a note; opacity and
    // rotation wrap only when they differ from the defaults.
    const auto tapeStamp = buildDecorationVisualForExport(deco(DecorationKind::tape, "stamp-done", R"({"render":"stamp"})"), "#FFFFFF");
    EXPECT_EQ(tapeStamp.size(), QSizeF(36, 36));
    const auto stickerTape = buildDecorationVisualForExport(deco(DecorationKind::sticker, "x", R"({"render":"tape"})"), "#FFFFFF", 2);
    EXPECT_EQ(stickerTape.size(), QSizeF(187.2, 39.6));
    Decoration note = deco(DecorationKind::stickyNote, "sticky-note-yellow");
    EXPECT_EQ(buildDecorationVisualForExport(note, "#FFFFFF", 2).size(), QSizeF(240, 240));
    EXPECT_FALSE(buildDecorationVisualForExport(note, "#FFFFFF").isWrapped());
    note.transform = DecorationTransform::make(1, 0, 0, 0.5);
    const DecorationVisual half = buildDecorationVisualForExport(note, "#FFFFFF");
    EXPECT_TRUE(half.isWrapped());
    // Half opacity halves the note's alpha in its middle.
    const QImage img = half.toImage(1);
    const QPoint mid = QPoint(60, 100) - half.bounds().topLeft().toPoint();
    EXPECT_NEAR(qAlpha(img.pixel(mid)), 128, 2);
    note.transform = DecorationTransform::make(1, M_PI / 2, 0, 1);
    const DecorationVisual turned = buildDecorationVisualForExport(note, "#FFFFFF");
    EXPECT_NEAR(turned.rotation(), M_PI / 2, 1e-12);
}

// The stripe's lines, counted along the bottom edge of a tape at scale 1:
// one line starts every 8 units from -19.8 while below 113.4.
TEST(DecorationVisuals, StripeTapeDrawsSeventeenLines) {
    const QSizeF box(93.6, 19.8);
    QImage img(QSize(936, 198), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(10, 10);
        paintTapeRibbon(p, box, QColor(0, 0, 0), "stripe");
    }
    // Along y = 10 (mid-height) a line crosses at x = start + h/2.
    int runs = 0;
    bool in = false;
    for (int x = 0; x < img.width(); ++x) {
        const bool white = qRed(img.pixel(x, 99)) > 60;
        if (white && !in) ++runs;
        in = white;
    }
    // Starts −19.8 … 108.2: those whose stroke (±1.2·√2 across) reaches into the box at mid-height.
    int expected = 0, lines = 0;
    for (double x = -19.8; x < 93.6 + 19.8; x += 8) {
        ++lines;
        if (x + 9.9 + 1.7 > 0 && x + 9.9 - 1.7 < 93.6) ++expected;
    }
    EXPECT_EQ(lines, 17);
    EXPECT_EQ(runs, expected);
    QImage solid(936, 198, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::transparent);
    {
        QPainter p(&solid);
        p.scale(10, 10);
        paintTapeRibbon(p, box, QColor(0, 0, 0), "zigzag");
    }
    EXPECT_EQ(solid.pixel(500, 99), qRgb(0, 0, 0));
    EXPECT_EQ(tapeColorOf(QString("nope"), QString("#90CAF9")), QColor("#90CAF9"));
    EXPECT_EQ(tapeColorOf(std::nullopt, std::nullopt), QColor::fromRgba(0xFFFFE082));
}

TEST(DecorationVisuals, LegacyCanvasHintIsADashedOutlineInsideTheBox) {
    auto draw = [](QSizeF box) {
        QImage img(QSize(int(box.width() * 4) + 4, int(box.height() * 4) + 4), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.scale(4, 4);
        paintLegacyCanvasHint(p, box);
        p.end();
        return img;
    };
    const QImage img = draw(QSizeF(60, 40));
    // Along the top edge (y = 2) orange dashes alternate with gaps; the middle stays empty.
    int dashes = 0;
    bool on = false;
    for (int x = 40; x < 200; ++x) {
        const QRgb px = img.pixel(x, 8);
        const bool orange = qAlpha(px) > 128 && qRed(px) > 180 && qBlue(px) < 60;
        if (orange && !on) ++dashes;
        on = orange;
    }
    EXPECT_GE(dashes, 3);  // 40 units of edge at a period of 10
    EXPECT_LE(dashes, 5);
    EXPECT_EQ(qAlpha(img.pixel(120, 80)), 0);
    const QImage tiny = draw(QSizeF(4, 30));
    for (int y = 0; y < tiny.height(); ++y) {
        for (int x = 0; x < tiny.width(); ++x) ASSERT_EQ(qAlpha(tiny.pixel(x, y)), 0);
    }
}

TEST(DecorationVisuals, StampPlans) {
    const auto in = [](std::optional<QString> label, std::optional<QString> shape = {}, std::optional<QString> font = {},
                       std::optional<QString> pos = {}, std::optional<QString> ink = {}) {
        StampInputs s;
        s.ink = Qt::red;
        s.label = std::move(label);
        s.shape = std::move(shape);
        s.font = std::move(font);
        s.textPosition = std::move(pos);
        s.inkStyle = std::move(ink);
        return s;
    };
    const struct {
        StampInputs input;
        double side;
        StampContent content;
        double fontFactor;
        double squeeze;
        int speckles;
    } cases[] = {
        {in("DONE"), 63, StampContent::centeredText, 0.22, 0.84, 14},
        {in("DONE"), 64, StampContent::arcLabel, 0.13, 0.84, 14},
        {in("DONE", "circle", {}, "center"), 72, StampContent::centeredText, 0.22, 0.84, 14},
        {in("DONE", "hexagon"), 72, StampContent::centeredText, 0.22, 0.84, 14},
        {in("DONE", {}, {}, {}, "intaglio"), 72, StampContent::centeredText, 0.22, 0.84, 26},
        {in("已阅", "square"), 36, StampContent::cjkSeal, 0.3, 1, 14},
        {in("原创印章", "square"), 36, StampContent::cjkSeal, 0.3, 1, 14},
        {in("ABCD", "square"), 36, StampContent::centeredText, 0.22, 0.84, 14},
        {in("五个汉字啊", "square"), 36, StampContent::centeredText, 0.22, 0.84, 14},
        {in("SEVENXX", "square", "mono"), 36, StampContent::centeredText, 0.16, 1, 14},
        {in("OK", "oval", "serif"), 36, StampContent::centeredText, 0.3, 1, 14},
        {in("OK", "oval", "fancy"), 36, StampContent::centeredText, 0.3, 1, 14},
        {in(std::nullopt, "shield", {}, {}, "intaglio"), 36, StampContent::nothing, 0, 1, 14},
    };
    for (const auto& c : cases) {
        const StampPlan plan = planStamp(c.input, c.side);
        const std::string what = c.input.label.value_or("-").toStdString() + " @" + std::to_string(c.side);
        EXPECT_EQ(plan.content, c.content) << what;
        EXPECT_NEAR(plan.fontSize, c.fontFactor * c.side, 1e-9) << what;
        EXPECT_EQ(plan.squeeze, c.squeeze) << what;
        EXPECT_EQ(plan.speckles, c.speckles) << what;
    }
    const StampPlan four = planStamp(in("原创印章", "square"), 36);
    EXPECT_EQ(four.sealColumns, 2);
    EXPECT_EQ(four.sealRows, 2);
    EXPECT_EQ(planStamp(in("已阅", "square"), 36).sealRows, 2);
    StampInputs icon = in(std::nullopt);
    icon.iconCodePoint = 0xE838;
    icon.inkStyle = "intaglio";
    EXPECT_EQ(planStamp(icon, 36).content, StampContent::icon);
    EXPECT_FALSE(planStamp(icon, 36).intaglio);
    // Stable speckles: the seed follows the label, then the shape, else 7.
    EXPECT_EQ(planStamp(in("DONE"), 36).seed, planStamp(in("DONE", "oval"), 36).seed);
    EXPECT_NE(planStamp(in("DONE"), 36).seed, planStamp(in("DONF"), 36).seed);
    EXPECT_EQ(planStamp(in(std::nullopt), 36).seed, 7u);
    EXPECT_EQ(stableTextHash("stamp-done"), 0x2e0ef277u);  // FNV-1a, computed apart
}

TEST(DecorationVisuals, StampPaintsAreRepeatableAndErasedInkStaysTransparent) {
    StampInputs s;
    s.ink = QColor("#9E2B25");
    s.label = "已阅";
    s.shape = "square";
    s.inkStyle = "intaglio";
    auto paint = [](const StampInputs& in) {
        QImage img(144, 144, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.scale(2, 2);
        paintStamp(p, QSizeF(72, 72), in);
        return img;
    };
    const QImage a = paint(s);
    EXPECT_EQ(a, paint(s));
    // Cut-out glyphs and speckles show the paper: some ink pixels are gone,
    // and none outside the frame was ever drawn.
    int clear = 0, inked = 0;
    for (int y = 10; y < 134; ++y) {
        for (int x = 10; x < 134; ++x) (qAlpha(a.pixel(x, y)) < 40 ? clear : inked)++;
    }
    EXPECT_GT(clear, 300);
    EXPECT_GT(inked, 5000);
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
    s.label = "已读";
    EXPECT_NE(a, paint(s));
}

TEST(DecorationVisuals, DefaultsForLabelsTiltAndTexts) {
    const struct {
        const char* id;
        const char* label;
    } labels[] = {{"stamp-done", "DONE"},   {"stamp-urgent", "URG!"}, {"stamp-info", "INFO"},   {"stamp-warning", "WARN"},
                  {"stamp-label", "TAG"},   {"stamp-new", "NEW"},     {"stamp-verified", "OK"}, {"stamp-pending", "WAIT"},
                  {"stamp-paid", "PAID"},   {"stamp-locked", "LOCK"}, {"stamp-cn-cang", "藏"},  {"stamp-cn-yue", "阅"},
                  {"stamp-cn-yiyue", "已阅"}, {"stamp-cn-yuanchuang", "原创"}, {"stamp-cn-yin", "印"}};
    for (const auto& l : labels) EXPECT_EQ(defaultStampLabel(l.id), QString::fromUtf8(l.label)) << l.id;
    EXPECT_FALSE(defaultStampLabel("stamp-other"));
    for (const char* id : {"sticker-heart", "user-x", ""}) {
        const double t = stickerVisualTilt(id);
        EXPECT_LE(std::abs(t), 0.052 + 1e-12) << id;
        EXPECT_EQ(t, stickerVisualTilt(id));
    }
    // A blank stored text falls back to the id's label: the visual of a blank
    // and of no text are the same pixels.
    const QImage blank = render(buildDecorationVisualForExport(
        deco(DecorationKind::stamp, "stamp-cn-yiyue", R"({"render":"stamp","text":"   ","stamp_shape":"square"})"), "#FFFFFF"));
    const QImage none = render(buildDecorationVisualForExport(
        deco(DecorationKind::stamp, "stamp-cn-yiyue", R"({"render":"stamp","stamp_shape":"square"})"), "#FFFFFF"));
    EXPECT_EQ(blank, none);
    // Extras of the wrong type still build.
    const QImage odd = render(buildDecorationVisualForExport(
        deco(DecorationKind::sticker, "sticker-heart", R"({"tint_color":5,"render":[1],"text":{}})"), "#202020"));
    EXPECT_FALSE(odd.isNull());
}

TEST(DecorationVisuals, UserStickersLoadLibraryThenVaultAndNeverReadHostileIds) {
    auto owned = std::make_unique<MemoryUserStickerSource>();
    MemoryUserStickerSource& src = *owned;
    UserStickerImages& images = UserStickerImages::instance();
    images.setSource(std::move(owned));
    QImage pic(10, 10, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    pic.save(&buf, "PNG");
    const QString sha(64, QChar('a'));
    const QString inLib = "user-00000000-0000-4000-8000-000000000001";
    const QString inVault = "user-00000000-0000-4000-8000-000000000002";
    const QString nowhere = "user-00000000-0000-4000-8000-000000000003";
    src.library.insert(inLib, png);
    src.vault.insert(sha, png);
    src.lockedNotes.insert("locked-note");

    const struct {
        QString id;
        QString sha;
        QString note;
        UserStickerLoadState state;
    } cases[] = {
        {inLib, "", "", UserStickerLoadState::loaded},
        {inVault, sha, "n1", UserStickerLoadState::loaded},
        {inVault, sha, "", UserStickerLoadState::waitingForSync},  // no note: no vault read
        {nowhere, QString(64, 'b'), "n1", UserStickerLoadState::waitingForSync},
        {nowhere, "", "n1", UserStickerLoadState::permanentlyMissing},
        {inLib, "", "locked-note", UserStickerLoadState::npLocked},
        {"user-../../secrets", sha, "n1", UserStickerLoadState::permanentlyMissing},
        {"user-00000000-0000-4000-8000-00000000000A", sha, "n1", UserStickerLoadState::permanentlyMissing},
    };
    for (const auto& c : cases) {
        images.lookup(c.id, c.sha, c.note);
        QCoreApplication::processEvents();
        EXPECT_EQ(images.lookup(c.id, c.sha, c.note).state, c.state) << c.id.toStdString() << " " << c.note.toStdString();
    }
    EXPECT_FALSE(images.lookup(inLib, "", "").image.isNull());
    // Only the vault copy is handed back to the library, once.
    EXPECT_EQ(src.addedToLibrary.size(), 1);
    // Library reads: every well-formed, unlocked case; hostile ids never reach it.
    EXPECT_EQ(src.libraryReads, 5);
    images.setSource(nullptr);
}

// Sheets of every stamp shape × font × ink, the tape patterns, the sticky
// colours and the photo filters, against committed PNGs.
// TESSIK_UPDATE_DECORATION_GOLDENS=1 writes them instead (look at each).
void expectGolden(const QImage& actual, const QString& name) {
    const QString path = testSourcePath("widgets/decorations/golden/" + name + ".png");
    if (qEnvironmentVariableIsSet("TESSIK_UPDATE_DECORATION_GOLDENS")) {
        ASSERT_TRUE(actual.save(path, "PNG"));
        return;
    }
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << path.toStdString();
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(a.size(), expected.size()) << name.toStdString();
    // Anti-aliased glyph edges may move by a few levels between rasterisers.
    int off = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                                    std::abs(qAlpha(p) - qAlpha(q))});
            if (d > 24) ++off;
        }
    }
    EXPECT_LE(off, a.width() * a.height() / 500) << name.toStdString();
}

QImage sheet(const QList<DecorationVisual>& visuals, int columns, double cell, double ratio = 2) {
    const int rows = int((visuals.size() + columns - 1) / columns);
    QImage img(QSize(int(columns * cell * ratio), int(rows * cell * ratio)), QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor("#FBF8F1"));
    QPainter p(&img);
    p.scale(ratio, ratio);
    for (int i = 0; i < visuals.size(); ++i) {
        const QSizeF s = visuals[i].size();
        p.save();
        p.translate((i % columns) * cell + (cell - s.width()) / 2, (i / columns) * cell + (cell - s.height()) / 2);
        visuals[i].paint(p);
        p.restore();
    }
    return img;
}

TEST(DecorationVisuals, GoldenSheets) {
    QList<DecorationVisual> stamps;
    for (const char* ink : {"relief", "intaglio"}) {
        for (const char* font : {"condensed", "serif", "mono"}) {
            for (const char* shape : {"circle", "oval", "rounded_rect", "hexagon", "shield", "starburst", "square", "none"}) {
                Decoration d = deco(DecorationKind::stamp, "stamp-done");
                d.extras = Json{{"render", "stamp"}, {"tint_color", "#C62828"}, {"stamp_shape", shape}, {"stamp_font", font},
                                {"stamp_ink", ink}};
                d.transform = DecorationTransform::make(2);
                stamps << buildDecorationVisualForExport(d, "#FBF8F1");
            }
        }
    }
    for (const char* id : {"stamp-cn-yiyue", "stamp-cn-yin"}) {
        Decoration d = deco(DecorationKind::stamp, id, R"({"render":"stamp","tint_color":"#9E2B25","stamp_shape":"square","stamp_ink":"intaglio"})");
        d.transform = DecorationTransform::make(2);
        stamps << buildDecorationVisualForExport(d, "#FBF8F1");
    }
    Decoration four = deco(DecorationKind::stamp, "stamp-cn-yin", R"({"render":"stamp","text":"原创印章","stamp_shape":"square"})");
    four.transform = DecorationTransform::make(2);
    stamps << buildDecorationVisualForExport(four, "#FBF8F1");  // paper ink
    expectGolden(sheet(stamps, 8, 84), "stamps");

    QList<DecorationVisual> tapes;
    for (const char* pattern : {"solid", "stripe"}) {
        for (const char* color : {"#FFE082", "#F8BBD0", "#C5E1A5", "#90CAF9"}) {
            Decoration d = deco(DecorationKind::tape, "tape-x");
            d.extras = Json{{"render", "tape"}, {"tape_color", color}, {"tape_pattern", pattern}};
            tapes << buildDecorationVisualForExport(d, "#FFFFFF");
        }
    }
    expectGolden(sheet(tapes, 4, 100), "tapes");

    QList<DecorationVisual> notes;
    for (const char* bg : {"#FFEB3B", "#F8BBD0", "#C5E1A5", "#90CAF9"}) {
        Decoration d = deco(DecorationKind::stickyNote, "sticky-note-x");
        d.extras = Json{{"bg_color", bg}, {"text_color", "#212121"}, {"text", "Buy milk 买牛奶"}};
        notes << buildDecorationVisualForExport(d, "#FFFFFF");
    }
    notes << buildDecorationVisualForExport(deco(DecorationKind::stickyNote, "sticky-note-yellow"), "#FFFFFF");
    expectGolden(sheet(notes, 5, 140), "sticky_notes");

    QImage filters(QSize(24 * 9, 16), QImage::Format_ARGB32);
    {
        QPainter p(&filters);
        int i = 0;
        for (const char* f : {"none", "mono", "sepia", "fade", "cool", "warm", "vivid", "punch", "invert"}) {
            p.drawImage(QPoint(24 * i++, 0), maybePolaroidFilter(f, fixture()));
        }
    }
    expectGolden(filters.scaled(filters.size() * 4), "photo_filters");

    QList<DecorationVisual> stickers;
    for (const char* id : {"sticker-heart", "sticker-star", "sticker-check", "sticker-unknown"}) {
        Decoration d = deco(DecorationKind::sticker, id, R"({"tint_color":"#E53935"})");
        d.transform = DecorationTransform::make(2);
        stickers << buildDecorationVisualForExport(d, "#FFFFFF");
    }
    Decoration locked = deco(DecorationKind::sticker, "sticker-star");
    locked.locked = true;
    locked.transform = DecorationTransform::make(2);
    stickers << buildDecorationVisualForExport(locked, "#1E1E1E");
    expectGolden(sheet(stickers, 5, 90), "icon_stickers");
}

}  // namespace decoration_visuals_test
