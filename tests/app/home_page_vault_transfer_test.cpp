// Moving and copying notes into another vault on real vault files: which
// tabs go and which becomes active, what was typed last arriving in the
// target, a batch that counts its failures, and a target without a key.
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault_transfer.h"
#include "app/maintenance_wiring_fixture.h"
#include "core/vault/cross_vault_transfer.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/note_service/note_service.h"

#include <QtCore/QFile>

namespace tessik::detail_home_page_vault_transfer_test {

using namespace tessik::detail_home_page_maintenance_test;

const QString kTargetPassword = QStringLiteral("work pw");

// The editor's blocks of a note of one paragraph.
Json blocksOf(const QString& text) {
    Json doc = Json::object();
    doc["root"] = Json::array({"p1"});
    doc["blocks"] = Json::object();
    doc["blocks"]["p1"] = primary_note::textBlock(QStringLiteral("p1"), QStringLiteral("paragraph"), text);
    return doc;
}

Json textDoc(const QString& text) {
    Json d = Json{{"format", "qvnote.primary"}, {"schema_version", 2}};
    d["doc"] = blocksOf(text);
    return d;
}

QString firstText(const Json& document) {
    const Json& doc = document["doc"];
    if (!doc.contains("root") || doc["root"].empty()) return QString();
    const std::string first = doc["root"][0].get<std::string>();
    return QString::fromStdString(doc["blocks"][first]["content"]["text"].get<std::string>());
}

class TransferTest : public MaintenanceWiringTest {
protected:
    void SetUp() override {
        MaintenanceWiringTest::SetUp();
        transfer = page->part<HomePageVaultTransfer>();
        tabs = page->part<HomePageTabs>();
        ASSERT_TRUE(transfer && tabs);
        target = QDir(vaults.path()).filePath(QStringLiteral("Work"));
        QDir().mkpath(target);
        auto maker = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return kTargetPassword; },
                                           {}, maintenanceKeys());
        runSync(maker->init(target));
        maker.reset();
        // Making a vault makes it the current one; the open vault is.
        EncryptedRepo::setCurrent(vault->repo());
        transfer->setPicker([this](QString, VaultTransferMode mode, int count) -> QCoro::Task<std::optional<VaultPickerResult>> {
            picks << count;
            if (!pickAnswer) co_return std::nullopt;
            VaultPickerResult r = *pickAnswer;
            if (mode == VaultTransferMode::move) r.preserveCreationDate = true;
            co_return r;
        });
        VaultPickerResult r;
        r.path = target;
        r.label = QStringLiteral("Work");
        r.masterKey = runSync(CrossVaultTransfer::verifyTargetVaultPassword(target, kTargetPassword));
        pickAnswer = r;
        AppSettings s = page->pageSettings();
        s.enableMultiTab = true;
        page->setPageSettings(s);
    }
    std::shared_ptr<NoteEntry> entry(const QString& id) const {
        for (const auto& e : page->listedNotes()) {
            if (e->id() == id) return e;
        }
        return nullptr;
    }
    QList<std::shared_ptr<NoteEntry>> openTabs(const QStringList& titles) {
        QList<std::shared_ptr<NoteEntry>> out;
        for (const QString& t : titles) out << entry(newNote(t));
        for (const auto& e : out) runSync(tabs->openNoteInTab(e));
        return out;
    }
    QStringList tabTitles() const {
        QStringList out;
        for (const auto& t : tabs->tabs()) out << t->title();
        return out;
    }
    QString current() const { return page->currentNote() ? page->currentNote()->title() : QStringLiteral("-"); }
    // The target vault as the store reads it: title -> body.
    QMap<QString, QString> targetNotes() {
        auto reader = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return kTargetPassword; }, {}, maintenanceKeys());
        runSync(reader->init(target));
        QMap<QString, QString> out;
        for (const IndexRecord& r : runSync(reader->list())) {
            const std::optional<Json> doc = runSync(reader->readPrimaryJson(r.id));
            out.insert(r.title, doc ? firstText(*doc) : QString());
        }
        EncryptedRepo::setCurrent(vault->repo());
        return out;
    }
    bool trashed(const QString& id) { return vault->repo()->recordCopy(id)->trashed; }

    HomePageVaultTransfer* transfer = nullptr;
    HomePageTabs* tabs = nullptr;
    QString target;
    std::optional<VaultPickerResult> pickAnswer;
    QList<int> picks;
};

}  // namespace tessik::detail_home_page_vault_transfer_test

using namespace tessik::detail_home_page_vault_transfer_test;

