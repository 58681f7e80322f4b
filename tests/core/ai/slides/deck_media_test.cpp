#include "slides_fixture.h"

#include "services/enc_store/vault_attachments.h"
#include "support/image_bytes.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

namespace deck_media_test {

using namespace slides_test;

QList<Json> pictures(const QString& prefix, int count) {
    QList<Json> out;
    for (int i = 1; i <= count; ++i) out << image(prefix + QString::number(i), prefix + QString::number(i) + ".png");
    return out;
}

QStringList aliasesOf(const QList<DeckSourceImage>& images) {
    QStringList out;
    for (const DeckSourceImage& i : images) out << i.alias + "=" + i.resourceId + "@" + i.hint;
    return out;
}

class DeckMediaTest : public SlidesTest {};

TEST_F(DeckMediaTest, AtMostThreePicturesANoteAndTwelveInAllWithTheirHints) {
    const QString five = makeNote("Five", pictures("a", 5));
    QList<Json> pets{heading("h1", "  Pets "), image("b1", "b1.png"), paragraph("p1", "text"), image("b2", "b2.jpg", " Dog "),
                     Json{{"id", "x"}, {"type", "image"}, {"content", Json{{"resource_id", ""}}}}, heading("h2", "  "),
                     image("b3", "b3.png", "Cat")};
    const QString withHeadings = makeNote("Pets", pets);
    const QString plain = makeNote("Plain", pictures("c", 3));
    const QString four = makeNote("Four", pictures("d", 4));
    const QString late = makeNote("Late", pictures("e", 1));
    const QString unreadable = makeNote("Broken", pictures("z", 2));
    Json broken = *runSync(repo->readPrimaryJson(unreadable));
    broken["doc"]["root"] = "z1";
    runSync(repo->writePrimaryJson(unreadable, broken));

    const QList<DeckSourceImage> images =
        runSync(generator.collectSourceImages({"missing", unreadable, five, withHeadings, plain, four, late}));
    EXPECT_EQ(aliasesOf(images), (QStringList{
                                     "img_0=a1.png@", "img_1=a2.png@", "img_2=a3.png@",
                                     "img_3=b1.png@Pets", QStringLiteral("img_4=b2.jpg@Dog — Pets"), QStringLiteral("img_5=b3.png@Cat — Pets"),
                                     "img_6=c1.png@", "img_7=c2.png@", "img_8=c3.png@",
                                     "img_9=d1.png@", "img_10=d2.png@", "img_11=d3.png@",
                                 }))
        << "a heading left blank keeps the one before; the thirteenth picture is never collected";
    EXPECT_EQ(images[4].noteId, withHeadings);
    EXPECT_EQ(images[11].noteId, four);
}

TEST_F(DeckMediaTest, ThePicturesChosenByTheModelAreCopiedIntoTheDeckNote) {
    // Noise does not pack: its JPEG is smaller, and it is wider than 1920.
    QImage noise(2000, 1000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) line[x] = random.generate() | 0xff000000u;
    }
    QImage flat(40, 30, QImage::Format_RGB32);
    flat.fill(Qt::blue);
    const QByteArray big = test_images::encode(noise, "PNG");
    const QByteArray small = test_images::encode(flat, "PNG");

    const QString photos = makeNote("Photos", QList<Json>{heading("h", "Trip"), image("i1", "beach.png", "Beach"), image("i2", "lost.png")});
    const QString icons = makeNote("Icons", QList<Json>{image("i1", "icon.png"), image("i2", "icon2.gif")});
    indexNotes();
    runSync(repo->attachments().saveAttachment(big, photos, "beach.png"));
    const QString lostPath = runSync(repo->attachments().saveAttachment(small, photos, "lost.png"));
    vault_test::writeBytes(lostPath, "no longer a sealed file");
    runSync(repo->attachments().saveAttachment(small, icons, "icon.png"));
    runSync(repo->attachments().saveAttachment(small, icons, "icon2.gif"));

