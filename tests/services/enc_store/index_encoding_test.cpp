// The index is written from each record's own encoded form and read by a fast
// reader; both must give exactly what the general JSON code gives, or the
// stored file would change and old vaults would read differently.
#include "foundation/io/process_pools.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/open_buffers.h"
#include "services/enc_store/vault_fixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vault_test;

namespace {

IndexRecord sample(const QString& id) {
    Json wraps = Json::object();
    wraps["mk"] = Json{{"ct", "Y3Q="}, {"nonce", "bm9uY2U="}, {"mac", "bWFj"}};
    return IndexRecord::make(id, QStringLiteral("task"), QStringLiteral("Title"), {QStringLiteral("t1")}, true, false,
                             false, 1700000000000, 1700000000001, wraps);
}

std::vector<IndexRecord> varied() {
    std::vector<IndexRecord> out;
    out.push_back(sample(QStringLiteral("plain")));
    IndexRecord text = sample(QStringLiteral("text"));
    text.title = QStringLiteral("Quote \" slash \\ / tab\t nl\n cr\r bs\b ff\f bell\x07 del\x7f 中文 😀 é");
    text.aliases = {QStringLiteral("a\x01" "b"), QString()};
    text.tags = {};
    text.npHint = QStringLiteral("hint");
    out.push_back(text);
    IndexRecord optional = sample(QStringLiteral("optional"));
    optional.dueDateMs = -5;
    optional.reminderMinutesBefore = 0;
    optional.remindAtMs = INT64_MAX;
    // The least value is kept for "none"; the one above it is a time.
    optional.remindFiredMs = INT64_MIN + 1;
    optional.recurringPattern = QStringLiteral("weekly");
    optional.recurringEndMs = 1;
    optional.recurringDays = QStringLiteral("1,3");
    optional.taskStatus = QString();
    optional.taskPriority = QStringLiteral("high");
    optional.titleUpdatedMs = 2;
    optional.isDeck = true;
    optional.trashed = true;
    optional.hidden = true;
    optional.npHint = QString();
    out.push_back(optional);
    IndexRecord wraps = sample(QStringLiteral("wraps"));
    wraps.wraps["np"] = Json{{"ct", "x"}, {"nonce", "y"}, {"mac", "z"}, {"salt", "c2FsdA=="}, {"iter", 200000}};
    wraps.wraps["other"] = Json{{"list", Json::array({1, -2, 2.5, true, nullptr, "s\x1f"})}, {"n", 1e300}};
    wraps.hasNp = true;
    out.push_back(wraps);
    IndexRecord flagOnly = sample(QStringLiteral("flag-only"));
    flagOnly.hasNp = true;
    flagOnly.wraps = Json::object();
    out.push_back(flagOnly);
    return out;
}

// The document a save writes.
QByteArray saved(const std::vector<IndexRecord>& list) {
    std::vector<QByteArray> items;
    for (const IndexRecord& r : list) items.push_back(index_codec::encodeRecord(r, true));
    return index_codec::joinItems(items);
}

std::vector<IndexRecord> records(const IndexRecordList& list) {
    std::vector<IndexRecord> out;
    for (const auto& r : list) out.push_back(*r);
    return out;
}

}  // namespace

TEST(IndexEncoding, EachRecordEncodesAsTheGeneralJsonCodeWritesIt) {
    for (const IndexRecord& r : varied()) {
        SCOPED_TRACE(qPrintable(r.id));
        EXPECT_EQ(index_codec::encodeRecord(r), json::dump(r.toJson()));
        IndexRecord saved = r;
        saved.hasNp = saved.hasWrap("np");
        EXPECT_EQ(index_codec::encodeRecord(r, true), json::dump(saved.toJson()));
    }
    std::vector<QByteArray> items;
    for (const IndexRecord& r : varied()) items.push_back(index_codec::encodeRecord(r));
    EXPECT_EQ(index_codec::joinItems(items), index_codec::encodeDocument(varied()));
    EXPECT_EQ(index_codec::joinItems({}), index_codec::encodeDocument({}));
}

