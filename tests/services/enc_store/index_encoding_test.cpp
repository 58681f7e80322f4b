// The index is written from each record's own encoded form and read by a fast
// reader; both must give exactly what the general JSON code gives, or the
// stored file would change and old vaults would read differently.
#include "services/enc_store/index_codec.h"
#include "services/enc_store/vault_fixture.h"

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
    optional.remindFiredMs = INT64_MIN;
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
            EXPECT_EQ(fast[i].encoded, index_codec::encodeRecord(general[i], true));
        }
    }
}
