// A process killed while it flushes its vectors: the sealed vector file it
// leaves is one whole round, never part of two, and the model file belongs
// to that round or the one before.
#include "core/ai/embedding/embedding_store.h"
#include "services/enc_store/vault_fixture.h"
#include "support/helpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <signal.h>
#include <sys/types.h>

namespace embedding_store_kill_test {

using namespace vault_test;

constexpr int kNotes = 300;
constexpr int kDims = 384;

class EmbeddingStoreKillTest : public VaultTest {};

TEST_F(EmbeddingStoreKillTest, AKillDuringFlushesLeavesOneWholeRound) {
    open(QStringLiteral("pw")).reset();
    QRandomGenerator random(11);
    int sawMetaBehind = 0;
    for (int kill = 0; kill < 8; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        child.start(helperPath(QStringLiteral("embedding_flush_kill_helper")),
                    {root, QStringLiteral("pw"), QString::number(kTestIterations), QString::number(kNotes), QString::number(kDims)});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Past the first round, then a little further into a later one.
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("flushed 2\n") && t.elapsed() < 30000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("flushed 2\n")) << out.constData() << child.readAllStandardError().constData();
        QThread::usleep(random.bounded(20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        out += child.readAllStandardOutput();
        const int lastFlushed = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts).last().section(' ', 1).toInt();

        auto fresh = std::make_unique<MemoryKeychain>();
        keychain = fresh.get();
        Keychain::setInstance(std::move(fresh));
        vaultKeychain = std::make_unique<VaultKeychain>(keychain);
        auto repo = open(QStringLiteral("pw"));
        const EmbeddingSeal seal = EmbeddingSeal::ofRepo(repo);
        const std::optional<QByteArray> bytes = runSync(seal.read(EmbeddingStore::kVectorsKey));
        ASSERT_TRUE(bytes.has_value()) << "the sealed vector file opens";
        QString why;
        const std::optional<EmbeddingStore::Decoded> decoded = EmbeddingStore::decode(*bytes, &why);
        ASSERT_TRUE(decoded.has_value()) << qPrintable(why);
        ASSERT_EQ(decoded->ids.size(), kNotes);
        const float round = decoded->vectors[0][0];
        for (const std::vector<float>& v : decoded->vectors) {
            ASSERT_EQ(v, std::vector<float>(size_t(kDims), round)) << "every vector from one round";
        }
        EXPECT_GE(int(round), lastFlushed) << "a round reported as flushed is on disk";
        EXPECT_LE(int(round), lastFlushed + 1);

        const std::optional<QByteArray> meta = runSync(seal.read(EmbeddingStore::kMetaKey));
        ASSERT_TRUE(meta.has_value());
        const QHash<QString, QString> models = EmbeddingStore::decodeMeta(*meta);
        ASSERT_EQ(models.size(), kNotes);
        const QSet<QString> distinct(models.begin(), models.end());
        ASSERT_EQ(distinct.size(), 1) << "the model file is one round too";
        const int metaRound = distinct.begin()->section('-', 1).toInt();
        EXPECT_TRUE(metaRound == int(round) || metaRound == int(round) - 1) << metaRound << " against " << round;
        sawMetaBehind += metaRound != int(round);

        EmbeddingStore store;
        runSync(store.init(root, seal));
        EXPECT_EQ(store.count(), kNotes);
        runSync(store.dispose());
        repo.reset();
    }
    std::printf("kills that left the model file a round behind: %d of 8\n", sawMetaBehind);
}

}  // namespace embedding_store_kill_test