TEST(IndexEncoding, TheFastReaderGivesTheRecordsOrTheErrorOfTheGeneralOne) {
    const QByteArray good = index_codec::encodeDocument(varied());
    const QStringList documents{
        QString::fromUtf8(good),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1.9,"updated":-2.5,"kind":null,"tags":null}]})"),
        QStringLiteral(R"({"version":1,"items":[{"id":"a","title":"t","created":1,"updated":2,"has_np":true,"pinned":1}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1,"updated":2,"id":"b","wraps":null}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1,"updated":2,"tags":[1,"x",{"k":true}]}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1,"updated":2,"unknown":{"x":[1]}}]})"),
        QStringLiteral(R"({"items":null})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":"1","updated":2}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1e300,"updated":2}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":18446744073709551615,"updated":2}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1,"updated":2,"wraps":{"mk":"x"}}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":5,"created":1,"updated":2}]})"),
        QStringLiteral(R"({"items":[{"id":"a","title":"t","created":1,"updated":2,"due_date":"x"}]})"),
        QStringLiteral(R"({"items":{}})"),
        QStringLiteral(R"({"items":[1]})"),
        QStringLiteral(R"([])"),
        QStringLiteral(R"({"items":[)"),
        QString::fromUtf8("\xEF\xBB\xBF{\"items\":[]}"),
        // Keys given twice and an empty hint (which is not written): every record must survive its own JSON form.
        QStringLiteral(R"({"version":1,"items":[{"id":"n1","kind":"note","title":"Alpha","pinned":false,)"
                       R"("has_np":false,"created":1700000000000,"tags":["t1"],"tags":[],"pinned":true,"has_np":true,)"
                       R"("np_hint":"","updated":2,"trashed":true,"task_priority":"high","title_updated":0,)"
                       R"("is_deck":false,"wraps":{"mk":{},"np":{}}}]})"),
    };
    for (const QString& text : documents) {
        SCOPED_TRACE(qPrintable(text.left(80)));
        const QByteArray bytes = text.toUtf8();
        QString generalError;
        std::vector<IndexRecord> general;
        try {
            general = records(index_codec::parseDocument(bytes));
        } catch (const AppError& e) {
            generalError = e.en();
        }
        QString fastError;
        std::vector<StoredRecord> fast;
        try {
            fast = index_codec::decodeDocument(bytes);
        } catch (const AppError& e) {
            fastError = e.en();
        }
        EXPECT_EQ(fastError, generalError);
        ASSERT_EQ(fast.size(), general.size());
        for (size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].record, general[i]);
            EXPECT_EQ(IndexRecord::fromJson(general[i].toJson()), general[i]);
            EXPECT_EQ(fast[i].encoded, index_codec::encodeRecord(general[i], true));
        }
    }
}

// An unlock keeps each record's wraps as text, read when first asked for:
// whatever the wraps hold must read back as the general reader reads it.
TEST(IndexEncoding, WrapsReadLaterAreTheGeneralReadersWhateverTheyHold) {
    const char* wraps[] = {
        R"({"mk":{"ct":"Y3Q=","nonce":"bm9uY2U="}})",
        R"({"mk":{"s":"q\"b\\c\/d\u0001\u001f\n\t é 中 😀","e":""}})",
        // What needs an escape after runs of plain bytes, long and short, in
        // several places of an eight-byte word.
        R"({"mk":{"ct":"Y3RZY3RZY3RZ\"Y3RZ","n":"abcdefghijklmno\\p","c":"abcdefgh\u0001ijklmnop\u001f",)"
        R"("u":"éééééééé\"中中中中\n","q":"abcdefg\"","t":"abcdefghabcdefghabcdefgh"}})",
        R"({"np":{"whole":1.0,"neg0":-0.0,"tiny":5e-324,"big":1.7976931348623157e308,"third":0.3333333333333333,)"
        R"("exp":1E5,"u":18446744073709551615,"i":-9223372036854775808,"z":0}})",
        R"({"x":{"list":[[],{},[1,[2,{"a":null}]],true,false,null]},"y":{}})",
        R"({"mk":{"a":1,"a":2},"mk":{"b":3}})",
        R"({"k\u0000ey":{"v":"\u0000"},"中":{"a":"b"}})",
    };
    std::vector<std::string> all(std::begin(wraps), std::end(wraps));
    // Longer than a reader keeps beside its records, and about as long as
    // the room a reader writes them into first (4,096 bytes).
    for (const size_t n : {size_t(20000), size_t(4079), size_t(4080), size_t(4081)}) {
        all.push_back(R"({"mk":{"ct":")" + std::string(n, 'c') + R"("}})");
    }
    for (const std::string& w : all) {
        SCOPED_TRACE(w.substr(0, 200));
        const QByteArray document = QByteArray(R"({"version":1,"items":[{"id":"a","title":"t","created":1,"updated":2,"wraps":)") +
                                    QByteArray::fromStdString(w) + "}]}";
        const std::vector<IndexRecord> general = records(index_codec::parseDocument(document));
        const std::vector<StoredRecord> lean = index_codec::decodeDocument(document, false);
        ASSERT_EQ(lean.size(), 1u);
        ASSERT_EQ(general.size(), 1u);
        // A name holding a NUL is read at once.
        const bool atOnce = w.find("\\u0000ey") != std::string::npos;
        EXPECT_EQ(lean[0].record.wraps.isMade(), atOnce);
        // Every record is encoded after an unlock: what that reads is not kept.
        EXPECT_EQ(index_codec::encodeRecord(lean[0].record, true), index_codec::encodeRecord(general[0], true));
        EXPECT_EQ(lean[0].record.wraps.isMade(), atOnce);
        EXPECT_EQ(lean[0].record.wraps.get(), general[0].wraps.get());
    }
}