    const char* outline = R"({"title":"Trip","slides":[
        {"id":"s1","layout":"cover","title":"Trip","source_note_ids":["nr_0"],"media":{"image_ref":"img_0"}},
        {"id":"s2","layout":"image_text","title":"Lost","source_note_ids":["nr_0"]},
        {"id":"s3","layout":"image_text","title":"Icon","source_note_ids":["nr_1"],"image_ref":"img_2"},
        {"id":"s4","layout":"image_text","title":"Gif","source_note_ids":["nr_1"]},
        {"id":"s5","layout":"closing","title":"End","source_note_ids":[]}]})";
    const char* deck = R"({"title":"Trip","slides":[
        {"id":"s1","layout":"cover","title":"Trip"},
        {"id":"s2","layout":"image_text","title":"Lost","bullets":["x"],"speaker_notes":"n","media":{"image_ref":"img_1"}},
        {"id":"s3","layout":"image_text","title":"Icon","bullets":["x"],"speaker_notes":"n","media":{"caption":" An icon ","fit":"cover"}},
        {"id":"s4","layout":"image_text","title":"Gif","bullets":["x"],"speaker_notes":"n","media":{"image_ref":"img_3","fit":"COVER"}},
        {"layout":"closing","title":"End","media":{"image_ref":"img_4"}}]})";
    script({outline, deck});
    const SlidesGenerationResult r = generate(about("Trip", {photos, icons}));
    ASSERT_FALSE(r.error) << qPrintable(*r.error);
    EXPECT_TRUE(userOf(0).endsWith(QStringLiteral(
        "\n\nAvailable images (reference ONLY by these aliases; never invent images or use other ids):\n"
        "- img_0（from nr_0）: Beach — Trip\n- img_1（from nr_0）: Trip\n- img_2（from nr_1）: no caption\n- img_3（from nr_1）: no caption\n"
        "For slides that benefit from an image (especially image_text / cover), emit \"media\":{\"image_ref\":\"img_0\",\"caption\":"
        "\"one-line caption\",\"fit\":\"contain\"}. Omit media when no image fits.")))
        << qPrintable(userOf(0));
    EXPECT_EQ(r.mediaSourceNoteIds, (QMap<QString, QString>{{"s1", photos}, {"s2", photos}, {"s3", icons}, {"s4", icons}}));
    EXPECT_EQ((*r.deckJson)["slides"][2]["media"], parseJson(R"({"resource_id":"icon.png","caption":"An icon","fit":"cover"})"))
        << "the outline's alias fills a slide whose media names none";
    EXPECT_FALSE((*r.deckJson)["slides"][4].contains("media")) << "an alias one past the last picture";

    const QString deckNote = runSync(notes.apiCreateDeckNote(*r.deckJson, "Trip"));
    const Json done = runSync(generator.materializeDeckMedia(*r.deckJson, deckNote, r.mediaSourceNoteIds));
    const Json& slides = done["slides"];
    EXPECT_FALSE(slides[1].contains("media")) << "the picture that cannot be read is dropped";
    static const QRegularExpression stored(QStringLiteral("^deck_(\\d+)_(\\d)\\.(jpg|png|gif)$"));
    QStringList names;
    QStringList kinds;
    for (int i : {0, 2, 3}) {
        const QString name = json::str(slides[i]["media"], "resource_id");
        const QRegularExpressionMatch m = stored.match(name);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(name);
        names << name;
        kinds << m.captured(2) + "." + m.captured(3) + " " + json::str(slides[i]["media"], "mime");
    }
    EXPECT_EQ(kinds, (QStringList{"0.jpg image/jpeg", "1.png image/png", "2.gif image/gif"}))
        << "consecutive numbers; a picture not made smaller keeps its own type";
    EXPECT_EQ(slides[2]["media"]["caption"], "An icon");
    EXPECT_EQ(slides[3]["media"]["fit"], "contain");

    QStringList inNote = runSync(repo->attachments().listAttachmentNames(deckNote));
    inNote.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(inNote, expected);
    const QImage copied = QImage::fromData(runSync(repo->attachments().readAttachment(deckNote, names[0])));
    EXPECT_EQ(copied.size(), QSize(1920, 960));
    EXPECT_EQ(runSync(repo->attachments().readAttachment(deckNote, names[1])), small);

    EXPECT_EQ(runSync(generator.materializeDeckMedia(*r.deckJson, deckNote, {})), *r.deckJson) << "nothing to copy";
}

}  // namespace deck_media_test
