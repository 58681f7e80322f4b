// A rebuild's workers read each note's entries straight from its decrypted
// text. Whatever they read must be what the parsed tree gives: the same
// entries, and the same saved index byte for byte.
#include "core/derived/stored_note_entries.h"
#include "core/derived/index_builders.h"
#include "models/primary_note_doc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr qint64 kNow = 1'700'000'000'000;

std::optional<QString> resolve(const QString& key) {
    if (key == QStringLiteral("plan · 计划")) return QStringLiteral("note-plan");
    if (key == QStringLiteral("café")) return QStringLiteral("note-cafe");
    if (key == QStringLiteral("nobody")) return QString();
    return std::nullopt;
}

// What the tree path makes of the text; none when it skips the note or
// leaves it to the UI thread.
std::optional<NoteIndexEntries> treeEntries(const QString& id, const QByteArray& text) {
    std::optional<Json> doc = json::parseObject(text);
    if (!doc || !primary_note::isKnownDocument(*doc)) return std::nullopt;
    try {
        return NoteIndexEntries::build(id, note_index_json::primaryJsonToIndexJson(id, std::move(*doc), resolve, kNow),
                                       kNow);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Compared as their saved JSON too, which a failure prints readably.
template <typename Entry>
std::string textOf(const QList<Entry>& entries) {
    Json out = Json::array();
    for (const Entry& e : entries) out.push_back(e.toJson());
    return json::dump(out).toStdString();
}

void expectSame(const NoteIndexEntries& got, const NoteIndexEntries& want) {
    EXPECT_EQ(got.noteId, want.noteId);
    EXPECT_EQ(textOf(got.refLinks), textOf(want.refLinks));
    EXPECT_EQ(textOf(got.canvasLinks), textOf(want.canvasLinks));
    EXPECT_EQ(textOf(got.resources), textOf(want.resources));
    EXPECT_EQ(textOf(got.tags), textOf(want.tags));
    EXPECT_EQ(textOf(QList<SearchIndexEntry>{got.search}), textOf(QList<SearchIndexEntry>{want.search}));
    EXPECT_TRUE(got.refLinks == want.refLinks && got.canvasLinks == want.canvasLinks && got.resources == want.resources &&
                got.tags == want.tags && got.search == want.search);
}

QByteArray saved(const std::vector<NoteIndexEntries>& notes) {
    DerivedIndex index(kNow);
    for (const NoteIndexEntries& n : notes) n.applyTo(index);
    return index.toJsonText();
}

const char* const kHead = R"("format":"qvnote.primary","meta":{"title":"Plan · 计划 – Ça va","created_at":1700000000001,"updated_at":1700000000002})";

struct TextCase {
    const char* name;
    std::string text;
    // Whether the text is read without its tree.
    bool direct;
};

// Every kind of block the derived index reads, and the shapes only the tree
// reads alike.
std::vector<TextCase> cases() {
    const std::string head = kHead;
    // A context cut 50 characters before the link lands between the two
    // halves of an emoji.
    std::string emoji;
    for (int i = 0; i < 30; ++i) emoji += "😀";
    return {
        {"every_block_kind",
         "{" + head + R"(,"doc":{"blocks":{
            "h1":{"id":"h1","type":"heading","content":{"text":"Überblick 概览"}},
            "h2":{"id":"h2","type":"header2","content":{"text":""}},
            "p1":{"id":"p1","type":"paragraph","content":{"text":"See [[Plan · 计划]] and [[Café]] or [[missing]] twice [[Plan · 计划]].",
                  "spans":[{"kind":"wiki","start":4,"end":17,"data":{"target":"Plan · 计划"}},
                           {"type":"wikilink","data":{"target":"Café"}},
                           {"kind":"bold","data":{"target":"not a link"}},
                           {"kind":"wiki","data":{"target":""}},
                           {"kind":"wiki","data":{"target":"missing"}},
                           {"kind":"wiki","data":{"target":"nobody"}},
                           {"kind":"wiki","data":{"target":"Plan · 计划"}}]}},
            "l1":{"id":"l1","type":"bulleted_list","content":{"text":"  first item  "},
                  "children":[{"type":"numbered_list","content":{"text":"nested 嵌套"},
                               "children":[{"type":"header3","content":{"text":"deep heading"}}]},
                              {"type":"todo","attrs":{"text":"legacy attrs text"}}]},
            "t1":{"id":"t1","type":"table","content":{"rows":[{"cells":[{"text":"a1"},{"text":""},{"text":"c1 ñ"}]},
                                                               {"cells":[{"text":"a2"}]}, "odd row"]},
                  "attrs":{"cells":[[{"text":"g1"},{"text":"g2"}],"odd",[{"text":"g3"}]],"rows":2,"cols":2}},
            "m1":{"id":"m1","type":"math_block","content":{"latex":"e^{i\\pi}+1=0"}},
            "m2":{"id":"m2","type":"math_block","attrs":{"latex":"\\sum_{k} k"}},
            "c1":{"id":"c1","type":"code","attrs":{"code":"int main() {}"}},
            "c2":{"id":"c2","type":"code_block","content":{"text":"shown"},"attrs":{"code":"hidden"}},
            "i1":{"id":"i1","type":"image","content":{"text":"no text of images"},"attrs":{"resource_id":"img-1"}},
            "f1":{"id":"f1","type":"file","attrs":{"resource_id":"file-1"}},
            "f2":{"type":"file","attrs":{"resource_id":"img-1"}},
            "a1":{"id":"a1","type":"asset","content":{"text":"no text of assets"}},
            "r1":{"id":"r1","type":"hr"},
            "q1":{"id":"q1","type":"quote","text":"","content":{"text":"hidden by the empty text"}}}},
            "resources":{"images":{"img-1":{},"img-2":{}},"files":{"file-1":{},"file-9":{}}},
            "tags":{"tag_ids":["t-work","","t-家"]}})",
         true},
        {"blocks_as_array_and_assignments",
         "{" + head + R"(,"doc":{"blocks":[{"type":"paragraph","content":{"text":"one [[café]]","spans":[{"kind":"wiki","data":{"target":"café"}}]}},
            "not a block",{"type":"header1","content":{"text":"Head"},"children":"not a list"}]},
            "tags":{"assignments":[{"tag_id":"a-1","source":"ai","confidence":0.4},{"tag_id":""},"odd"],"tag_ids":["ignored"]}})",
         true},
        {"meta_tags_and_no_dates",
         R"({"schema":"blocks_v1_primary","meta":{"title":5,"tags":["m-1",7,"m-2"]},"tags":"not an object",
            "doc":{"blocks":{"p":{"type":"paragraph","content":{"text":"body"}}}},"resources":[1,2]})",
         true},
        {"repeated_keys_keep_the_last_value",
         "{" + head + R"(,"meta":{"title":"second title","updated_at":17},"doc":{"blocks":{
            "p":{"type":"paragraph","text":"first","text":"last"}}},"tags":{"tag_ids":["x"]},"tags":{"tag_ids":["y"]}})",
         true},
        {"linked_heading_own_text_and_many_links",
         "{" + head + R"(,"doc":{"blocks":[
            {"type":"heading","content":{"text":"Head [[Café]]","spans":[{"kind":"wiki","data":{"target":"Café"}}]}},
            {"type":"paragraph","text":"own text","content":{"text":"content [[Café]]","spans":[{"kind":"wiki","data":{"target":"Café"}}]}},
            {"type":"paragraph","content":{"text":"first","text":"last [[a]] [[b]]","spans":[)" + [] {
             std::string spans;
             for (int i = 0; i < 11; ++i) spans += std::string(i ? "," : "") + R"({"kind":"wiki","data":{"target":"a"}})";
             return spans;
         }() + R"(]}}]}})",
         true},
        {"contexts_cut_and_whole",
         "{" + head + R"(,"doc":{"blocks":{
            "p1":{"type":"paragraph","content":{"text":")" + emoji + R"(x[[Café]])" + emoji + R"(","spans":[{"kind":"wiki","data":{"target":"Café"}}]}},
            "p2":{"type":"paragraph","content":{"text":"short text without the name","spans":[{"kind":"wiki","data":{"target":"elsewhere"}}]}},
            "p3":{"type":"paragraph","content":{"text":")" + std::string(130, 'z') + R"(","spans":[{"kind":"wiki","data":{"target":"elsewhere"}}]}}}}})",
         true},
        // Texts decoded sixteen bytes at a time: ASCII that ends inside a
        // run, ASCII that fills its runs exactly, a character past the first
        // run; tag ids given twice, and one given in an earlier note.
        {"ascii_runs_and_repeated_tags",
         "{" + head + R"(,"meta":{"title":"sixteen bytes ok","updated_at":9},"doc":{"blocks":{
            "p":{"type":"paragraph","content":{"text":"thirty two bytes of plain ascii ü then [[café]]",
                 "spans":[{"kind":"wiki","data":{"target":"café"}},{"kind":"wiki","data":{"target":"a target of exactly 32 bytes...."}}]}},
            "q":{"type":"paragraph","content":{"text":"seventeen bytes!!"}}}},
            "tags":{"tag_ids":["t-work","t-work","t-wor","t-家","a tag id longer than sixteen bytes"]}})",
         true},
        // UTF-8 of two, three and four bytes decoded into the worker's
        // buffers: after ASCII runs of sixteen bytes and more, at the start
        // of a text (where a byte order mark is dropped, as fromUtf8 drops
        // it, and kept anywhere else) and at its end.
        {"utf8_of_every_length",
         R"({"format":"qvnote.primary","meta":{"title":"\ufeffTitel sixteen+ bytes ä € 😀","updated_at":3},
            "doc":{"blocks":{"p":{"type":"paragraph","content":{"text":"\ufeffstarts with a mark, then ascii:\ufeff ñ 北京 😀 [[Ünïcödé 😀]] ends in é",
                 "spans":[{"kind":"wiki","data":{"target":"Ünïcödé 😀"}},{"kind":"wiki","data":{"target":"😀"}}]}},
            "q":{"type":"heading","content":{"text":"𐐀 heading of four-byte 𐐀"}}}},
            "tags":{"tag_ids":["t-€uro","ascii tag id of some length ñ"]}})",
         true},
        // An escaped lone surrogate is no text the tree reads.
        {"escaped_lone_surrogate",
         R"({"format":"qvnote.primary","doc":{"blocks":{"p":{"type":"paragraph","content":{"text":"lone \udc00 half",
            "spans":[{"kind":"wiki","data":{"target":"half"}}]}}}}})",
         false},
        {"large_unsigned_date", R"({"format":"qvnote.primary","meta":{"updated_at":18446744073709551000},"doc":{}})", true},
        {"no_doc_at_all", R"({"format":"qvnote.primary"})", true},
        {"canvas",
         "{" + head + R"(,"doc":{"blocks":{"w":{"id":"w","type":"canvas","content":{"canvas_data":{
            "nodes":[{"id":"n1","type":"note_ref","target_note_id":"note-a","target_title":"A"},
                     {"id":"n2","type":"note_ref","target_note_id":"note-b","target_title":"B"},{"id":"n3","text":"Idea"}],
            "edges":[{"id":"e1","from":"n1","to":"n2","label":"leads to"}]}}}}}})",
         false},
        {"nested_canvas",
         "{" + head + R"(,"doc":{"blocks":[{"type":"toggle","children":[{"type":"canvas","content":{"canvas_data":{"nodes":[{"id":"n","text":"inner"}]}}}]}]}})",
         false},
        {"repeated_block_id",
         "{" + head + R"(,"doc":{"blocks":{"p":{"type":"paragraph","content":{"text":"first"}},
            "q":{"type":"paragraph","content":{"text":"middle"}},"p":{"type":"heading","content":{"text":"last"}}}}})",
         false},
        {"negative_zero_date", R"({"format":"qvnote.primary","meta":{"created_at":5,"updated_at":-0},"doc":{}})", false},
        {"real_date", R"({"format":"qvnote.primary","meta":{"updated_at":1.5},"doc":{}})", true},
        {"resource_list_of_another_type", "{" + head + R"(,"resources":{"images":["img"]}})", false},
        {"unknown_document", R"({"format":"other","doc":{"blocks":{}}})", false},
        {"not_an_object", R"(["format","qvnote.primary"])", false},
        {"not_json", R"({"format":"qvnote.primary",)", false},
    };
}

