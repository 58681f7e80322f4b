#include "core/ai/embedding/embedding_store.h"
#include "services/enc_store/attachment_fixture.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QProcess>
#include <QtCore/QtEndian>

#include <cmath>

namespace {

QByteArray header(const char* magic, quint16 version, quint16 dims, quint32 n) {
    QByteArray h(12, '\0');
    std::memcpy(h.data(), magic, 4);
    qToLittleEndian<quint16>(version, h.data() + 4);
    qToLittleEndian<quint16>(dims, h.data() + 6);
    qToLittleEndian<quint32>(n, h.data() + 8);
    return h;
}

QByteArray encoded(const QStringList& ids, const QList<std::vector<float>>& vectors) {
    QList<const std::vector<float>*> refs;
    for (const auto& v : vectors) refs << &v;
    return EmbeddingStore::encode(ids, refs, vectors.isEmpty() ? 0 : int(vectors.first().size()));
}

// An in-memory stand-in for the vault's sealed blobs that logs each write.
struct MemorySeal {
    QHash<QString, QByteArray> blobs;
    QStringList log;
    int writeDelayMs = 0;

    EmbeddingSeal seal() {
        EmbeddingSeal s;
        s.write = [this](QString key, QByteArray bytes) -> QCoro::Task<void> {
            log << "begin " + key;
            if (writeDelayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(writeDelayMs);
                co_await timer;
            }
            blobs.insert(key, bytes);
            log << "end " + key;
        };
        s.read = [this](QString key) -> QCoro::Task<std::optional<QByteArray>> {
            std::optional<QByteArray> out;
            if (blobs.contains(key)) out = blobs.value(key);
            co_return out;
        };
        s.remove = [this](QString key) -> QCoro::Task<void> {
            blobs.remove(key);
            log << "remove " + key;
            co_return;
        };
        return s;
    }
};

}  // namespace

TEST(EmbeddingFileFormat, ReadsWholeFilesAndRefusesDamagedOnes) {
    const QString uuid = "123e4567-e89b-12d3-a456-426614174000";
    const QByteArray two = encoded({uuid, "b"}, {{1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}});
    EXPECT_EQ(two.size(), 12 + 2 * (36 + 12));
    const auto decoded = EmbeddingStore::decode(two);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->ids, QStringList({uuid, "b"}));  // 36 bytes, no terminating zero
    EXPECT_EQ(decoded->dims, 3);
    EXPECT_EQ(decoded->vectors[1], std::vector<float>({4.f, 5.f, 6.f}));

    const auto empty = EmbeddingStore::decode(header("TEVB", 1, 0, 0));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->ids.isEmpty());

    struct Bad {
        QByteArray bytes;
        const char* why;
    } bad[] = {
        {header("TEVB", 1, 0, 0).left(11), "vectors.bin too small, rebuilding"},
        {header("XEVB", 1, 3, 0), "invalid magic \"XEVB\", rebuilding"},
        {header("TEVB", 2, 3, 0), "unsupported version 2, rebuilding"},
        {two.left(two.size() - 1), "truncated file (107 < 108), rebuilding"},
    };
    for (const Bad& b : bad) {
        QString why;
        EXPECT_FALSE(EmbeddingStore::decode(b.bytes, &why).has_value()) << b.why;
        EXPECT_EQ(why, b.why);
    }

    // An id longer than the field comes back cut; a cut inside a character fails the file.
    const QString longId = QString(40, QLatin1Char('x'));
    EXPECT_EQ(EmbeddingStore::decode(encoded({longId}, {{1.f}}))->ids.value(0), QString(36, QLatin1Char('x')));
    const QString cutInside = QString(35, QLatin1Char('x')) + QString::fromUtf8("é");
    EXPECT_FALSE(EmbeddingStore::decode(encoded({cutInside}, {{1.f}})).has_value());
}

TEST(EmbeddingFileFormat, CosineSimilarity) {
    const std::vector<float> a{1.f, 2.f, 3.f}, b{-2.f, 1.f, 0.f}, zero{0.f, 0.f, 0.f};
    EXPECT_NEAR(EmbeddingStore::cosineSimilarityF32(a.data(), 3, a.data(), 3), 1.0, 1e-6);
    EXPECT_EQ(EmbeddingStore::cosineSimilarityF32(a.data(), 3, b.data(), 3), 0.0);
    EXPECT_EQ(EmbeddingStore::cosineSimilarityF32(zero.data(), 3, a.data(), 3), 0.0);
    EXPECT_EQ(EmbeddingStore::cosineSimilarityF32(a.data(), 0, a.data(), 3), 0.0);
    EXPECT_THROW(EmbeddingStore::cosineSimilarityF32(a.data(), 3, b.data(), 2), AppError);
}

