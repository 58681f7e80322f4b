// A conflict of a note with a password of its own: the comparison shows the
// two versions' words only once that password is given, and otherwise a
// locked state, never the sealed text of the files.
#include "core/history/history_fixture.h"
#include "core/sync/conflict_records.h"
#include "ui/sync/conflict_dialogs.h"
#include "services/enc_store/vault_note_keys.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>

namespace conflict_sealed_note_test {

class ConflictSealedNoteTest : public history_test::HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        NoteHistoryService::install(service.get());
        addNote(QStringLiteral("n1"), QStringLiteral("secret"));
        QDir(root).mkpath(QStringLiteral("conflicts"));
        record.originalPath = QStringLiteral("notes/n1.json.enc");
        record.conflictPath = QDir(root).filePath(QStringLiteral("conflicts/n1.conflict"));
        record.timestamp = 1'700'000'000'000LL;
        cloudSealed = seal(QDir(root).filePath(record.originalPath), docWith(QStringLiteral("cloud words")));
        localSealed = seal(record.conflictPath, docWith(QStringLiteral("local words")));
        runSync(ConflictStore(root).recordConflict(record.originalPath, record.conflictPath, record.timestamp));
    }
    void TearDown() override {
        NoteHistoryService::install(nullptr);
        HistoryTest::TearDown();
    }
    QByteArray seal(const QString& path, const Json& doc) {
        const std::optional<QByteArray> bytes = runSync(repo->noteKeys().encryptPrimaryJsonContent(QStringLiteral("n1"), doc));
        EXPECT_TRUE(bytes);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.value_or(QByteArray()));
        return bytes.value_or(QByteArray());
    }
    static void spinUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Everything the dialog would put on screen as text.
    static QString shownText(const ConflictCompareDialogState& d) {
        QStringList all{d.localText().value_or(QString()), d.cloudText().value_or(QString()), d.heading(), d.reason()};
        for (const QVariant& line : d.diffLines()) all << line.toMap().value(QStringLiteral("text")).toString();
        return all.join(QLatin1Char('\n'));
    }
    void expectNoSealedText(const ConflictCompareDialogState& d) {
        const QString shown = shownText(d);
        // The sealed form starts with its base64 fields; any stretch of them would do.
        for (const QByteArray& sealed : {localSealed, cloudSealed}) {
            EXPECT_FALSE(shown.contains(QString::fromUtf8(sealed.left(40)))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QString::fromUtf8(sealed.mid(sealed.size() / 2, 40)))) << shown.toStdString();
        }
    }

    // The dialog over the conflict, its password source answering from `answers` in turn.
    std::unique_ptr<ConflictCompareDialogState> open(QList<std::optional<QString>> answers, bool withSource = true) {
        ConflictCompareDeps deps;
        deps.repo = [this] { return repo; };
        deps.confirmUseCloud = []() -> QCoro::Task<bool> { co_return true; };
        if (withSource) {
            auto left = std::make_shared<QList<std::optional<QString>>>(std::move(answers));
            deps.notePassword = [this, left](QString id, bool askAgain) -> QCoro::Task<std::optional<QString>> {
                asked << QStringLiteral("%1:%2").arg(id, askAgain ? QStringLiteral("again") : QStringLiteral("first"));
                if (left->isEmpty()) co_return std::nullopt;
                co_return left->takeFirst();
            };
        }
        auto dialog = std::make_unique<ConflictCompareDialogState>(record, conflict_view::ConflictOps::forVault(root), deps);
        spinUntil([&] { return !dialog->loading(); });
        EXPECT_FALSE(dialog->loading());
        return dialog;
    }
    void expectLocked(const ConflictCompareDialogState& d) {
        EXPECT_TRUE(d.locked());
        EXPECT_FALSE(d.raw()) << "a note that opens with its password is no undecryptable file";
        expectNoSealedText(d);
        EXPECT_FALSE(shownText(d).contains(QStringLiteral("words"))) << shownText(d).toStdString();
        EXPECT_TRUE(d.diffLines().isEmpty());
        EXPECT_EQ(d.recommendedSide(), QString()) << "no advice about versions nobody has seen";
    }
    // The lines only one side has, sorted.
    QStringList diffOf(const ConflictCompareDialogState& d) {
        QStringList out;
        for (const QVariant& v : d.diffLines()) {
            const QVariantMap line = v.toMap();
            const QString kind = line.value(QStringLiteral("kind")).toString();
            if (kind != QLatin1String("same")) out << kind + QLatin1Char(' ') + line.value(QStringLiteral("text")).toString();
        }
        out.sort();
        return out;
    }
    // Files under the vault folder whose bytes hold the text.
    QStringList filesHolding(const QByteArray& text) const {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) out << f.fileName();
        }
        return out;
    }

    ConflictRecord record;
    QByteArray localSealed, cloudSealed;
    QStringList asked;
};