TEST(StoredNoteEntriesTest, TextReadsAsTheTreeDoes) {
    std::vector<NoteIndexEntries> direct;
    std::vector<NoteIndexEntries> tree;
    int at = 0;
    for (const TextCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Every other id holds an argument marker, which arg() fills in the
        // ids of its references.
        const QString id = QString::fromUtf8(c.name) + (at++ % 2 ? QStringLiteral("%1") : QString());
        const QByteArray text = QByteArray::fromStdString(c.text);
        const std::optional<NoteIndexEntries> fast = stored_note_entries::fromText(id, text, resolve, kNow);
        const std::optional<NoteIndexEntries> want = treeEntries(id, text);
        EXPECT_EQ(fast.has_value(), c.direct);

        // The worker's read gives the tree's entries whichever way it went.
        const WorkerNoteRead read = stored_note_entries::workerRead(id, text, resolve, kNow);
        std::optional<NoteIndexEntries> got = read.entries;
        if (!got && read.note) {
            try {
                got = NoteIndexEntries::build(id, *read.note, kNow);
            } catch (const std::exception&) {
            }
        }
        EXPECT_EQ(got.has_value(), want.has_value());
        EXPECT_EQ(read.deferred, !json::parseObject(text) || c.name == std::string("unknown_document"));
        if (!got || !want) continue;
        if (fast) expectSame(*fast, *want);
        expectSame(*got, *want);
        direct.push_back(*got);
        tree.push_back(*want);
    }
    ASSERT_EQ(tree.size(), 15u);
    EXPECT_EQ(saved(direct), saved(tree));
}

