// The PowerPoint package of a deck: read back by outside programs (every
// part through xmllint, the whole package laid out by LibreOffice and its
// PDF read by poppler, its titles, bullets and notes read back by
// officeparser), and its parts checked where the format is exact:
// ids, relationships, optional notes parts, media entries, shape geometry.
#include "ui/slides/slide_pptx_exporter.h"

#include "core/backup/zip_archive.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "support/node_oracle.h"
#include "support/program_output.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <sys/stat.h>

namespace slide_pptx_exporter_test {

QByteArray pngOf(QColor colour, int w = 320, int h = 180) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// Every layout once, with a table, pictures, notes, an emoji and a control character.
DeckSpec fixtureDeck(const char* aspect, const char* theme) {
    Json slides = parseJson(R"([
        {"id":"1","layout":"cover","title":"Cover title","subtitle":"Sub & <title>","media":{"resource_id":"cover.png","mime":"image/png"},
         "speaker_notes":"Open with a story\n\n  indented line"},
        {"id":"2","layout":"section","title":"Section title","body":"Section body"},
        {"id":"3","layout":"bullets","title":"Bullets \u0007title 🎉","bullets":[{"text":"First point"},{"text":"Nested point","level":2}],
         "speaker_notes":"Notes with \u0001 a bell"},
        {"id":"4","layout":"image_text","title":"Image slide","bullets":[{"text":"Beside the picture"}],"media":{"resource_id":"photo.jpg"}},
        {"id":"5","layout":"two_column","title":"Columns","bullets":[{"text":"a1"},{"text":"a2"},{"text":"a3"},{"text":"b1"},{"text":"b2"}]},
        {"id":"6","layout":"quote","title":"Said","body":"Quoted words","subtitle":"Someone"},
        {"id":"7","layout":"table","title":"Table title","table":{"rows":[["Head one","Head two"],["cell",7],"not a row"]}},
        {"id":"8","layout":"emphasis","title":"Growth","emphasis":{"value":"42%","label":"of all"}},
        {"id":"9","layout":"closing","title":"Thanks","body":"Questions"}])");
    Json deck = Json{{"version", 1}, {"title", "Deck"}, {"theme", theme}, {"aspect_ratio", aspect}, {"slides", slides}};
    return DeckSpec::fromJson(deck);
}

struct Media {
    QHash<QString, QByteArray> bytes;
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    SlideMediaResolver resolver() const {
        return [bytes = bytes, asked = asked](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            asked->append(id);
            if (!bytes.contains(id)) co_return std::nullopt;
            co_return std::optional<QByteArray>(bytes.value(id));
        };
    }
};

Media fixtureMedia() {
    Media m;
    m.bytes.insert(QStringLiteral("cover.png"), pngOf(QColor(0x336699)));
    m.bytes.insert(QStringLiteral("photo.jpg"), pngOf(QColor(0xAA5500)));
    return m;
}

struct Package {
    QStringList names;
    QHash<QString, QByteArray> parts;
    QHash<QString, unsigned> modes;
    QString text(const QString& name) const { return QString::fromUtf8(parts.value(name)); }
};

Package unpack(const QByteArray& bytes) {
    Package p;
    zip_archive::Reader reader(bytes);
    for (const zip_archive::EntryInfo& e : reader.entries()) {
        p.names << e.name;
        p.parts.insert(e.name, reader.readAll(e));
    }
    return p;
}

// The external attributes' Unix modes, from the central directory.
QHash<QString, unsigned> modesOf(const QByteArray& zip) {
    QHash<QString, unsigned> out;
    const QByteArray sig("PK\x01\x02", 4);
    for (qsizetype at = zip.indexOf(sig); at >= 0; at = zip.indexOf(sig, at + 4)) {
        auto u16 = [&](qsizetype o) { return unsigned(uchar(zip[at + o])) | unsigned(uchar(zip[at + o + 1])) << 8; };
        const unsigned nameLen = u16(28);
        const unsigned attrs = u16(38) | u16(40) << 16;
        out.insert(QString::fromUtf8(zip.mid(at + 46, nameLen)), (attrs >> 16) & 0777);
    }
    return out;
}

