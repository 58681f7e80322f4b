#include "services/note_service/note_service.h"

#include "support/memory_tag_lookup.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<NoteEntry> parse(const QString& text) {
    return NoteService(std::make_shared<ManualClock>(4242)).parseNote(QStringLiteral("n.md"), text);
}

QString frontMatter(const QString& lines, const QString& body = QStringLiteral("body")) {
    return QStringLiteral("---\n") + lines + QStringLiteral("\n---\n\n") + body;
}

}  // namespace

TEST(LegacyNoteText, TextWithoutCompleteFrontMatterIsAllBody) {
    for (const QString& text : {QStringLiteral("\n\nplain text"), QStringLiteral("---\ntitle: x\nnever closed"),
                                QStringLiteral("--- title: x\n---\n")}) {
        SCOPED_TRACE(text.toStdString());
        auto e = parse(text);
        EXPECT_EQ(e->title(), QStringLiteral("Untitled"));
        EXPECT_EQ(e->meta().kind, NoteKind::note);
        EXPECT_EQ(e->text(), text);
    }
}

TEST(LegacyNoteText, KeysAreReadCaseInsensitivelyAndValuesKeepLaterColons) {
    auto e = parse(frontMatter(QStringLiteral("Title:   Plan: phase 2  \n:skipped\nno colon\nHASNP: TRUE\n"
                                              "kind: Diary\nupdated: 12\ncreated: x\npinned: yes")));
    EXPECT_EQ(e->title(), QStringLiteral("Plan: phase 2"));
    EXPECT_TRUE(e->meta().hasNp);
    EXPECT_EQ(e->meta().kind, NoteKind::journal) << "the kind is lower-cased first";
    EXPECT_EQ(e->meta().updatedMs, 12);
    EXPECT_FALSE(e->meta().createdMs.has_value());
    EXPECT_FALSE(e->meta().pinned);
}

TEST(LegacyNoteText, TagAndAliasValues) {
    const struct {
        const char* line;
        QStringList tags;
        QStringList aliases;
    } cases[] = {
        {R"(tags: ["x", " ", 3])", {"x", "3"}, {}},
        {"tags: a, b\u3001c", {"a", "b", "c"}, {}},
        {"tags: [a, b", {"a", "b"}, {}},
        {"~tags: [\"q\"]", {"q"}, {}},
        {"aliases: one, two", {}, {}},
        {R"(aliases: ["one", " two "])", {}, {"one", "two"}},
        {"aliases: [broken", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto e = parse(frontMatter(QString::fromUtf8(c.line)));
        EXPECT_EQ(e->meta().legacyTags(), c.tags);
        EXPECT_EQ(e->meta().aliases, c.aliases);
    }
}

TEST(LegacyNoteText, PageZoomIsClampedAndBadValuesIgnored) {
    const struct {
        const char* value;
        double zoom;
    } cases[] = {{"9", 4.0}, {"0.1", 0.25}, {"abc", 1.0}, {"1.5", 1.5}, {"NaN", 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse(frontMatter(QStringLiteral("page_zoom: ") + QString::fromUtf8(c.value)))->meta().pageZoom,
                  c.zoom);
    }
}

TEST(LegacyNoteText, FlatTagsMigrateIntoImportedAssignmentsOnce) {
    auto e = parse(frontMatter(QStringLiteral("tags: a, b, a")));
    ASSERT_TRUE(e->meta().tagsV2.has_value());
    const auto& as = e->meta().tagsV2->assignments;
    ASSERT_EQ(as.size(), 2);
    EXPECT_EQ(as[0].tagId, QStringLiteral("a"));
    EXPECT_EQ(as[0].source, TagSource::import);
    EXPECT_EQ(as[0].confidence, 1.0);
    EXPECT_EQ(as[0].evidence, QStringLiteral("Migrated from v1 tags"));
    EXPECT_EQ(as[0].createdAt, 4242) << "no update time: the parse time";

    MemoryTagLookup store;
    store.add(QStringLiteral("id-a"), QStringLiteral("Alpha"));
    auto resolved = parse(frontMatter(QStringLiteral("updated: 77\ntags: alpha, ALPHA, new")));
    QStringList ids;
    for (const TagAssignment& a : resolved->meta().tagsV2->assignments) ids << a.tagId;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("id-a"), QStringLiteral("new")}));
    EXPECT_EQ(resolved->meta().tagsV2->assignments[0].createdAt, 77);
}