// A rebuild's worker reads a batch in one scope, its notes' kept texts in
// shared blocks: each note still reads as the tree does once the scope and
// its later notes are gone, a note too large to share included, and a text
// changed in one note leaves the next one's alone.
TEST(StoredNoteEntriesTest, NotesReadInOneScopeKeepTheirOwnTexts) {
    std::vector<std::pair<QString, QByteArray>> notes;
    for (const TextCase& c : cases()) {
        if (c.direct) notes.emplace_back(QString::fromUtf8(c.name), QByteArray::fromStdString(c.text));
    }
    // Enough notes for several blocks, each of its own texts; their search
    // texts in each form a block holds side by side (Latin-1, UTF-8, UTF-16).
    const std::string after[] = {" now", " now 现在", "现在看看这个笔记吧好"};
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        notes.emplace_back(QStringLiteral("many-%1").arg(i),
                           QByteArray::fromStdString(R"({"format":"qvnote.primary","meta":{"title":"note )" + n +
                                                     R"( 笔记","updated_at":1)" + n +
                                                     R"(},"doc":{"blocks":{"h":{"type":"heading","content":{"text":"head )" + n +
                                                     R"("}},"p":{"type":"paragraph","content":{"text":"see [[t)" + n +
                                                     "]]" + after[i % 3] + R"(","spans":[{"kind":"wiki","data":{"target":"t)" + n +
                                                     R"("}}]}}}},"tags":{"tag_ids":["tag-)" + n + R"("]}})"));
    }
    notes.emplace_back(QStringLiteral("large"), QByteArray::fromStdString(R"({"format":"qvnote.primary","meta":{"title":")" +
                                                                         std::string(3000, 'x') + R"("},"doc":{}})"));
    // A note of many links hands out more of its texts than a few at once.
    std::string spans, body;
    for (int i = 0; i < 12; ++i) {
        const std::string target = "link-" + std::to_string(i);
        body += " [[" + target + "]]";
        spans += std::string(i ? "," : "") + R"({"kind":"wiki","data":{"target":")" + target + R"("}})";
    }
    notes.emplace_back(QStringLiteral("links"),
                       QByteArray::fromStdString(R"({"format":"qvnote.primary","meta":{"title":"links"},"doc":{"blocks":{"p":{"type":"paragraph","content":{"text":")" +
                                                 body + R"(","spans":[)" + spans + R"(]}}}},"tags":{"tag_ids":["a","b"]}})"));
    // Left to the tree once its links' texts were kept: they go with it.
    const QByteArray whiteboard = QByteArray::fromStdString(
        R"({"format":"qvnote.primary","meta":{"title":"board"},"doc":{"blocks":{"p":{"type":"paragraph","content":{"text":"see [[t1]]","spans":[{"kind":"wiki","data":{"target":"t1"}}]}},"c":{"type":"canvas","content":{"canvas_data":{"nodes":[],"edges":[]}}}}}})");
    std::vector<NoteIndexEntries> got;
    {
        const stored_note_entries::SharedTextBlocks shared;
        for (const auto& [id, text] : notes) {
            std::optional<NoteIndexEntries> e = stored_note_entries::fromText(id, text, resolve, kNow);
            ASSERT_TRUE(e) << id.toStdString();
            got.push_back(std::move(*e));
            EXPECT_FALSE(stored_note_entries::fromText(QStringLiteral("board"), whiteboard, resolve, kNow));
        }
    }
    ASSERT_EQ(got.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(notes[i].first.toStdString());
        const std::optional<NoteIndexEntries> want = treeEntries(notes[i].first, notes[i].second);
        ASSERT_TRUE(want);
        expectSame(got[i], *want);
    }
    NoteIndexEntries& links = got.back();
    ASSERT_EQ(links.refLinks.size(), 12);
    links.refLinks[3].context->append(QStringLiteral(" and more"));
    links.refLinks[3].noteId.append(QStringLiteral(" and more"));
    EXPECT_EQ(links.refLinks[4].targetNoteId, "link-4");
    EXPECT_EQ(links.refLinks[4].noteId, "links");
    EXPECT_EQ(links.refLinks[4].refId, "ref_links_4");
    EXPECT_EQ(links.noteId, "links");
    EXPECT_EQ(links.tags.value(1).tagId, "b");
    NoteIndexEntries& first = got[got.size() - 42];
    const NoteIndexEntries& next = got[got.size() - 41];
    first.refLinks[0].targetNoteId.append(QStringLiteral(" and more"));
    first.search.title.append(QStringLiteral(" and more"));
    EXPECT_EQ(first.search.headingList(), QStringList{QStringLiteral("head 0")});
    EXPECT_EQ(next.search.headingList(), QStringList{QStringLiteral("head 1")});
    EXPECT_EQ(first.refLinks[0].targetNoteId, "t0 and more");
    EXPECT_EQ(next.refLinks[0].targetNoteId, "t1");
    EXPECT_EQ(next.refLinks[0].refId, "ref_many-1_0");
    EXPECT_EQ(next.search.title, QStringLiteral("note 1 笔记"));
    EXPECT_EQ(next.tags.value(0).tagId, "tag-1");
}