// A reload reads the file against the encoded forms in memory: an item equal
// to one of them is that record, any other item is read, and a document of
// another shape is read whole. In every case the records are the general
// reader's.
TEST(IndexEncoding, ReadingAgainstMemoryMatchesEqualItemsAndReadsTheRest) {
    const std::vector<IndexRecord> base = varied();
    std::vector<QByteArray> known;
    for (const IndexRecord& r : base) known.push_back(index_codec::encodeRecord(r, true));

    std::vector<IndexRecord> changed = base;
    changed[2].title = QStringLiteral("Changed elsewhere");
    std::vector<IndexRecord> moved = base;
    std::rotate(moved.begin(), moved.begin() + 3, moved.end());
    moved.insert(moved.begin() + 1, sample(QStringLiteral("new")));
    std::vector<IndexRecord> twice = {base[0], base[0], base[1]};

    struct Case {
        const char* name;
        QByteArray document;
        std::vector<int> matched;  // per item: the known position, or -1
    };
    const QByteArray spaced = QByteArray("{\"version\":1, \"items\":[") + known[0] + "]}";
    const std::vector<Case> cases{
        {"unchanged", saved(base), {0, 1, 2, 3, 4}},
        {"one changed", saved(changed), {0, 1, -1, 3, 4}},
        {"moved and inserted", saved(moved), {3, -1, 4, 0, 1, 2}},
        {"one record twice", saved(twice), {0, -1, 1}},
        {"empty", saved({}), {}},
        {"another shape", spaced, {-1}},
        {"trailing comma", QByteArray("{\"version\":1,\"items\":[") + known[0] + ",]}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString generalError;
        std::vector<IndexRecord> general;
        try {
            general = records(index_codec::parseDocument(c.document));
        } catch (const AppError& e) {
            generalError = e.en();
        }
        QString error;
        std::vector<index_codec::DecodedItem> items;
        try {
            items = index_codec::decodeAgainst(c.document, known);
        } catch (const AppError& e) {
            error = e.en();
        }
        EXPECT_EQ(error, generalError);
        if (!generalError.isEmpty()) continue;
        ASSERT_EQ(items.size(), general.size());
        ASSERT_EQ(items.size(), c.matched.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].known, c.matched[i]) << i;
            if (items[i].known >= 0) {
                EXPECT_EQ(known[static_cast<size_t>(items[i].known)], index_codec::encodeRecord(general[i], true));
                EXPECT_FALSE(items[i].stored) << i;
            } else {
                ASSERT_TRUE(items[i].stored) << i;
                EXPECT_EQ(items[i].stored->record, general[i]);
                EXPECT_EQ(items[i].stored->encoded, index_codec::encodeRecord(general[i], true));
            }
        }
    }
}

// The index of a vault of thousands of notes is read by a parser of its own,
// smaller documents by the one a worker keeps: on the same thread, one after
// the other, each reads as the general reader does.
TEST(IndexEncoding, ALargeIndexAndSmallOnesAfterItReadAlike) {
    std::vector<IndexRecord> many;
    for (int i = 0; i < 6000; ++i) {
        IndexRecord r = sample(QStringLiteral("note-%1").arg(i));
        r.title = QStringLiteral("Note %1 · 周报").arg(i);
        many.push_back(r);
    }
    const QByteArray large = saved(many);
    ASSERT_GT(large.size(), 1 << 20) << "larger than the parser a worker keeps";
    const QByteArray small = saved(varied());
    for (const QByteArray* document : {&small, &large, &small, &large}) {
        const std::vector<IndexRecord> general = records(index_codec::parseDocument(*document));
        const std::vector<StoredRecord> fast = index_codec::decodeDocument(*document);
        ASSERT_EQ(fast.size(), general.size());
        std::vector<QByteArray> known;
        for (size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].record, general[i]) << i;
            known.push_back(fast[i].encoded);
        }
        const std::vector<index_codec::DecodedItem> again = index_codec::decodeAgainst(*document, known);
        ASSERT_EQ(again.size(), general.size());
        for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].known, int(i));
    }
}