class EmbeddingStoreMemory : public ::testing::Test {
protected:
    void SetUp() override { runSync(store.init(dir.path(), seal.seal())); }
    QTemporaryDir dir;
    MemorySeal seal;
    EmbeddingStore store;
};

TEST_F(EmbeddingStoreMemory, PutsPurgesAndSearchesAtTheThreshold) {
    store.put("a", QList<double>{1, 0}, "m1");
    store.put("b", QList<double>{1, 1}, "m2");
    store.put("c", QList<double>{0, 1}, "");
    EXPECT_TRUE(store.hasUpToDate("a", "m1"));
    EXPECT_FALSE(store.hasUpToDate("a", "m2"));
    EXPECT_TRUE(store.anyModelMatches("m2"));
    EXPECT_FALSE(store.anyModelMatches("m3"));

    const std::vector<float> query{1.f, 0.f};
    const std::vector<float> bv{1.f, 1.f};
    const double scoreB = EmbeddingStore::cosineSimilarityF32(query.data(), 2, bv.data(), 2);
    EXPECT_EQ(store.search(query, {}, 10, scoreB).size(), 2);  // a and exactly b
    EXPECT_EQ(store.search(query, {}, 10, std::nextafter(scoreB, 1.0)).size(), 1);
    EXPECT_EQ(store.search(query, {"a"}, 10, 0.0).value(0).noteId, "b");
    EXPECT_EQ(store.search(query, {}, 1, 0.0).size(), 1);

    seal.log.clear();
    EXPECT_EQ(runSync(store.purgeStaleModels("m2")), 2);
    EXPECT_EQ(store.noteIds(), QStringList({"b"}));
    EXPECT_TRUE(seal.log.contains("end " + EmbeddingStore::kVectorsKey));
    seal.log.clear();
    EXPECT_EQ(runSync(store.purgeStaleModels("m2")), 0);
    EXPECT_TRUE(seal.log.isEmpty());

    // An emptied store leaves no vector file, only its model list.
    store.remove("b");
    runSync(store.flush());
    EXPECT_FALSE(seal.blobs.contains(EmbeddingStore::kVectorsKey));
    EXPECT_EQ(json::parse(seal.blobs.value(EmbeddingStore::kMetaKey)).value()["models"], Json::object());
}

TEST_F(EmbeddingStoreMemory, AVectorOfAnotherLengthIsNeitherWrittenNorSearchedNorUpToDate) {
    store.put("a", QList<double>{1, 0, 0}, "m");
    store.put("short", QList<double>{1, 0}, "m");
    store.put("long", QList<double>{1, 0, 0, 0}, "m");
    EXPECT_FALSE(store.hasUpToDate("short", "m"));
    EXPECT_FALSE(store.hasUpToDate("long", "m"));
    const QList<EmbeddingHit> hits = store.search({1.f, 0.f, 0.f}, {}, 10, 0.0);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(store.snapshot()->ids, QStringList({"a"}));
    runSync(store.flush());
    const auto written = EmbeddingStore::decode(seal.blobs.value(EmbeddingStore::kVectorsKey));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->ids, QStringList({"a"}));

    EmbeddingStore reopened;
    runSync(reopened.init(dir.path(), seal.seal()));
    EXPECT_EQ(reopened.noteIds(), QStringList({"a"}));
    EXPECT_TRUE(reopened.hasUpToDate("a", "m"));
}

TEST_F(EmbeddingStoreMemory, FlushesRunOneAtATime) {
    seal.writeDelayMs = 20;
    store.put("a", QList<double>{1, 0}, "m");
    auto first = store.flush();
    store.put("b", QList<double>{0, 1}, "m");
    auto second = store.flush();
    runSync(std::move(first));
    runSync(std::move(second));
    const QString v = EmbeddingStore::kVectorsKey, m = EmbeddingStore::kMetaKey;
    EXPECT_EQ(seal.log, QStringList({"begin " + v, "end " + v, "begin " + m, "end " + m, "begin " + v, "end " + v,
                                     "begin " + m, "end " + m}));
    EXPECT_EQ(EmbeddingStore::decode(seal.blobs.value(v))->ids, QStringList({"a", "b"}));
}

class EmbeddingStoreVault : public vault_test::OpenVaultTest {
protected:
    EmbeddingStore store;
    QString emb(const QString& name) const { return QStringLiteral("derived/emb/") + name; }
    QByteArray opened(const QString& rel) { return crypto_core::decryptBytesWithDek(*repo->vaultDek(), read(rel)); }
};

