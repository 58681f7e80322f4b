#pragma once
// A pane on a real vault with a note store, drafts folder and status signal
// whose timers and clock the test drives; the rich editor runs without a
// window (frames are run by hand).
#include "services/enc_store/vault_fixture.h"
#include "support/event_wait.h"

#include "core/doc_editor/edit_requests.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/repo_io.h"
#include "services/file_service/file_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

namespace editor_pane_test {

using namespace std::chrono_literals;

class WriteLog : public DerivedIndexUpdates {
public:
    QStringList written;
    bool isInitialized() const override { return true; }
    void updateNoteDebounced(const QString& noteId) override { written << noteId; }
};

// A block document of paragraphs "p0".."pN-1".
inline Json paragraphsDoc(const QStringList& texts, const QString& prefix = QStringLiteral("p")) {
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    for (int i = 0; i < texts.size(); ++i) {
        const QString id = prefix + QString::number(i);
        doc["root"].push_back(json::toStd(id));
        doc["blocks"][json::toStd(id)] = primary_note::textBlock(id, QStringLiteral("paragraph"), texts.at(i));
    }
    return doc;
}

inline QStringList textsOf(const Json& doc) {
    QStringList out;
    for (const Json& id : doc["root"]) {
        if (!id.is_string() || !doc["blocks"].contains(id.get<std::string>())) continue;
        const Json& b = doc["blocks"][id.get<std::string>()];
        if (b.is_object() && b.contains("content") && b["content"].contains("text")) out << json::toQ(b["content"]["text"].get<std::string>());
    }
    return out;
}

// The knowledge index rebuilt over `notes`, reading each note's plain text
// from `texts` by id (empty when absent).
inline void indexPlainTexts(KnowledgeService& knowledge, const QList<std::shared_ptr<NoteEntry>>& notes,
                            const QHash<QString, QString>& texts) {
    KnowledgeVaultReader reader;
    reader.noteIdFromPath = [](const QString& p) { return NoteEntry::idFromFile(p); };
    reader.hasNotePassword = [](QString) -> QCoro::Task<bool> { co_return false; };
    reader.cachedNotePassword = [](const QString&) { return std::optional<QString>(); };
    reader.readPrimaryJson = [](QString, std::optional<QString>) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    reader.readPlain = [texts](QString id, std::optional<QString>) -> QCoro::Task<QString> { co_return texts.value(id); };
    QList<KnowledgeNote> listed;
    for (const auto& note : notes) listed.append({note->file(), note->title()});
    runSync(knowledge.rebuildIndex(reader, listed));
}

class EditorPaneTest : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        timers = std::make_shared<ManualTimerSource>(clock);
        store = std::make_unique<NoteService>(clock, timers);
        store->setDerivedIndex(&log);
        store->setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
        store->setDraftRootOverride(drafts.path());
        // Its own draft writer, waited for at the end: the process's writes a
        // draft late, after this test's folder is gone, and so makes it again.
        store->setDraftSaveManager(draftWrites);
        NoteService::setInstanceForTests(store.get());
        signals_ = std::make_unique<SignalService>(timers);
        SignalService::setInstanceForTests(signals_.get());
        QObject::connect(signals_.get(), &SignalService::posted, [this](const SignalState& s) {
            posts << signalTypeName(s.type) + (s.message ? QStringLiteral(":") + *s.message : QString());
        });
        repo = open(QStringLiteral("pw"));
        EncryptedRepo::setCurrent(repo);
    }
    void TearDown() override {
        panes.clear();
        settle();
        // A closed pane flushes what it holds; that write and the index save
        // after it must end before the vault goes. Awaited, not timed: a
        // loaded machine took longer than any fixed wait.
        runSync(store->flushAllPrimaryJson());
        drainPendingWork([] { enc_io::pool()->waitForDone(5000); });
        runSync(draftWrites->flushAll());
        NoteService::setInstanceForTests(nullptr);
        SignalService::setInstanceForTests(nullptr);
        EncryptedRepo::setCurrent(nullptr);
    }

    std::shared_ptr<NoteEntry> newNote(const QString& title, const QStringList& texts = {}) {
        const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, title));
        NoteMeta meta(title);
        meta.createdMs = rec.created;
        auto entry = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")), meta, QString());
        if (!texts.isEmpty()) {
            store->savePrimaryJsonDebounced(paragraphsDoc(texts, rec.id.left(4) + QStringLiteral("-")), entry, rec.id);
            runSync(store->flushPrimaryJson(rec.id));
            store->clearAllPrimaryJsonCache();
        }
        return entry;
    }

    // A note whose stored document was never written (made before the note
    // store wrote documents, or lost).
    void dropStoredDocument(const std::shared_ptr<NoteEntry>& note) {
        QFile::remove(path(QStringLiteral("notes/") + note->id() + QStringLiteral(".json.enc")));
        store->clearAllPrimaryJsonCache();
        ASSERT_FALSE(store->primaryJsonExists(note->id()));
    }

    EditorPaneArgs argsFor(std::shared_ptr<NoteEntry> note) {
        EditorPaneArgs a;
        a.note = note;
        a.onContentChanged = [this] { ++contentChanges; };
        a.onTitleChanged = [this, note](QString oldTitle, QString newTitle) -> QCoro::Task<void> {
            renames << oldTitle + QStringLiteral(" -> ") + newTitle;
            // As the host does: the entry takes the new title.
            note->setTitle(newTitle);
            co_return;
        };
        return a;
    }

    // A mounted pane that shows its note (restore done, first frame run).
    EditorPaneState& mount(std::shared_ptr<NoteEntry> note) {
        panes.push_back(std::make_unique<EditorPaneState>(argsFor(std::move(note)), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    void frame(EditorPaneState& pane) {
        if (pane.editorItem() && pane.editorItem()->state()) pane.editorItem()->state()->frames().runPostFrameCallbacks();
        advance(0ms);
    }

    RichDocEditorState& editorOf(EditorPaneState& pane) { return *pane.editorItem()->state(); }

    // Keys typed at the end of the first text block, as the input method would.
    void typeAtEnd(EditorPaneState& pane, const QString& text) {
        using namespace docedit;
        RichDocEditorState& s = editorOf(pane);
        for (const NodePtr& n : s.document()->nodes()) {
            if (const TextNode* t = asText(n)) {
                s.editor()->execute(request<InsertTextRequest>(DocumentPosition::text(n->id(), t->text().length()), text));
                s.drafts().noteUserInput();
                return;
            }
        }
    }

    void advance(std::chrono::milliseconds by) {
        timers->advance(by);
        settle();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Waits on the store and the pane's workers: the default limit only
    // stands for "never", since beside other work an instrumented build's
    // save of a large note took longer than 5 s.
    bool pumpUntil(const std::function<bool()>& done, int maxMs = 60000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > maxMs) return false;
            processEventsOrSleep();
        }
        return true;
    }

    QStringList stored(const QString& id) {
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(id));
        return doc ? textsOf((*doc)["doc"]) : QStringList{QStringLiteral("<none>")};
    }

    QTemporaryDir drafts;
    std::shared_ptr<SaveManager> draftWrites = std::make_shared<SaveManager>();
    std::shared_ptr<ManualTimerSource> timers;
    std::unique_ptr<NoteService> store;
    std::unique_ptr<SignalService> signals_;
    std::shared_ptr<EncryptedRepo> repo;
    WriteLog log;
    std::vector<std::unique_ptr<EditorPaneState>> panes;
    QStringList posts;
    QStringList renames;
    int contentChanges = 0;
};

}  // namespace editor_pane_test