// An unlock opens a large index into memory made ready while its key was
// derived; a file that grew meanwhile, or a wrong key, is opened as without.
TEST(IndexEncoding, ALargeIndexOpensIntoMemoryMadeReadyAsItDoesWithout) {
    std::vector<IndexRecord> many;
    for (int i = 0; i < 9000; ++i) {
        IndexRecord r = sample(QStringLiteral("note-%1").arg(i));
        r.title = QStringLiteral("Note %1 · 周报").arg(i);
        many.push_back(r);
    }
    const SecureBytes key = crypto_core::randKey();
    const QByteArray sealed = crypto_core::encryptBytesWithDek(key, saved(many));
    const QByteArray smaller = crypto_core::encryptBytesWithDek(key, saved({many.begin(), many.begin() + 6000}));
    EXPECT_EQ(index_codec::prepareOpen(1000), nullptr) << "a small index needs nothing made ready";

    const std::optional<std::vector<StoredRecord>> plain = index_codec::openSealedStored(key, sealed, false);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), many.size());
    for (const qsizetype preparedFor : {sealed.size(), smaller.size()}) {
        SCOPED_TRACE(preparedFor);
        std::shared_ptr<index_codec::ReadyOpen> ready = index_codec::prepareOpen(preparedFor);
        ASSERT_NE(ready, nullptr);
        const std::optional<std::vector<StoredRecord>> opened =
            index_codec::openSealedStored(key, sealed, false, ready.get());
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->size(), plain->size());
        for (size_t i = 0; i < opened->size(); ++i) ASSERT_EQ((*opened)[i].record, (*plain)[i].record) << i;
    }
    std::shared_ptr<index_codec::ReadyOpen> ready = index_codec::prepareOpen(sealed.size());
    EXPECT_FALSE(index_codec::openSealedStored(crypto_core::randKey(), sealed, false, ready.get()).has_value());

    // Its sealed text decoded ahead of the key: opened from those bytes, and
    // as without from other bytes (a file replaced meanwhile), after the
    // decoded text is let go, or from a text that is no sealed text.
    QByteArray notSealed = sealed;
    notSealed[notSealed.size() / 2] = '*';
    const struct {
        const char* what;
        const QByteArray& decoded;
        const QByteArray& opened;
        bool forget;
        size_t records;
    } cases[] = {
        {"the same bytes", sealed, sealed, false, many.size()},
        {"other bytes", smaller, sealed, false, many.size()},
        {"other bytes, the larger decoded", sealed, smaller, false, 6000},
        {"let go of", sealed, sealed, true, many.size()},
        {"no sealed text decoded", notSealed, sealed, false, many.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<index_codec::ReadyOpen> ahead = index_codec::prepareOpen(sealed.size());
        ASSERT_NE(ahead, nullptr);
        index_codec::decodeAhead(ahead.get(), c.decoded);
        if (c.forget) index_codec::forgetAhead(ahead.get());
        const std::optional<std::vector<StoredRecord>> opened =
            index_codec::openSealedStored(key, c.opened, false, ahead.get());
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->size(), c.records);
        for (size_t i = 0; i < opened->size(); ++i) ASSERT_EQ((*opened)[i].record, (*plain)[i].record) << i;
    }
    std::shared_ptr<index_codec::ReadyOpen> ahead = index_codec::prepareOpen(sealed.size());
    index_codec::decodeAhead(ahead.get(), sealed);
    EXPECT_FALSE(index_codec::openSealedStored(crypto_core::randKey(), sealed, false, ahead.get()).has_value());
}

