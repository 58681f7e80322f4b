#pragma once
// A vault with a note store whose timers and clock the test drives.
#include "support/event_wait.h"
#include "services/enc_store/vault_fixture.h"
#include "models/primary_note_doc.h"
#include "services/note_service/note_service.h"
#include "utils/timer_source.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

namespace save_test {

// Runs the event loop until `done` holds (real background writes finish);
// false after 5 s.
inline bool pumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > maxMs) return false;
        processEventsOrSleep();
    }
    return true;
}

// Starts a task and reports when it is over.
struct Started {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();
};
inline Started start(QCoro::Task<void>&& task) {
    Started s;
    auto run = [](QCoro::Task<void> t, Started s) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *s.failure = std::current_exception();
        }
        *s.done = true;
    };
    run(std::move(task), s);
    return s;
}

class WriteLog : public DerivedIndexUpdates {
public:
    explicit WriteLog(QString name = {}, QStringList* shared = nullptr) : name_(std::move(name)), shared_(shared) {}
    QStringList written;
    bool isInitialized() const override { return true; }
    void updateNoteDebounced(const QString& noteId) override {
        written << noteId;
        if (shared_) *shared_ << name_ + QLatin1Char(':') + noteId;
    }

private:
    QString name_;
    QStringList* shared_;
};

inline Json blockDoc(const QString& text, const QString& blockId = QStringLiteral("b1")) {
    Json doc = Json::object();
    doc["root"] = Json::array({json::toStd(blockId)});
    doc["blocks"] = Json::object();
    doc["blocks"][json::toStd(blockId)] = primary_note::textBlock(blockId, QStringLiteral("paragraph"), text);
    return doc;
}

inline QString firstText(const std::optional<Json>& document) {
    if (!document) return QStringLiteral("<none>");
    const Json& doc = (*document)["doc"];
    const std::string first = doc["root"][0].get<std::string>();
    return json::toQ(doc["blocks"][first]["content"]["text"].get<std::string>());
}

class PrimarySaveTest : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        timers = std::make_shared<ManualTimerSource>(clock);
        store = std::make_unique<NoteService>(clock, timers);
        store->setDerivedIndex(&log);
        store->setPrimaryJsonEnabledReader([this]() -> QCoro::Task<bool> { co_return enabled; });
    }

    // A note in the open vault and an entry for it.
    std::shared_ptr<NoteEntry> newNote(EncryptedRepo& repo, const QString& title = QStringLiteral("T")) {
        const IndexRecord rec = runSync(repo.createNote(QStringLiteral("note"), {}, title));
        NoteMeta meta(title);
        meta.createdMs = rec.created;
        return std::make_shared<NoteEntry>(repo.layout().noteFile(rec.id, QStringLiteral(".md.enc")), meta, QString());
    }

    QString onDisk(EncryptedRepo& repo, const QString& id) { return firstText(runSync(repo.readPrimaryJson(id))); }

    // The vault's writer, failing ("disk full") the notes' stored documents,
    // or every file of the notes folder, while `failing` holds. Shared, not
    // on a test's stack: an index save may still call it after the test.
    static EncryptedRepo::WriteAtomic failingNoteWrites(std::shared_ptr<bool> failing, bool documentsOnly = true) {
        auto writer = EncryptedRepo::defaultWriter();
        return [failing, writer, documentsOnly](QString path, QByteArray data) -> QCoro::Task<void> {
            if (*failing && (!documentsOnly || path.endsWith(QLatin1String(".json.enc"))) &&
                path.contains(QLatin1String("/notes/"))) {
                throw IoError(QStringLiteral("disk full"), QStringLiteral("磁盘已满"));
            }
            co_await writer(std::move(path), std::move(data));
        };
    }

    // Moves time on and lets the writes that timers started finish.
    void advance(qint64 ms) {
        timers->advance(std::chrono::milliseconds(ms));
        settle();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool waitWrites(int n) {
        return pumpUntil([&] { return log.written.size() >= n; });
    }

    std::shared_ptr<ManualTimerSource> timers;
    std::unique_ptr<NoteService> store;
    WriteLog log;
    bool enabled = true;
};

}  // namespace save_test