// A context cut 50 characters before its link starts at the second half of
// an emoji, wherever the emoji sits in the text: the cut reads as the trip
// through the tree leaves it.
TEST(StoredNoteEntriesTest, AContextCutInsideAnEmojiReadsAsTheTreeDoes) {
    for (int before = 0; before <= 20; ++before) {
        SCOPED_TRACE(before);
        const std::string body = std::string(size_t(before), 'a') + "😀" + std::string(49, 'b') + "[[Café]]";
        const QByteArray text = QByteArray::fromStdString(
            "{" + std::string(kHead) + R"(,"doc":{"blocks":{"p1":{"type":"paragraph","content":{"text":")" + body +
            R"(","spans":[{"kind":"wiki","data":{"target":"Café"}}]}}}}})");
        const std::optional<NoteIndexEntries> fast = stored_note_entries::fromText("n", text, resolve, kNow);
        const std::optional<NoteIndexEntries> want = treeEntries("n", text);
        ASSERT_TRUE(fast && want);
        ASSERT_EQ(want->refLinks.size(), 1);
        ASSERT_TRUE(want->refLinks[0].context);
        // The cut reached the lone half, which the trip writes as a question mark.
        EXPECT_TRUE(want->refLinks[0].context->startsWith(QStringLiteral("…?b")));
        expectSame(*fast, *want);
    }
}