// A large index decoded ahead of its key is opened while its tag is checked
// (into room of its own, and from 16 MB of text on where it was decoded, the
// tag then checked over the file's own characters): the text given is the
// document, and a character altered anywhere in the ciphertext, an altered
// tag or a wrong key never verifies.
TEST(IndexEncoding, ALargeIndexOpenedEarlyVerifiesOnlyTheBytesSealed) {
    for (const int count : {9000, 80000}) {
        std::vector<IndexRecord> many;
        for (int i = 0; i < count; ++i) many.push_back(sample(QStringLiteral("note-%1").arg(i)));
        const SecureBytes key = crypto_core::randKey();
        const QByteArray document = saved(many);
        if (count > 9000) ASSERT_GT(document.size(), 17 << 20) << "opened in place";
        const QByteArray sealed = crypto_core::encryptBytesWithDek(key, document);
        const qsizetype ctFrom = sealed.indexOf("\"ct\":\"") + 6;
        const qsizetype ctTo = sealed.indexOf('"', ctFrom);
        const qsizetype macAt = sealed.indexOf("\"mac\":\"") + 7;
        ASSERT_GT(ctFrom, 5);
        ASSERT_GT(ctTo - ctFrom, 2'000'000);
        ASSERT_GT(macAt, 6);
        const auto altered = [&](qsizetype at) {
            QByteArray bytes = sealed;
            bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
            return bytes;
        };
        const struct {
            const char* what;
            SecureBytes key;
            QByteArray sealed;
            bool opens;
        } cases[] = {
            {"as sealed", key, sealed, true},
            {"wrong key", crypto_core::randKey(), sealed, false},
            {"the ciphertext's first character", key, altered(ctFrom), false},
            {"a character in its middle", key, altered((ctFrom + ctTo) / 2), false},
            {"a character near its end", key, altered(ctTo - 8), false},
            {"the tag", key, altered(macAt + 2), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << count << " records, " << c.what);
            std::shared_ptr<index_codec::ReadyOpen> ready = index_codec::prepareOpen(c.sealed.size());
            ASSERT_NE(ready, nullptr);
            index_codec::decodeAhead(ready.get(), c.sealed);
            QByteArray given;
            const bool opens = index_codec::openSealedEarly(c.key, c.sealed, ready.get(),
                                                            [&](QByteArray text) { given = std::move(text); });
            EXPECT_EQ(opens, c.opens);
            if (c.opens) EXPECT_EQ(given, document);
            wipeBytes(given);
        }
    }
}