TEST_F(EmbeddingStoreVault, VectorsAreSealedUnderTheVaultDataKeyAndNeverPlain) {
    runSync(store.init(root, EmbeddingSeal::ofRepo(repo)));
    store.put("n1", QList<double>{0.5, -1, 2}, "embed-1");
    store.put("n2", QList<double>{1, 1, 1}, "embed-1");
    runSync(store.flush());

    EXPECT_FALSE(exists(emb("vectors.bin")));
    EXPECT_FALSE(exists(emb("vectors.meta.json")));
    const QByteArray bytes = opened(emb("vectors.bin.enc.json"));
    EXPECT_EQ(bytes.size(), 12 + 2 * (36 + 4 * 3));
    EXPECT_TRUE(bytes.startsWith("TEVB"));
    EXPECT_FALSE(read(emb("vectors.bin.enc.json")).contains("TEVB"));
    const Json meta = json::parse(opened(emb("vectors.meta.json.enc.json"))).value();
    EXPECT_EQ(meta["version"], 1);
    EXPECT_EQ(jsonText(meta["models"]), R"({"n1":"embed-1","n2":"embed-1"})");

    EmbeddingStore again;
    runSync(again.init(root, EmbeddingSeal::ofRepo(repo)));
    EXPECT_EQ(again.noteIds(), QStringList({"n1", "n2"}));
    EXPECT_EQ(*again.getVector("n1"), std::vector<float>({0.5f, -1.f, 2.f}));
    EXPECT_TRUE(again.hasUpToDate("n2", "embed-1"));
}

TEST_F(EmbeddingStoreVault, PlainFilesOfEarlierVersionsAreSealedThenRemoved) {
    QDir().mkpath(path(emb("_legacy")));
    write(emb("vectors.bin"), encoded({"p1"}, {{1.f, 2.f}}));
    write(emb("vectors.meta.json"), R"({"version":1,"models":{"p1":"m"}})");
    write(emb("old.emb.json"), R"({"v":[9,9]})");
    runSync(store.init(root, EmbeddingSeal::ofRepo(repo)));
    EXPECT_EQ(store.noteIds(), QStringList({"p1"}));
    EXPECT_TRUE(store.hasUpToDate("p1", "m"));
    for (const char* plain : {"vectors.bin", "vectors.meta.json", "old.emb.json", "_legacy"}) {
        EXPECT_FALSE(exists(emb(plain))) << plain;
    }
    EXPECT_EQ(EmbeddingStore::decode(opened(emb("vectors.bin.enc.json")))->ids, QStringList({"p1"}));
}

TEST_F(EmbeddingStoreVault, LegacyPerNoteFilesMigrateWhenNoVectorFileLoads) {
    write(emb("vectors.bin"), "damaged");
    write(emb("a.emb.json"), R"({"v":[1,0],"model":"m"})");
    write(emb("b.emb.json"), R"({"v":[0,1]})");
    write(emb("c.emb.json"), R"({"v":"nope"})");
    runSync(store.init(root, EmbeddingSeal::ofRepo(repo)));
    EXPECT_EQ(store.noteIds(), QStringList({"a", "b"}));
    EXPECT_TRUE(store.hasUpToDate("a", "m"));
    EXPECT_FALSE(store.hasUpToDate("b", "m"));
    EXPECT_FALSE(exists(emb("a.emb.json")));
    EXPECT_FALSE(exists(emb("vectors.bin")));
    EXPECT_EQ(EmbeddingStore::decode(opened(emb("vectors.bin.enc.json")))->ids, QStringList({"a", "b"}));
}

TEST_F(EmbeddingStoreVault, AnOutsideReaderOpensTheSealedFileWithTheVaultKey) {
    const QString uuid = "123e4567-e89b-12d3-a456-426614174000";
    runSync(store.init(root, EmbeddingSeal::ofRepo(repo)));
    store.put(uuid, QList<double>{0.5, -1, 2}, "embed-1");
    store.put(QString(40, QLatin1Char('z')), QList<double>{1, 0, 0}, "embed-1");
    store.put("short", QList<double>{1, 0}, "embed-1");  // another length: left out
    runSync(store.flush());

    QProcess python;
    python.start("python3", {testSourcePath("core/ai/read_sealed_vectors.py"), path(emb("")),
                             QString::fromLatin1(repo->vaultDek()->toByteArray().toHex())});
    // Beside ThreadSanitizer on two busy cores the reader took over twenty seconds.
    ASSERT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              uuid + "\t0.5,-1,2\n" + QString(36, QLatin1Char('z')) + "\t1,0,0\n" +
                  "{\"123e4567-e89b-12d3-a456-426614174000\":\"embed-1\",\"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\":\"embed-1\"}\n");
}