// A note's kept texts share one block. A resolver that hands the key back
// (as a lookup keyed by id does) gives the target itself; each text then
// changes on its own, and outlives the thread's later reads.
TEST(StoredNoteEntriesTest, TheTextsOfANoteChangeApartFromEachOther) {
    const auto byKey = [](const QString& key) -> std::optional<QString> { return key; };
    const QByteArray text = QByteArray::fromStdString(
        "{" + std::string(kHead) + R"(,"doc":{"blocks":{"p1":{"type":"paragraph","content":{"text":"see [[note-a]] and [[note-b]]",
            "spans":[{"kind":"wiki","data":{"target":"note-a"}},{"kind":"wiki","data":{"target":"note-b"}}]}}}},
            "tags":{"tag_ids":["t-1"]}})");
    std::optional<NoteIndexEntries> e = stored_note_entries::fromText("n", text, byKey, kNow);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->refLinks.size(), 2);
    // Another note read on the same thread writes over its buffers.
    const QByteArray other = QByteArray(text).replace("note-", "other-").replace("t-1", "t-2");
    ASSERT_TRUE(stored_note_entries::fromText("m", other, byKey, kNow));

    BacklinkIndexEntry first = e->refLinks[0];
    BacklinkIndexEntry second = e->refLinks[1];
    EXPECT_EQ(first.targetNoteId, "note-a");
    EXPECT_EQ(second.targetNoteId, "note-b");
    EXPECT_EQ(second.context, QStringLiteral("see [[note-a]] and [[note-b]]"));
    first.targetNoteId.append(QStringLiteral(" and more"));
    first.refId.prepend(QLatin1Char('x'));
    first.context->replace(0, 3, QStringLiteral("SEE"));
    EXPECT_EQ(first.targetNoteId, "note-a and more");
    EXPECT_EQ(first.refId, "xref_n_0");
    EXPECT_EQ(second.targetNoteId, "note-b");
    EXPECT_EQ(second.refId, "ref_n_1");
    EXPECT_EQ(second.context, QStringLiteral("see [[note-a]] and [[note-b]]"));
    EXPECT_EQ(e->tags.value(0).tagId, "t-1");
    EXPECT_EQ(e->search.title, QStringLiteral("Plan · 计划 – Ça va"));

    // The last text left of the note grows in place over the others.
    QString last = e->tags.value(0).tagId;
    e.reset();
    first = {};
    second = {};
    for (int i = 0; i < 40; ++i) last.append(QLatin1Char('!'));
    EXPECT_EQ(last, QStringLiteral("t-1") + QString(40, QLatin1Char('!')));
}