// A large index is turned into records in slices on several threads. An item
// only the general reader takes, one it refuses, or one that is no object,
// wherever it falls among the slices, gives the general reader's records or
// its error, never records with gaps.
TEST(IndexEncoding, ALargeIndexReadInSlicesIsTheGeneralReadersWhereverAnItemIsOdd) {
    const std::vector<IndexRecord> kinds = varied();
    std::vector<QByteArray> items;
    for (int i = 0; i < 5000; ++i) {
        IndexRecord r = kinds[static_cast<size_t>(i) % kinds.size()];
        r.id = QStringLiteral("note-%1").arg(i);
        items.push_back(index_codec::encodeRecord(r, true));
    }
    // A title that holds the text two items meet at, with quotes and a
    // backslash escaped around it: a piece must not end inside it.
    IndexRecord meeting = kinds[0];
    meeting.id = QStringLiteral("meeting");
    meeting.title = QStringLiteral("\\},{\"id\":\"x\"},{\"id\":\\");
    // Another record's id: the table finds whichever of the two comes first.
    IndexRecord again = kinds[1 % kinds.size()];
    again.id = QStringLiteral("note-1");
    again.title = QStringLiteral("again");
    const struct {
        const char* name;
        QByteArray item;
    } odd[] = {
        {"none", {}},
        {"a title that holds where two items meet", index_codec::encodeRecord(meeting, true)},
        {"an id given twice", index_codec::encodeRecord(again, true)},
        {"only the general reader takes it", R"({"id":"x","title":"t","created":1,"updated":2,"tags":[1,"x"]})"},
        {"refused by both", R"({"id":"x","title":"t","created":"1","updated":2})"},
        {"not an object", "[1]"},
    };
    // The general reader takes each item on its own and fails a document at
    // its first item that fails, so its records for a document with one item
    // put in are the plain document's with that one replaced. It reads the
    // whole document at the first and last place of each item, to show that
    // this holds; at every place it was a tenth of the test's time.
    const std::vector<IndexRecord> plainGeneral = records(index_codec::parseDocument(index_codec::joinItems(items)));
    ASSERT_EQ(plainGeneral.size(), items.size());
    std::vector<QByteArray> plainEncoded;
    plainEncoded.reserve(plainGeneral.size());
    for (const IndexRecord& r : plainGeneral) plainEncoded.push_back(index_codec::encodeRecord(r, true));
    for (const auto& o : odd) {
        std::optional<IndexRecord> oddRecord;
        QByteArray oddEncoded;
        QString oddError;
        if (!o.item.isEmpty()) {
            try {
                const std::vector<IndexRecord> alone = records(index_codec::parseDocument(index_codec::joinItems({o.item})));
                ASSERT_EQ(alone.size(), 1u) << o.name;
                oddRecord = alone[0];
                oddEncoded = index_codec::encodeRecord(*oddRecord, true);
            } catch (const AppError& e) {
                oddError = e.en();
            }
        }
        // With nothing put in, every place gives the same document. Near
        // each eighth, one of the places is the item two of the pieces a
        // launch reads at once are read around, from a copy of its own, and
        // the others are the last item of the piece before and the first
        // of the piece after. Items 255 to 257 meet where one lane's first
        // chunk of records ends.
        std::vector<size_t> places{0};
        if (!o.item.isEmpty()) {
            for (size_t eighth = 1; eighth < 8; ++eighth) {
                const size_t near = items.size() * eighth / 8;
                for (size_t at = near; at <= near + 4; ++at) places.push_back(at);
            }
            for (size_t at = 255; at <= 257; ++at) places.push_back(at);
            places.push_back(items.size() - 1);
        }
        for (const size_t at : places) {
            SCOPED_TRACE(std::string(o.name) + " at " + std::to_string(at));
            std::vector<QByteArray> these = items;
            if (!o.item.isEmpty()) these[at] = o.item;
            const QByteArray document = index_codec::joinItems(these);
            const bool put = oddRecord.has_value();
            const QString generalError = oddError;
            const size_t generalCount = generalError.isEmpty() ? items.size() : 0;
            const auto general = [&](size_t i) -> const IndexRecord& { return put && i == at ? *oddRecord : plainGeneral[i]; };
            const auto generalEncoded = [&](size_t i) -> const QByteArray& {
                return put && i == at ? oddEncoded : plainEncoded[i];
            };
            if (at == places.front() || at == places.back()) {
                QString wholeError;
                std::vector<IndexRecord> whole;
                try {
                    whole = records(index_codec::parseDocument(document));
                } catch (const AppError& e) {
                    wholeError = e.en();
                }
                ASSERT_EQ(wholeError, generalError) << "the general reader read the whole document otherwise";
                ASSERT_EQ(whole.size(), generalCount) << "the general reader read the whole document otherwise";
                for (size_t i = 0; i < whole.size(); ++i) {
                    ASSERT_EQ(whole[i], general(i)) << i << ": the general reader read the whole document otherwise";
                }
            }
            QString fastError;
            std::vector<StoredRecord> fast;
            try {
                fast = index_codec::decodeDocument(document);
            } catch (const AppError& e) {
                fastError = e.en();
            }
            EXPECT_EQ(fastError, generalError);
            ASSERT_EQ(fast.size(), generalCount);
            for (size_t i = 0; i < fast.size(); ++i) {
                ASSERT_EQ(fast[i].record, general(i)) << i;
                ASSERT_EQ(fast[i].encoded, generalEncoded(i)) << i;
            }
            // Without their forms (an unlock) the records read their wraps
            // only when asked, and are then the same.
            QString leanError;
            std::vector<StoredRecord> lean;
            try {
                lean = index_codec::decodeDocument(document, false);
            } catch (const AppError& e) {
                leanError = e.en();
            }
            EXPECT_EQ(leanError, generalError);
            ASSERT_EQ(lean.size(), generalCount);
            if (o.item.isEmpty()) {
                EXPECT_FALSE(lean[0].record.wraps.isMade()) << "the fast reader made wraps nobody read";
            }
            for (size_t i = 0; i < lean.size(); ++i) {
                ASSERT_EQ(lean[i].record.isProtected(), general(i).isProtected()) << i;
                ASSERT_EQ(lean[i].record.hasWrap("mk"), general(i).hasWrap("mk")) << i;
                ASSERT_TRUE(lean[i].encoded.isEmpty()) << i;
                ASSERT_EQ(index_codec::encodeRecord(lean[i].record, true), generalEncoded(i)) << i;
                ASSERT_EQ(lean[i].record, general(i)) << i;
            }
            // An unlock's reader, each record in a place of its own.
            QString sharedError;
            std::vector<std::shared_ptr<StoredRecord>> shared;
            try {
                shared = index_codec::decodeOpenedShared(document, false, nullptr);
            } catch (const AppError& e) {
                sharedError = e.en();
            }
            EXPECT_EQ(sharedError, generalError);
            ASSERT_EQ(shared.size(), generalCount);
            for (size_t i = 0; i < shared.size(); ++i) {
                ASSERT_TRUE(shared[i]) << i;
                ASSERT_TRUE(shared[i]->encoded.isEmpty()) << i;
                ASSERT_EQ(shared[i]->record, general(i)) << i;
            }
            // The same into memory made ready, as a launch opens it: the
            // items read in pieces at once, in the text's own bytes.
            std::shared_ptr<index_codec::ReadyOpen> ready = index_codec::prepareOpen(document.size() / 3 * 4 + 4096);
            ASSERT_NE(ready, nullptr);
            QByteArray text;
            text.reserve(document.size() + 64);
            text.append(document);
            QString piecesError;
            std::vector<std::shared_ptr<StoredRecord>> pieces;
            try {
                pieces = index_codec::decodeShared(text, false, ready.get());
            } catch (const AppError& e) {
                piecesError = e.en();
            }
            EXPECT_EQ(text, document) << "the text was left changed";
            EXPECT_EQ(piecesError, generalError);
            ASSERT_EQ(pieces.size(), generalCount);
            for (size_t i = 0; i < pieces.size(); ++i) ASSERT_EQ(pieces[i]->record, general(i)) << i;
            // As an unlock keeps them: in order, with the table of their ids
            // its lanes filled.
            ready = index_codec::prepareOpen(document.size() / 3 * 4 + 4096);
            ASSERT_NE(ready, nullptr);
            QString orderError;
            RecordIds ids;
            index_codec::SharedOrder order;
            try {
                order = index_codec::decodeSharedInOrder(text, ready.get(), ids);
            } catch (const AppError& e) {
                orderError = e.en();
            }
            EXPECT_EQ(text, document) << "the text was left changed";
            EXPECT_EQ(orderError, generalError);
            ASSERT_EQ(order.size(), generalCount);
            QSet<QString> seen;
            for (size_t i = 0; i < order.size(); ++i) {
                ASSERT_EQ(order[i]->record, general(i)) << i;
                const bool first = !seen.contains(general(i).id);
                seen.insert(general(i).id);
                ASSERT_EQ(ids.find(general(i).id) == &order[i], first) << i;
            }
            EXPECT_EQ(ids.size(), static_cast<size_t>(seen.size()));
            if (o.item.isEmpty()) {
                EXPECT_EQ(fast.size(), items.size());
            }
        }
    }
}