QByteArray build(const DeckSpec& deck, const Media& media, QList<std::pair<int, int>>* progress = nullptr) {
    SlidePptxExporter exporter(deck, slideThemeFor(deck.theme), media.resolver());
    std::optional<QByteArray> bytes = runSync(exporter.build([progress](int done, int total) {
        if (progress) progress->append({done, total});
    }));
    return bytes.value_or(QByteArray());
}

int count(const QString& text, const QString& what) { return int(text.count(what)); }

// What officeparser reads of the fixture deck's package: each slide's title
// (in any case: some themes set labels in capitals), its bullets with their
// depth and its speaker notes line by line, the control characters gone.
void readBackByOfficeParser(const QString& file) {
    struct Expected {
        const char* title;
        std::vector<std::pair<const char*, int>> bullets;
        std::vector<const char*> notes;
    };
    const std::vector<Expected> expected = {
        {"Cover title", {}, {"Open with a story", "  indented line"}},
        {"Section title", {}, {}},
        {"Bullets title 🎉", {{"First point", 0}, {"Nested point", 1}}, {"Notes with  a bell"}},
        {"Image slide", {{"Beside the picture", 0}}, {}},
        {"Columns", {{"a1", 0}, {"a2", 0}, {"a3", 0}, {"b1", 0}, {"b2", 0}}, {}},
        {"Quoted words", {}, {}},
        {"Table title", {}, {}},
        {"Growth", {}, {}},
        {"Thanks", {}, {}},
    };
    const Json answer = askNode({testSourcePath(QStringLiteral("ui/slides/oracle/pptx_read_back.js"))}, Json{{"file", json::toStd(file)}});
    ASSERT_TRUE(answer.is_object() && answer.contains("slides")) << jsonText(answer);
    const Json& slides = answer["slides"];
    ASSERT_EQ(slides.size(), expected.size()) << jsonText(answer);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("slide " + std::to_string(i + 1));
        const Json& got = slides[i];
        QStringList paragraphs;
        for (const Json& p : got["paragraphs"]) paragraphs << json::toQ(p.get<std::string>());
        EXPECT_TRUE(paragraphs.contains(QString::fromUtf8(expected[i].title), Qt::CaseInsensitive)) << jsonText(got);
        Json bullets = Json::array();
        for (const auto& [text, level] : expected[i].bullets) bullets.push_back(Json{{"text", text}, {"level", level}});
        EXPECT_EQ(got["bullets"], bullets);
        Json notes = Json::array();
        for (const char* line : expected[i].notes) notes.push_back(line);
        EXPECT_EQ(got["notes"], notes);
    }
}