// The fixture must reach what it claims to: a broken case would pass trivially.
// A note's entries keep its id as the caller's text (the vault's record
// holds it), not a copy of their own; an id held in a large buffer, or in
// memory it does not own, is copied. Either way each copy changes apart, and
// every reference the entries took is given back with them.
TEST(StoredNoteEntriesTest, EntriesShareTheCallersNoteIdAndLetItGoWithThem) {
    const auto byKey = [](const QString& key) -> std::optional<QString> { return key; };
    const QByteArray text = QByteArray::fromStdString(
        "{" + std::string(kHead) + R"(,"doc":{"blocks":{"p1":{"type":"paragraph","content":{"text":"see [[note-a]]",
            "spans":[{"kind":"wiki","data":{"target":"note-a"}}]}}}},"tags":{"tag_ids":["t-1","t-2"]}})");
    static const char16_t raw[] = u"raw-id";
    struct Case {
        const char* name;
        QString id;
        bool shared;
    };
    Case cases[] = {
        {"its own text", QString::fromUtf8("3f2a-note-id"), true},
        {"in a large buffer", [] {
             QString s;
             s.reserve(8192);
             s += QStringLiteral("big-id");
             return s;
         }(), false},
        {"raw data", QString::fromRawData(reinterpret_cast<const QChar*>(raw), 6), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const stored_note_entries::SharedTextBlocks shared;
            std::optional<NoteIndexEntries> e = stored_note_entries::fromText(c.id, text, byKey, kNow);
            ASSERT_TRUE(e);
            ASSERT_EQ(e->refLinks.size(), 1);
            ASSERT_EQ(e->tags.size(), 2);
            for (const QString* id : {&e->noteId, &e->search.noteId, &e->refLinks[0].noteId, &e->tags[0].noteId,
                                      &e->tags[1].noteId}) {
                EXPECT_EQ(*id, c.id);
                EXPECT_EQ(id->constData() == c.id.constData(), c.shared);
            }
            e->tags[0].noteId.append(QStringLiteral(" and more"));
            EXPECT_EQ(e->tags[1].noteId, c.id);
            EXPECT_EQ(e->search.noteId, c.id);
            EXPECT_EQ(e->tags[0].noteId, c.id + QStringLiteral(" and more"));
        }
        if (c.shared) EXPECT_TRUE(c.id.isDetached()) << "a reference the entries took was kept";
    }
}