// A launch's records go to blocks made with the memory made ready, sized
// from the file before any record is read. Made for a text a quarter of the
// size, the lanes run out of them and make their own; made for eight times
// it, most are left over and go with that memory. Either way the records
// outlive it, their wraps still read from the blocks.
TEST(IndexEncoding, RecordsDecodedIntoBlocksMadeAheadOutliveWhatWasMadeReady) {
    std::vector<IndexRecord> many;
    for (int i = 0; i < 30000; ++i) {
        IndexRecord r = sample(QStringLiteral("note-%1").arg(i));
        r.title = QStringLiteral("Note %1").arg(i);
        // Half with no wraps: records then take more of the blocks for each
        // byte of their text.
        if (i % 2) r.wraps = Json::object();
        many.push_back(r);
    }
    const QByteArray document = saved(many);
    const std::vector<IndexRecord> general = records(index_codec::parseDocument(document));
    ASSERT_EQ(general.size(), many.size());
    for (const qsizetype fileBytes : {document.size() / 3, document.size() / 3 * 4 * 8}) {
        SCOPED_TRACE(fileBytes);
        std::shared_ptr<index_codec::ReadyOpen> ready = index_codec::prepareOpen(fileBytes);
        ASSERT_NE(ready, nullptr);
        QByteArray text;
        text.reserve(document.size() + 64);
        text.append(document);
        const std::vector<std::shared_ptr<StoredRecord>> read = index_codec::decodeShared(text, false, ready.get());
        ready.reset();
        wipeBytes(text);
        ASSERT_EQ(read.size(), general.size());
        for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i]->record, general[i]) << i;
    }
}

// Items that hold objects with ids of their own: the pieces a launch reads
// at once would meet inside an item, and the text is read whole.
TEST(IndexEncoding, ALargeIndexWhoseItemsHoldObjectsWithIdsReadsAsTheGeneralReader) {
    const std::vector<IndexRecord> kinds = varied();
    std::vector<QByteArray> items;
    for (int i = 0; i < 5000; ++i) {
        IndexRecord r = kinds[static_cast<size_t>(i) % kinds.size()];
        r.id = QStringLiteral("note-%1").arg(i);
        // First, so that no item starts with its id.
        items.push_back(index_codec::encodeRecord(r, true).insert(1, R"("links":[{"to":"a"},{"id":"b"}],)"));
    }
    const QByteArray document = index_codec::joinItems(items);
    const std::vector<IndexRecord> general = records(index_codec::parseDocument(document));
    ASSERT_EQ(general.size(), items.size());
    std::shared_ptr<index_codec::ReadyOpen> ready = index_codec::prepareOpen(document.size() / 3 * 4 + 4096);
    ASSERT_NE(ready, nullptr);
    QByteArray text;
    text.reserve(document.size() + 64);
    text.append(document);
    const std::vector<std::shared_ptr<StoredRecord>> read = index_codec::decodeShared(text, false, ready.get());
    EXPECT_EQ(text, document);
    ASSERT_EQ(read.size(), general.size());
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i]->record, general[i]) << i;
}