TEST_F(ConflictSealedNoteTest, WithoutItsPasswordTheVersionsStayLocked) {
    const struct {
        const char* what;
        bool withSource;
        QList<std::optional<QString>> answers;
    } cases[] = {
        {"no one to ask", false, {}},
        {"the prompt cancelled", true, {std::nullopt}},
        {"a password that does not open it", true, {QStringLiteral("wrong")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        const std::unique_ptr<ConflictCompareDialogState> d = open(c.answers, c.withSource);
        expectLocked(*d);
        EXPECT_EQ(asked, c.withSource ? QStringList{QStringLiteral("n1:first")} : QStringList{});
    }
}

TEST_F(ConflictSealedNoteTest, ResolvingALockedConflictKeepsNoCopyOfItsWords) {
    const std::unique_ptr<ConflictCompareDialogState> d = open({std::nullopt});
    ASSERT_TRUE(d->locked());
    d->keepLocalVersion();
    spinUntil([&] { return d->result().has_value(); });
    EXPECT_EQ(d->result(), std::optional<bool>(true));
    for (const ConflictRecord& r : runSync(ConflictStore(root).loadConflicts())) EXPECT_TRUE(r.resolved);
    EXPECT_EQ(read(record.originalPath), localSealed) << "the local version's sealed file is kept as it was";
    EXPECT_TRUE(meta(QStringLiteral("n1")).snapshots.isEmpty()) << "the history keeps only what was opened";
}

TEST_F(ConflictSealedNoteTest, WithItsPasswordBothVersionsShowTheirWords) {
    const std::unique_ptr<ConflictCompareDialogState> d = open({QStringLiteral("secret")});
    EXPECT_FALSE(d->locked());
    EXPECT_FALSE(d->raw());
    EXPECT_EQ(d->localText().value_or(QString()).trimmed(), QStringLiteral("local words"));
    EXPECT_EQ(d->cloudText().value_or(QString()).trimmed(), QStringLiteral("cloud words"));
    EXPECT_EQ(diffOf(*d), (QStringList{QStringLiteral("added cloud words"), QStringLiteral("removed local words")}));
    EXPECT_EQ(d->heading(), QStringLiteral("Conflict Comparison: local words"));
    EXPECT_EQ(d->recommendedSide(), QStringLiteral("none"));
    expectNoSealedText(*d);

    // The resolution keeps the local version in the history, sealed like the note.
    d->useCloudVersion();
    spinUntil([&] { return d->result().has_value(); });
    EXPECT_EQ(d->result(), std::optional<bool>(true));
    passwords.insert(QStringLiteral("n1"), QStringLiteral("secret"));
    const HistoryMeta m = meta(QStringLiteral("n1"));
    ASSERT_EQ(m.snapshots.size(), 1);
    EXPECT_EQ(m.snapshots.first().trigger, QStringLiteral("conflict_resolve"));
    EXPECT_EQ(extractTextFromDraft(runSync(service->loadSnapshot(m.snapshots.first().filename, QStringLiteral("n1"), root))).trimmed(),
              QStringLiteral("local words"));
    EXPECT_EQ(filesHolding("local words"), QStringList{});
    EXPECT_EQ(filesHolding("cloud words"), QStringList{});
}

TEST_F(ConflictSealedNoteTest, UnlockAsksAgainAndShowsTheWords) {
    const std::unique_ptr<ConflictCompareDialogState> d = open({QStringLiteral("stale"), QStringLiteral("secret")});
    expectLocked(*d);
    d->unlock();
    spinUntil([&] { return !d->loading() && !d->locked(); });
    EXPECT_EQ(asked, (QStringList{QStringLiteral("n1:first"), QStringLiteral("n1:again")}));
    EXPECT_FALSE(d->locked());
    EXPECT_EQ(diffOf(*d), (QStringList{QStringLiteral("added cloud words"), QStringLiteral("removed local words")}));

    // Unlocked, there is nothing more to ask.
    d->unlock();
    spinUntil([&] { return !d->loading(); });
    EXPECT_EQ(asked.size(), 2);
}

}  // namespace conflict_sealed_note_test