TEST(SlidePptx, OutsideProgramsReadEveryPartAndLibreOfficeLaysOutEverySlide) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "scripts/install-deps.sh installs libreoffice-impress-nogui";
    QTemporaryDir dir;
    QStringList files;
    struct Variant {
        const char* name;
        const char* aspect;
        const char* theme;
        double pageRatio;
    };
    const Variant variants[] = {{"wide", "16:9", "editorial", 16.0 / 9}, {"square", "4:3", "mono-bold", 4.0 / 3},
                                {"paper", "16:9", "paper-classic", 16.0 / 9}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        QList<std::pair<int, int>> progress;
        const QByteArray bytes = build(fixtureDeck(v.aspect, v.theme), fixtureMedia(), &progress);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(progress.size(), 9);
        EXPECT_EQ(progress.last(), std::make_pair(9, 9));
        const Package pkg = unpack(bytes);
        // Every part written out and parsed by xmllint.
        const QString partsDir = dir.filePath(QString::fromLatin1(v.name));
        QStringList xmlFiles;
        for (const QString& name : pkg.names) {
            const QString path = partsDir + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pkg.parts.value(name));
            f.close();
            if (!name.startsWith(QLatin1String("ppt/media/"))) xmlFiles << path;
        }
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + xmlFiles);
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
        const QHash<QString, unsigned> modes = modesOf(bytes);
        EXPECT_EQ(modes.size(), pkg.names.size());
        for (unsigned mode : modes) EXPECT_EQ(mode, 0644u);
        if (qEnvironmentVariableIsSet("TESSIK_SAVE_GRABS")) {
            QFile keep(qEnvironmentVariable("TESSIK_SAVE_GRABS") + QStringLiteral("/deck_%1.pptx").arg(QLatin1String(v.name)));
            if (keep.open(QIODevice::WriteOnly)) keep.write(bytes);
        }
        const QString file = dir.filePath(QString::fromLatin1(v.name) + QStringLiteral(".pptx"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        files << file;
        readBackByOfficeParser(file);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                 QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path() + QStringLiteral("/out")} +
                        files);
    ASSERT_TRUE(p.waitForFinished(280000)) << "LibreOffice did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QString pdf = dir.path() + QStringLiteral("/out/") + QString::fromLatin1(v.name) + QStringLiteral(".pdf");
        const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf});
        ASSERT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+9\\n")))) << info.toStdString();
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
        ASSERT_TRUE(size.hasMatch()) << info.toStdString();
        EXPECT_NEAR(size.captured(1).toDouble() / size.captured(2).toDouble(), v.pageRatio, 0.01);
        const QString text = programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).replace(u'\n', u' ');
        for (const char* words : {"Cover title", "Sub & <title>", "Section title", "Bullets title 🎉", "First point", "Nested point",
                                  "Beside the picture", "a1", "b2", "Quoted words", "— Someone", "Head one", "Head two", "cell", "42%",
                                  "of all", "Thanks", "Questions"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
        }
        if (std::string(v.theme) != "paper-classic") {
            EXPECT_TRUE(text.contains(QStringLiteral("SECTION"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("GROWTH")));
        }
    }
}