// An unlock's records share their texts' memory with their neighbours: a
// record kept after the rest are gone, or changed while they live, reads and
// changes alone, and its wraps still read as the general reader's.
TEST(IndexEncoding, ARecordOfALargeIndexOutlivesAndChangesApartFromTheOthers) {
    const std::vector<IndexRecord> kinds = varied();
    std::vector<QByteArray> items;
    for (int i = 0; i < 3000; ++i) {
        IndexRecord r = kinds[static_cast<size_t>(i) % kinds.size()];
        r.id = QStringLiteral("note-%1").arg(i);
        r.title = QStringLiteral("Title %1").arg(i);
        r.tags = {QStringLiteral("tag-%1").arg(i % 7), QStringLiteral("標籤")};
        items.push_back(index_codec::encodeRecord(r, true));
    }
    const QByteArray document = index_codec::joinItems(items);
    const std::vector<IndexRecord> general = records(index_codec::parseDocument(document));
    std::vector<std::shared_ptr<StoredRecord>> read = index_codec::decodeOpenedShared(document, false, nullptr);
    ASSERT_EQ(read.size(), general.size());

    // Changed while its neighbours live: they keep what they read.
    read[10]->record.title.append(QStringLiteral(" and a good deal more than the title had"));
    read[10]->record.id.chop(1);
    read[10]->record.tags[0][0] = u'T';
    for (const size_t i : {size_t(9), size_t(11), size_t(12)}) EXPECT_EQ(read[i]->record, general[i]) << i;
    EXPECT_EQ(read[10]->record.title, general[10].title + QStringLiteral(" and a good deal more than the title had"));
    EXPECT_EQ(read[10]->record.id, QStringLiteral("note-1"));
    EXPECT_EQ(read[10]->record.tags[0], QStringLiteral("Tag-3"));

    // Kept alone, from the first lane's records and the last's; and a
    // record's wraps without the record, not yet read.
    const std::shared_ptr<StoredRecord> first = read[3];
    std::shared_ptr<StoredRecord> last = read.back();
    const SharedJson wrapsAlone = read[1500]->record.wraps;
    ASSERT_FALSE(wrapsAlone.isMade());
    read.clear();
    EXPECT_EQ(wrapsAlone.get(), general[1500].wraps.get());
    EXPECT_EQ(first->record, general[3]);
    EXPECT_EQ(last->record, general.back());
    EXPECT_EQ(first->record.wraps.get(), general[3].wraps.get());
    EXPECT_EQ(last->record.wraps.get(), general.back().wraps.get());
    // The last holder of its text grows it at either end, on another thread.
    QString title = std::move(last->record.title);
    last.reset();
    std::thread([&] {
        title.prepend(QStringLiteral("<<"));
        title.append(QString(5000, u'x'));
    }).join();
    EXPECT_EQ(title, QStringLiteral("<<") + general.back().title + QString(5000, u'x'));
    EXPECT_EQ(first->record, general[3]);
}

// What an open leaves behind is held until the listing lets go of it, the
// next large index is made ready to open, or a second has passed.
TEST(IndexEncoding, AnOpensBuffersAreHeldUntilLetGoOf) {
    auto freed = std::make_shared<std::atomic<int>>(0);
    const auto tracked = [freed] {
        return std::shared_ptr<void>(new int(0), [freed](void* p) {
            delete static_cast<int*>(p);
            freed->fetch_add(1);
        });
    };
    const auto freedOnWorker = [&] {
        drainProcessPools();
        return freed->load();
    };
    open_buffers::release();
    open_buffers::hold(tracked());
    open_buffers::hold(tracked());
    EXPECT_EQ(freedOnWorker(), 0);
    open_buffers::release();
    EXPECT_EQ(freedOnWorker(), 2);

    open_buffers::hold(tracked());
    ASSERT_NE(index_codec::prepareOpen(qsizetype(2) << 20), nullptr);
    EXPECT_EQ(freedOnWorker(), 3);

    open_buffers::hold(tracked());
    QElapsedTimer waited;
    waited.start();
    while (freedOnWorker() < 4 && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(freed->load(), 4);
}
