// Kills a process that is saving notes at random moments; every time, the
// vault must open, every note must read, and each note must hold at least
// the last save that was acknowledged before the kill, in its file and in
// its index record. A save is acknowledged once its file is on disk, before
// the index lands, so most kills leave notes listed as unsaved: the open
// puts their records right.
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/vault_fixture.h"
#include "support/helpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <map>

using namespace vault_test;

namespace {

// The titles of the index file as the kill left it, by note id.
std::map<QString, QString> titlesOnDisk(const QString& root, const QString& password) {
    const QDir dir(root);
    const MkFile mk = MkFile::parse(readBytes(dir.filePath(QStringLiteral("mk.json"))));
    const SecureBytes key = crypto_core::deriveMkBlocking(password, mk.params);
    const QString plain = crypto_core::decryptTextWithDek(key, readBytes(dir.filePath(QStringLiteral("index.json.enc"))));
    std::map<QString, QString> titles;
    const Json index = json::parse(plain).value_or(Json::object());
    for (const Json& item : index["items"]) {
        titles[json::toQ(item["id"].get<std::string>())] = json::toQ(item["title"].get<std::string>());
    }
    return titles;
}

}  // namespace

TEST_F(VaultTest, SavesSurviveAKillAtAnyMoment) {
    const QString support = QDir(tmp.path()).filePath(QStringLiteral("support"));
    QRandomGenerator random(20240611);
    std::map<QString, qint64> acked;
    QElapsedTimer budget;
    budget.start();
    int kills = 0;
    int indexBehind = 0;  // kills that left the index behind an acknowledged save
    for (int run = 1; run <= 200; ++run) {
        // 40 runs or 14 s, but at least ten kills and an acknowledged save of
        // every note: a slow build (instrumented, on a loaded machine) acknowledges
        // fewer saves before its kill and gets more runs for it, up to two minutes.
        const bool enough = kills >= 10 && acked.size() >= 3;
        if ((enough && (run > 40 || budget.elapsed() >= 14'000)) || budget.elapsed() >= 120'000) break;
        QProcess child;
        child.start(helperPath(QStringLiteral("primary_save_crash_helper")),
                    {root, support, QStringLiteral("pw"), QString::number(run)});
        ASSERT_TRUE(child.waitForStarted(5000));
        // A limit, not a wait; one that a loaded machine moves out.
        QByteArray out = readUntilReady(child, 60'000);
        ASSERT_TRUE(out.contains("READY")) << child.readAllStandardError().toStdString();
        out += killAfter(child, random.bounded(10, 250));
        ++kills;

        static const QRegularExpression ack(QStringLiteral("^ACK (\\S+) (\\d+)$"));
        for (const QByteArray& line : out.split('\n')) {
            const QRegularExpressionMatch m = ack.match(QString::fromUtf8(line));
            if (m.hasMatch()) acked[m.captured(1)] = std::max(acked[m.captured(1)], m.captured(2).toLongLong());
        }

        const std::map<QString, QString> leftOnDisk = titlesOnDisk(root, QStringLiteral("pw"));
        for (const auto& [id, value] : acked) {
            auto it = leftOnDisk.find(id);
            if (it == leftOnDisk.end() || it->second.mid(1).toLongLong() < value) {
                ++indexBehind;
                break;
            }
        }
        auto repo = open(QStringLiteral("pw"));
        const QList<IndexRecord> records = runSync(repo->list());
        ASSERT_EQ(records.size(), 3) << "run " << run;
        for (const IndexRecord& r : records) {
            const std::optional<Json> document = runSync(repo->readPrimaryJson(r.id));
            ASSERT_TRUE(document.has_value()) << "run " << run;
            // A note killed before its first save still holds only its creation text.
            if (!acked.count(r.id)) continue;
            const Json& doc = (*document)["doc"];
            const QString text = json::toQ(doc["blocks"]["b1"]["content"]["text"].get<std::string>());
            ASSERT_TRUE(text.startsWith(QStringLiteral("v:")));
            const qint64 stored = text.mid(2).toLongLong();
            EXPECT_GE(stored, acked[r.id]) << "run " << run << ": an acknowledged save was lost";
            EXPECT_EQ((*document)["meta"]["title"], json::toStd(QStringLiteral("T%1").arg(stored)));
            // The record may lag an unacknowledged save, never an acknowledged one.
            ASSERT_TRUE(r.title.startsWith(QLatin1Char('T')));
            EXPECT_GE(r.title.mid(1).toLongLong(), acked[r.id]) << "run " << run << ": an acknowledged title was lost";
        }
    }
    EXPECT_GE(kills, 10);
    EXPECT_GE(indexBehind, 1) << "no kill fell between a note's file and its record";
    EXPECT_GE(acked.size(), 3u) << "the helper acknowledged saves of every note";
}