TEST(SlidePptx, ThePackagesEntriesIdsAndRelationshipsFollowTheDeck) {
    const QByteArray bytes = build(fixtureDeck("16:9", "editorial"), fixtureMedia());
    const Package pkg = unpack(bytes);
    QStringList expected{"[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                         "ppt/presProps.xml", "ppt/theme/theme1.xml", "ppt/slideMasters/slideMaster1.xml",
                         "ppt/slideMasters/_rels/slideMaster1.xml.rels", "ppt/slideLayouts/slideLayout1.xml",
                         "ppt/slideLayouts/_rels/slideLayout1.xml.rels", "ppt/theme/theme2.xml", "ppt/notesMasters/notesMaster1.xml",
                         "ppt/notesMasters/_rels/notesMaster1.xml.rels"};
    for (int n = 1; n <= 9; ++n) {
        expected << QStringLiteral("ppt/slides/slide%1.xml").arg(n) << QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(n);
        if (n == 1 || n == 3) {
            expected << QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(n)
                     << QStringLiteral("ppt/notesSlides/_rels/notesSlide%1.xml.rels").arg(n);
        }
    }
    expected << "ppt/media/image1.png" << "ppt/media/image2.jpg";
    EXPECT_EQ(pkg.names, expected);
    EXPECT_EQ(pkg.parts.value("ppt/media/image2.jpg"), fixtureMedia().bytes.value("photo.jpg")) << "bytes as the resolver gave them";
    EXPECT_EQ(pkg.parts.value("ppt/theme/theme2.xml"), pkg.parts.value("ppt/theme/theme1.xml"));

    const QString pres = pkg.text("ppt/presentation.xml");
    EXPECT_TRUE(pres.contains(R"(<p:notesMasterIdLst><p:notesMasterId r:id="rId13"/></p:notesMasterIdLst>)"));
    EXPECT_TRUE(pres.contains(R"(<p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId3"/>)"));
    EXPECT_TRUE(pres.contains(R"(<p:sldId id="264" r:id="rId10"/>)"));
    EXPECT_TRUE(pres.contains(R"(<p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/>)"));
    const QString rels = pkg.text("ppt/_rels/presentation.xml.rels");
    EXPECT_TRUE(rels.contains(R"(Id="rId11" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/presProps")"));
    EXPECT_TRUE(rels.contains(R"(Id="rId12" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme")"));
    EXPECT_TRUE(rels.contains(R"(Id="rId13" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesMaster")"));
    // A slide with a picture and notes: the picture rId2, the notes rId3; without a picture the notes are rId2.
    EXPECT_TRUE(pkg.text("ppt/slides/_rels/slide1.xml.rels").contains(R"(Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image1.png")"));
    EXPECT_TRUE(pkg.text("ppt/slides/_rels/slide1.xml.rels").contains(R"(Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide" Target="../notesSlides/notesSlide1.xml")"));
    EXPECT_TRUE(pkg.text("ppt/slides/_rels/slide3.xml.rels").contains(R"(Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide")"));
    const QString types = pkg.text("[Content_Types].xml");
    EXPECT_TRUE(types.contains(R"(<Default Extension="png" ContentType="image/png"/><Default Extension="jpg" ContentType="image/jpeg"/>)"));
    EXPECT_TRUE(types.contains(R"(<Override PartName="/ppt/notesSlides/notesSlide3.xml")"));
    // Notes: split at line feeds, a blank line an empty paragraph, leading spaces kept, the control character gone.
    const QString notes1 = pkg.text("ppt/notesSlides/notesSlide1.xml");
    EXPECT_TRUE(notes1.contains(R"(<a:t>Open with a story</a:t></a:r></a:p><a:p><a:endParaRPr lang="en-US"/></a:p><a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>  indented line</a:t>)"));
    EXPECT_TRUE(pkg.text("ppt/notesSlides/notesSlide3.xml").contains("<a:t>Notes with  a bell</a:t>"));
    EXPECT_TRUE(pkg.text("ppt/slides/slide3.xml").contains(QStringLiteral("<a:t>Bullets title 🎉</a:t>")));
    EXPECT_TRUE(pkg.text("ppt/slides/slide1.xml").contains("<a:t>Sub &amp; &lt;title&gt;</a:t>"));

    // Without any notes nothing of the notes parts is written.
    DeckSpec quiet = fixtureDeck("4:3", "editorial");
    for (DeckSlide& s : quiet.slides) s.speakerNotes = s.id == "1" ? QStringLiteral("  \n \n") : QString();
    const Package plain = unpack(build(quiet, fixtureMedia()));
    for (const QString& name : plain.names) EXPECT_FALSE(name.contains("notes") || name.contains("theme2")) << name.toStdString();
    EXPECT_FALSE(plain.text("ppt/presentation.xml").contains("notesMaster"));
    EXPECT_FALSE(plain.text("ppt/_rels/presentation.xml.rels").contains("notesMaster"));
    EXPECT_FALSE(plain.text("[Content_Types].xml").contains("notes"));
    EXPECT_TRUE(plain.text("ppt/presentation.xml").contains(R"(<p:sldSz cx="9144000" cy="6858000"/>)"));
}

TEST(SlidePptx, PicturesAreLoadedOnceASlideInOrderAndAMissingOneLeavesItsSlidePlain) {
    Json slides = parseJson(R"([
        {"id":"1","layout":"bullets","title":"a","media":{"resource_id":"same.PNG"}},
        {"id":"2","layout":"cover","title":"b","media":{"resource_id":"gone.png"}},
        {"id":"3","layout":"image_text","title":"c","media":{"resource_id":"same.PNG"}},
        {"id":"4","layout":"image_text","title":"d","media":{"resource_id":"empty.gif"}},
        {"id":"5","layout":"cover","title":"e","media":{"resource_id":""}}])");
    const DeckSpec deck = DeckSpec::fromJson(Json{{"version", 1}, {"title", ""}, {"aspect_ratio", "wide"}, {"slides", slides}});
    Media media;
    media.bytes.insert(QStringLiteral("same.PNG"), pngOf(Qt::red));
    media.bytes.insert(QStringLiteral("empty.gif"), QByteArray());
    const Package pkg = unpack(build(deck, media));
    EXPECT_EQ(*media.asked, (QStringList{"same.PNG", "gone.png", "same.PNG", "empty.gif"}));
    EXPECT_TRUE(pkg.names.contains("ppt/media/image1.png"));
    EXPECT_TRUE(pkg.names.contains("ppt/media/image2.png"));
    EXPECT_FALSE(pkg.names.contains("ppt/media/image3.png"));
    EXPECT_EQ(pkg.parts.value("ppt/media/image1.png"), pkg.parts.value("ppt/media/image2.png"));
    EXPECT_TRUE(pkg.text("ppt/slides/_rels/slide1.xml.rels").contains("image1.png")) << "a picture relationship whatever the layout";
    EXPECT_FALSE(pkg.text("ppt/slides/_rels/slide2.xml.rels").contains("image"));
    const QString cover = pkg.text("ppt/slides/slide2.xml");
    EXPECT_FALSE(cover.contains("<p:pic>"));
    EXPECT_TRUE(cover.contains(R"(<p:cNvPr id="2" name="rule"/>)")) << "without a picture the rule comes first";
    EXPECT_TRUE(cover.contains(R"(<p:cNvPr id="3" name="title"/>)"));
    EXPECT_TRUE(cover.contains(R"(<a:srgbClr val="1F2421"/></a:solidFill></a:rPr><a:t>b</a:t>)")) << "the theme's foreground";
    const QString imageText = pkg.text("ppt/slides/slide3.xml");
    EXPECT_TRUE(imageText.contains(R"(<p:cNvPr id="3" name="image"/>)"));
    // 0.52 of 1072 px for the text, the picture after 48 px.
    EXPECT_TRUE(imageText.contains(QStringLiteral(R"(<a:ext cx="%1" cy="%2"/>)").arg(qint64(std::llround(0.52 * 1072 * 9525))).arg(544 * 9525)));
    EXPECT_TRUE(imageText.contains(QStringLiteral(R"(<a:off x="%1" y="838200"/>)").arg(std::llround((104 + 0.52 * 1072 + 48) * 9525))));
    EXPECT_FALSE(pkg.text("ppt/slides/slide4.xml").contains("<p:pic>")) << "empty bytes: no picture";
    EXPECT_TRUE(pkg.text("ppt/slides/slide4.xml").contains(R"(<a:ext cx="10210800" cy="5181600"/>)")) << "the text takes the full width";
}

TEST(SlidePptx, TheTextHelpersFollowTheirTables) {
    struct Esc {
        QString in, out;
    };
    const Esc escapes[] = {
        {"a & b", "a &amp; b"},
        {"&amp;", "&amp;amp;"},
        {"<\"it's\">", "&lt;&quot;it&apos;s&quot;&gt;"},
        {QStringLiteral("bell\u0007 tab\t cr\r lf\n nul") + QChar(0) + "!", "bell tab\t cr\r lf\n nul!"},
        {QStringLiteral("emoji 🎉 kept"), QStringLiteral("emoji 🎉 kept")},
        {QStringLiteral("lone ") + QChar(0xD83C) + "x" + QChar(0xDF89), "lone x"},
        {QStringLiteral("not a character ") + QChar(0xFFFF), "not a character "},
    };
    for (const Esc& e : escapes) EXPECT_EQ(SlidePptxExporter::esc(e.in), e.out) << e.in.toStdString();

    struct Ext {
        const char* id;
        std::optional<QString> mime;
        const char* ext;
    };
    const Ext exts[] = {{"photo.JPEG", std::nullopt, "jpeg"},     {"photo.jpeg5", QStringLiteral("image/gif"), "gif"},
                        {"scan.tif", std::nullopt, "tif"},        {"noext", QStringLiteral("image/jpeg"), "jpg"},
                        {"trailing.", QStringLiteral("image/webp"), "webp"}, {"x", std::nullopt, "png"}};
    for (const Ext& e : exts) EXPECT_EQ(SlidePptxExporter::extOf(QString::fromLatin1(e.id), e.mime), e.ext) << e.id;

    struct Faint {
        const char* theme;
        const char* hex;
    };
    for (const Faint& f : {Faint{"editorial", "DBDCD9"}, Faint{"paper-classic", "D4CEC3"}, Faint{"mono-bold", "36393D"}}) {
        EXPECT_EQ(SlidePptxExporter(DeckSpec{}, slideThemeFor(QString::fromLatin1(f.theme)), {}).faintLineHex(), f.hex) << f.theme;
    }
    EXPECT_EQ(SlidePptxExporter::hex(QColor(0x0A0B0C)), "0A0B0C");
    EXPECT_EQ(SlidePptxExporter::sz(50), 3750);

    // A deck without slides gives nothing and reports no progress.
    QList<std::pair<int, int>> progress;
    SlidePptxExporter empty(DeckSpec{}, slideThemeFor({}), {});
    EXPECT_FALSE(runSync(empty.build([&](int a, int b) { progress.append({a, b}); })).has_value());
    EXPECT_TRUE(progress.isEmpty());
}

TEST(SlidePptx, LayoutBuildersPlaceTheirShapes) {
    auto slideOf = [](const char* json, const char* theme = "editorial", const QString& media = {}) {
        SlidePptxExporter exporter(DeckSpec{}, slideThemeFor(QString::fromLatin1(theme)), {});
        return exporter.slideXml(DeckSlide::fromJson(parseJson(json)), media, 1280, 720);
    };
    // An empty bullets slide still has its three shapes; an unknown layout is bullets.
    for (const char* json : {R"({"id":"a","layout":"bullets","title":""})", R"({"id":"a","layout":"mystery","title":""})"}) {
        const QString xml = slideOf(json);
        EXPECT_EQ(count(xml, "<p:sp>"), 3) << json;
        EXPECT_TRUE(xml.contains(R"(name="title")") && xml.contains(R"(name="rule")") && xml.contains(R"(name="body")"));
        EXPECT_TRUE(xml.contains(R"(<a:t></a:t>)"));
        EXPECT_TRUE(xml.contains(R"(<a:p><a:endParaRPr lang="en-US"/></a:p></p:txBody></p:sp></p:spTree>)"));
    }
    // Titles: not bold with spacing 23 in editorial, bold and -38 in mono-bold; a nested point is lvl 1 at 1950.
    const char* bullets = R"({"id":"a","layout":"bullets","title":"T","bullets":[{"text":"top"},{"text":"deep","level":2}]})";
    EXPECT_TRUE(slideOf(bullets).contains(R"(sz="3750" b="0" spc="23" dirty="0")"));
    EXPECT_TRUE(slideOf(bullets, "mono-bold").contains(R"(sz="3750" b="1" spc="-38" dirty="0")"));
    EXPECT_TRUE(slideOf(bullets).contains(R"(<a:pPr lvl="1"><a:lnSpc><a:spcPct val="130000"/></a:lnSpc><a:spcAft><a:spcPts val="1050"/></a:spcAft><a:buFont typeface="Arial"/><a:buChar char="•"/></a:pPr><a:r><a:rPr lang="en-US" sz="1950" b="0" dirty="0"><a:solidFill><a:srgbClr val="767C77"/>)"));
    // Two columns: five points split three and two; one point leaves the right column blank.
    const QString five = slideOf(R"({"id":"a","layout":"two_column","title":"","bullets":[{"text":"1"},{"text":"2"},{"text":"3"},{"text":"4"},{"text":"5"}]})");
    const qsizetype right = five.indexOf(R"(name="colR")");
    EXPECT_EQ(count(five.left(right), "<a:buChar"), 3);
    EXPECT_EQ(count(five.mid(right), "<a:buChar"), 2);
    EXPECT_TRUE(five.contains(QStringLiteral(R"(<a:off x="%1" y="2266950"/>)").arg(std::llround(((1072 - 56) / 2.0 + 160) * 9525))));
    const QString one = slideOf(R"({"id":"a","layout":"two_column","title":"","bullets":[{"text":"1"}]})");
    EXPECT_TRUE(one.mid(one.indexOf(R"(name="colR")")).contains(R"(<a:endParaRPr lang="en-US"/>)"));
    // Section's eyebrow in English, upper-cased by the theme.
    const char* section = R"({"id":"a","layout":"section","title":"S"})";
    EXPECT_TRUE(slideOf(section).contains(R"(sz="1500" b="1" spc="180" dirty="0"><a:solidFill><a:srgbClr val="5B7553"/></a:solidFill></a:rPr><a:t>SECTION</a:t>)"));
    EXPECT_TRUE(slideOf(section, "paper-classic").contains(R"(spc="30" dirty="0"><a:solidFill><a:srgbClr val="5B7553"/></a:solidFill></a:rPr><a:t>Section</a:t>)"));
    // The quote falls back to the title; an empty body stays empty; no attribution without a subtitle.
    const QString quote = slideOf(R"({"id":"a","layout":"quote","title":"Only title"})");
    EXPECT_TRUE(quote.contains("<a:t>Only title</a:t>"));
    EXPECT_FALSE(quote.contains("— "));
    EXPECT_FALSE(slideOf(R"({"id":"a","layout":"quote","title":"T","body":""})").contains("<a:t>T</a:t>"));
    // The cover with a picture: picture, rule, title; white title and F2F2F2 subtitle.
    const QString cover = slideOf(R"({"id":"a","layout":"cover","title":"C","subtitle":"S"})", "editorial", "ppt/media/image1.png");
    EXPECT_LT(cover.indexOf(R"(<p:cNvPr id="2" name="image"/>)"), cover.indexOf(R"(<p:cNvPr id="3" name="rule"/>)"));
    EXPECT_TRUE(cover.contains(R"(<p:cNvPr id="4" name="title"/>)"));
    EXPECT_TRUE(cover.contains(R"(<a:srgbClr val="FFFFFF"/></a:solidFill></a:rPr><a:t>C</a:t>)"));
    EXPECT_TRUE(cover.contains(R"(<a:srgbClr val="F2F2F2"/></a:solidFill></a:rPr><a:t>S</a:t>)"));
    EXPECT_TRUE(cover.contains(R"(<a:ext cx="12192000" cy="6858000"/>)")) << "full bleed";
}

TEST(SlidePptx, TablesSizeTheirRowsAndRefuseRowsThatAreNoList) {
    SlidePptxExporter exporter(DeckSpec{}, slideThemeFor({}), {});
    auto table = [&](const Json& rows) {
        Json slide{{"id", "t"}, {"layout", "table"}, {"title", "T"}, {"table", Json{{"rows", rows}}}};
        return exporter.slideXml(DeckSlide::fromJson(slide), {}, 1280, 720);
    };
    const QString single = table(parseJson(R"([["only"]])"));
    EXPECT_TRUE(single.contains(R"(<a:gridCol w="10210800"/></a:tblGrid><a:tr h="1143000">)")) << "one cell, full width, 120 px";
    EXPECT_TRUE(single.contains(R"(<a:tcPr anchor="ctr"/>)"));
    EXPECT_FALSE(single.contains("<a:lnB"));
    Json twenty = Json::array();
    for (int i = 0; i < 20; ++i) twenty.push_back(Json::array({"r" + std::to_string(i)}));
    const QString tall = table(twenty);
    EXPECT_TRUE(tall.contains(R"(<a:tr h="381000">)")) << "40 px at the least";
    EXPECT_TRUE(tall.contains(QStringLiteral(R"(<a:ext cx="10210800" cy="%1"/>)").arg(381000 * 20))) << "800 px, past the slide";
    EXPECT_EQ(count(tall, R"(<a:lnB w="6350" cap="flat" cmpd="sng"><a:solidFill><a:srgbClr val="DBDCD9"/>)"), 19);
    const QString padded = table(parseJson(R"([["a","b","c"],["x"],"not a row",[1.5,true]])"));
    EXPECT_EQ(count(padded, "<a:gridCol "), 3);
    EXPECT_EQ(count(padded, "<a:tc>"), 12);
    EXPECT_TRUE(padded.contains("<a:t>1.5</a:t>"));
    EXPECT_TRUE(padded.contains("<a:t>true</a:t>"));
    EXPECT_TRUE(padded.contains(R"(sz="1800" b="1")"));
    EXPECT_TRUE(table(Json()).contains(R"(name="tableEmpty")")) << "null rows are no rows";
    EXPECT_THROW(table(Json("rows as text")), TypeError);
}

}  // namespace slide_pptx_exporter_test