TEST_F(TransferTest, MovingTabAWithCActiveLeavesTheIndexSoDBecomesCurrent) {
    const auto notes = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    runSync(tabs->switchToTab(2));
    ASSERT_EQ(current(), QStringLiteral("C"));
    runSync(vault->repo()->writePrimaryJson(notes[0]->id(), textDoc(QStringLiteral("stored"))));
    // Typed a moment ago: still waiting for its save.
    NoteService::instance().savePrimaryJsonDebounced(blocksOf(QStringLiteral("stored and the last words")), notes[0],
                                                     notes[0]->id());

    runSync(transfer->moveOrCopyToVault(notes[0], VaultTransferMode::move));
    EXPECT_EQ(tabTitles(), (QStringList{"B", "C", "D"}));
    EXPECT_EQ(tabs->activeTabIndex(), 2);
    EXPECT_EQ(current(), QStringLiteral("D"));
    EXPECT_EQ(snackLog.last(), QStringLiteral("Note moved to Work"));
    EXPECT_TRUE(trashed(notes[0]->id()));
    EXPECT_EQ(targetNotes().value(QStringLiteral("A")), QStringLiteral("stored and the last words"));
    EXPECT_EQ(page->listedNoteCount(), 3) << "the library was read again";

    // The last tab moved: the new last one takes its place; the only one, none.
    runSync(transfer->moveOrCopyToVault(notes[3], VaultTransferMode::move));
    EXPECT_EQ(tabTitles(), (QStringList{"B", "C"}));
    EXPECT_EQ(current(), QStringLiteral("C"));
    runSync(transfer->moveOrCopyToVault(notes[1], VaultTransferMode::move));
    runSync(transfer->moveOrCopyToVault(notes[2], VaultTransferMode::move));
    EXPECT_TRUE(tabs->tabs().isEmpty());
    EXPECT_EQ(current(), QStringLiteral("-"));
}

TEST_F(TransferTest, ACopyLeavesTheSourceAndItsTabAndABatchMoveTakesExactlyItsTabs) {
    const auto notes = openTabs({QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("N4"),
                                 QStringLiteral("N5")});
    runSync(transfer->moveOrCopyToVault(notes[0], VaultTransferMode::copy));
    EXPECT_EQ(snackLog.last(), QStringLiteral("Note copied to Work"));
    EXPECT_EQ(tabTitles().size(), 5);
    EXPECT_FALSE(trashed(notes[0]->id()));

    runSync(tabs->switchToTab(4));
    runSync(transfer->batchMoveOrCopyToVault({notes[1], notes[3]}, VaultTransferMode::move));
    EXPECT_EQ(picks.last(), 2) << "the picker is told how many";
    EXPECT_EQ(tabTitles(), (QStringList{"N1", "N3", "N5"}));
    EXPECT_EQ(tabs->activeTabIndex(), 2) << "clamped into the shorter list";
    EXPECT_EQ(current(), QStringLiteral("N5"));
    EXPECT_EQ(snackLog.last(), QStringLiteral("2 notes moved to Work"));
    EXPECT_EQ(targetNotes().keys(), (QStringList{"N1", "N2", "N4"}));
}

TEST_F(TransferTest, ABatchCountsItsFailuresAndATargetWithoutAKeyTouchesNothing) {
    QList<std::shared_ptr<NoteEntry>> notes;
    for (const char* t : {"P1", "P2", "P3", "P4"}) notes << entry(newNote(QString::fromLatin1(t)));
    for (const auto& n : notes) runSync(vault->repo()->writePrimaryJson(n->id(), textDoc(n->title())));
    QFile broken(QDir(folder).filePath(QStringLiteral("notes/") + notes[2]->id() + QStringLiteral(".json.enc")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("torn");
    broken.close();

    runSync(transfer->batchMoveOrCopyToVault(notes, VaultTransferMode::move));
    EXPECT_EQ(snackLog.last(), QStringLiteral("3 succeeded, 1 failed"));
    EXPECT_FALSE(trashed(notes[2]->id())) << "a note that failed stays where it was";
    EXPECT_TRUE(trashed(notes[0]->id()));
    EXPECT_EQ(targetNotes().keys(), (QStringList{"P1", "P2", "P4"}));

    // A folder without "mk.json": the picker gives no key.
    pickAnswer->masterKey.reset();
    const QString fresh = newNote(QStringLiteral("Stays"));
    runSync(transfer->moveOrCopyToVault(entry(fresh), VaultTransferMode::move));
    EXPECT_EQ(snackLog.last(), QStringLiteral("Transfer failed: Target vault has no MK"));
    runSync(transfer->batchMoveOrCopyToVault({entry(fresh)}, VaultTransferMode::copy));
    EXPECT_EQ(snackLog.last(), QStringLiteral("Transfer failed: Target vault has no MK"));
    EXPECT_FALSE(trashed(fresh));
    EXPECT_FALSE(targetNotes().contains(QStringLiteral("Stays")));

    // Cancelled: nothing at all.
    pickAnswer.reset();
    const qsizetype shown = snackLog.size();
    runSync(transfer->moveOrCopyToVault(entry(fresh), VaultTransferMode::move));
    EXPECT_EQ(snackLog.size(), shown);
}