TEST(LegacyNoteText, SerializeWritesOnlyWhatIsSet) {
    NoteMeta m(QStringLiteral("T"));
    m.alg = QStringLiteral("aes-gcm");  // enc is false: no header lines
    m.pageZoom = 2.0;
    m.headerPresetId = QString();
    m.subtitle = QString();
    EXPECT_EQ(NoteService::serialize(m, QStringLiteral("B")),
              QStringLiteral("---\ntitle: T\nkind: note\nheader_preset_id: \npage_zoom: 2.0\n---\n\nB"));
}

// The older format's cipher lines: an empty one is no line, written or read.
TEST(LegacyNoteText, AnEmptyCipherLineIsNoLine) {
    NoteMeta m(QStringLiteral("T"));
    m.enc = true;
    m.alg = QStringLiteral("aes-gcm");
    m.salt = QString();
    m.mac = QStringLiteral("bWFj");
    const QString text = NoteService::serialize(m, QStringLiteral("B"));
    EXPECT_FALSE(text.contains(u"salt:")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nalg: aes-gcm\nmac: bWFj\n")) << text.toStdString();

    NoteService svc;
    auto read = svc.parseNote(QStringLiteral("n.md"),
                              QStringLiteral("---\ntitle: T\nenc: true\nsalt: \nnonce: bm9uY2U=\n---\n\nB"));
    EXPECT_FALSE(read->meta().salt.has_value());
    EXPECT_EQ(read->meta().nonce, QStringLiteral("bm9uY2U="));
    EXPECT_FALSE(read->meta().mac.has_value());
}

TEST(LegacyNoteText, RoundTripRestoresEveryWrittenFieldAndStaysStable) {
    NoteMeta m(QStringLiteral("Trip"));
    m.aliases = {QStringLiteral("Voyage")};
    m.pinned = true;
    m.hidden = true;
    m.hasNp = true;
    m.kind = NoteKind::meeting;
    m.createdMs = 100;
    m.updatedMs = 200;
    m.enc = true;
    m.alg = QStringLiteral("aes-gcm");
    m.salt = QStringLiteral("c2FsdA==");
    m.nonce = QStringLiteral("bm9uY2U=");
    m.mac = QStringLiteral("bWFj");
    m.headerPresetId = QStringLiteral("h");
    m.subtitle = QStringLiteral("s");
    m.authorLine = QStringLiteral("a");
    m.abstractText = QStringLiteral("ab");
    m.coverImageId = QStringLiteral("c");
    m.customPresetId = QStringLiteral("cp");
    m.titleAlign = QStringLiteral("left");
    m.dropCapEnabled = true;
    m.pageZoom = 1.5;
    NoteStyleOverride style;
    style.lined = true;
    m.styleOverride = style;
    TagAssignment t = TagAssignment::userStatic(QStringLiteral("x"), 5);
    m.tagsV2 = NoteTags{{t}, {}, Json::object()};
    m = m.withLegacyTags({QStringLiteral("x")});

    const QString body = QStringLiteral("\nfirst line after a blank\n\n- item");
    const QString text = NoteService::serialize(m, body);
    NoteService svc;
    auto once = svc.parseNote(QStringLiteral("n.md"), text);
    EXPECT_TRUE(once->meta().sameAs(m));
    EXPECT_EQ(once->text(), body);
    // Many cycles add nothing.
    QString again = text;
    for (int i = 0; i < 5; ++i) {
        auto e = svc.parseNote(QStringLiteral("n.md"), again);
        again = NoteService::serialize(e->meta(), e->text());
    }
    EXPECT_EQ(again, text);
}

TEST(LegacyNoteText, ALineBreakInAValueStaysInsideTheFrontMatter) {
    NoteMeta m(QStringLiteral("Line one\n---\nkind: task"));
    m.subtitle = QStringLiteral("a\r\nb");
    m.aliases = {QStringLiteral("x\ny")};
    const QString text = NoteService::serialize(m, QStringLiteral("the body"));
    auto e = NoteService().parseNote(QStringLiteral("n.md"), text);
    EXPECT_EQ(e->title(), QStringLiteral("Line one --- kind: task"));
    EXPECT_EQ(e->meta().kind, NoteKind::note);
    EXPECT_EQ(e->meta().subtitle, QStringLiteral("a b"));
    EXPECT_EQ(e->meta().aliases, QStringList{QStringLiteral("x y")});
    EXPECT_EQ(e->text(), QStringLiteral("the body"));
}

TEST(LegacyNoteText, CrlfFrontMatterParses) {
    auto e = parse(QStringLiteral("  \r\n---\r\ntitle: Win\r\npinned: true\r\n---\r\n\r\nbody\r\n"));
    EXPECT_EQ(e->title(), QStringLiteral("Win"));
    EXPECT_TRUE(e->meta().pinned);
    EXPECT_EQ(e->text(), QStringLiteral("body\r\n"));
}