TEST(StoredNoteEntriesTest, TheEveryKindNoteFillsEveryEntryList) {
    const std::vector<TextCase> all = cases();
    const TextCase& c = all.front();
    const std::optional<NoteIndexEntries> e =
        stored_note_entries::fromText("n", QByteArray::fromStdString(c.text), resolve, kNow);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->refLinks.size(), 4);
    EXPECT_EQ(e->refLinks[0].targetNoteId, "note-plan");
    EXPECT_EQ(e->refLinks[0].refId, "ref_n_0");
    EXPECT_EQ(e->refLinks[1].targetNoteId, "note-cafe");
    EXPECT_EQ(e->refLinks[2].targetNoteId, "missing");
    EXPECT_EQ(e->refLinks[3].refId, "ref_n_4") << "a link resolved to nothing still takes its number";
    EXPECT_EQ(e->resources.size(), 4);
    EXPECT_EQ(e->tags.size(), 2);
    EXPECT_EQ(e->search.headingList(), QStringList({"Überblick 概览", "deep heading"}));
    const QString text = e->search.plainText.toString();
    for (const char* part : {"nested 嵌套", "legacy attrs text", "c1 ñ", "g3", "e^{i\\pi}+1=0", "\\sum_{k} k",
                             "int main() {}", "shown"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    for (const char* part : {"hidden", "no text of"}) EXPECT_FALSE(text.contains(QString::fromUtf8(part))) << part;
}

}  // namespace
