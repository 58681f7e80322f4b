// Kills a process that types into the editor pane at random moments; every
// time, the vault opens, a pane restores the note and every edit the child
// saw "saved" for is there.
#include "editor_pane_fixture.h"

#include "support/helpers.h"
#include "services/enc_store/vault_note_keys.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <map>

namespace editor_pane_kill_test {

using namespace editor_pane_test;

class EditorPaneKillTest : public EditorPaneTest {
protected:
    struct Target {
        QString label;
        int blocks;
        bool legacy;
        // A legacy note whose body file is sealed (".enc").
        bool sealed = false;
    };

    QStringList lines(int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << QStringLiteral("line %1").arg(i);
        return out;
    }

    // The note as a fresh start of the app lists it.
    std::shared_ptr<NoteEntry> entryFor(const QString& file, const QString& title) {
        QString body;
        if (!file.endsWith(QStringLiteral(".md.enc"))) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) body = QString::fromUtf8(f.readAll());
            if (file.endsWith(QStringLiteral(".enc"))) {
                body = runSync(repo->noteKeys().decryptDraftPayloadWithNoteDek(file.section(QLatin1Char('/'), -1).chopped(4), body.toUtf8()));
            }
        }
        return std::make_shared<NoteEntry>(file, NoteMeta(title), body);
    }

    void releaseVault() {
        EncryptedRepo::setCurrent(nullptr);
        repo.reset();
    }

    void reopenVault() {
        repo = open(QStringLiteral("pw"));
        EncryptedRepo::setCurrent(repo);
        store->clearAllPrimaryJsonCache();
        // The child stamped its saves with the real time.
        clock->setMs(QDateTime::currentMSecsSinceEpoch());
    }

    void killAtRandom(const Target& target, const QString& file, const QString& title, int runs, QRandomGenerator& random) {
        const QString support = QDir(tmp.path()).filePath(QStringLiteral("support"));
        std::map<int, qint64> acked;
        int kills = 0;
        QByteArray lastOutput;
        for (int run = 1; run <= runs; ++run) {
            SCOPED_TRACE(QStringLiteral("%1, run %2").arg(target.label).arg(run).toStdString());
            releaseVault();
            QProcess child;
            child.start(helperPath(QStringLiteral("editor_pane_kill_helper")),
                        {root, support, drafts.path(), QStringLiteral("pw"), file, title, QString::number(run)});
            ASSERT_TRUE(child.waitForStarted(5000));
            // As long as a loaded machine holds the child back: an instrumented
            // one at a lower priority took over two minutes by the clock to load.
            QByteArray out = readUntilReady(child, 60'000);
            ASSERT_TRUE(out.contains("READY")) << child.readAllStandardError().toStdString();
            // A starved child can have saved nothing by its kill in every run; the
            // last run then waits for its first saved edit before the random moment.
            if (run == runs && acked.empty()) out = readOnUntil(child, out, "\nACK ", 30'000);
            out += killAfter(child, random.bounded(50, 1500));
            lastOutput = out.right(2000) + "\n--- stderr:\n" + child.readAllStandardError().right(2000);
            ++kills;

            static const QRegularExpression ack(QStringLiteral("^ACK (\\d+) (\\d+)$"));
            for (const QByteArray& line : out.split('\n')) {
                const QRegularExpressionMatch m = ack.match(QString::fromUtf8(line));
                if (m.hasMatch()) acked[m.captured(1).toInt()] = std::max(acked[m.captured(1).toInt()], m.captured(2).toLongLong());
            }

            reopenVault();
            auto note = entryFor(file, title);
            if (target.sealed) {
                // The copy outside the vault never shows what was typed.
                QFile copy(store->draftFileForNote(*note));
                if (copy.open(QIODevice::ReadOnly)) {
                    EXPECT_EQ(copy.readAll().indexOf("v:"), -1) << "an unsealed draft copy";
                }
            }
            {
                EditorPaneState& pane = mount(note);
                ASSERT_TRUE(pane.isLoaded());
                // A large document is laid out over several frames.
                for (int i = 0; i < 100 && !editorOf(pane).editorReady(); ++i) advance(50ms);
                const QStringList texts = pane.paragraphs();
                ASSERT_EQ(texts.size(), target.blocks) << "no block may go missing";
                for (const auto& [paragraph, value] : acked) {
                    const QString text = texts.at(paragraph);
                    ASSERT_TRUE(text.startsWith(QStringLiteral("v:"))) << "paragraph " << paragraph << ": " << text.toStdString();
                    EXPECT_GE(text.mid(2).toLongLong(), value) << "paragraph " << paragraph << ": a saved edit was lost";
                }
            }
            // What the restore recovered goes into the vault before the next child opens it.
            panes.clear();
            settle();
            if (!target.legacy) runSync(store->flushPrimaryJson(note->id()));
        }
        EXPECT_GE(kills, runs);
        EXPECT_FALSE(acked.empty()) << target.label.toStdString() << ": the child acknowledged no edit\n"
                                     << lastOutput.toStdString();
    }
};

TEST_F(EditorPaneKillTest, EverySavedEditSurvivesAKillAtAnyMoment) {
    ASSERT_TRUE(QFileInfo(helperPath(QStringLiteral("editor_pane_kill_helper"))).isExecutable())
        << "the child process this test kills is not built: build the target editor_pane_kill_helper";
    QRandomGenerator random(20261217);
    const Target targets[] = {
        {QStringLiteral("vault, small"), 6, false},
        {QStringLiteral("vault, 1,000 blocks"), 1000, false},
        {QStringLiteral("legacy, small"), 6, true},
        {QStringLiteral("legacy, 1,000 blocks"), 1000, true},
        {QStringLiteral("legacy sealed, small"), 6, true, true},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.label.toStdString());
        QString file;
        const QString title = QStringLiteral("Kill %1").arg(target.blocks);
        if (target.sealed) {
            const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, title));
            file = repo->layout().noteFile(rec.id, QStringLiteral(".enc"));
            const QByteArray sealed =
                runSync(repo->noteKeys().encryptDraftPayloadWithNoteDek(lines(target.blocks).join(QStringLiteral("\n\n")), rec.id));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(sealed);
        } else if (target.legacy) {
            file = path(QStringLiteral("notes/legacy-%1.md").arg(target.blocks));
            write(QStringLiteral("notes/legacy-%1.md").arg(target.blocks), lines(target.blocks).join(QStringLiteral("\n\n")).toUtf8());
        } else {
            file = newNote(title, lines(target.blocks))->file();
        }
        // A failed run leaves the vault released: the next target cannot use it.
        ASSERT_NO_FATAL_FAILURE(killAtRandom(target, file, title, 6, random));
    }
}

}  // namespace editor_pane_kill_test
