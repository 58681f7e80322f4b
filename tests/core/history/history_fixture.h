#pragma once
// An open vault whose note keys the test knows, and a history store over it
// with settings, a clock and timers the test drives.
#include "core/history/canonical_serialization.h"
#include "core/history/note_history_service.h"
#include "services/enc_store/attachment_fixture.h"
#include "support/json_text.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>

namespace history_test {

class HistoryTest : public vault_test::OpenVaultTest {
protected:
    void SetUp() override {
        OpenVaultTest::SetUp();
        clock->setMs(QDateTime(QDate(2025, 3, 10), QTime(12, 0)).toMSecsSinceEpoch());
        service = makeService();
    }

    std::unique_ptr<NoteHistoryService> makeService() {
        NoteHistoryService::Deps deps;
        deps.repo = [this] { return repo; };
        // A test that must act while a save is under way holds it here, at its first step.
        deps.settings = [this]() -> QCoro::Task<AppSettings> {
            if (settingsHeld) co_await QFuture<void>(*settingsHeld);
            co_return settings;
        };
        deps.cachedNotePassword = [this](const QString& id) -> std::optional<QString> {
            if (!passwords.contains(id)) return std::nullopt;
            return passwords.value(id);
        };
        deps.clock = clock;
        deps.timers = timers;
        return std::make_unique<NoteHistoryService>(deps);
    }

    static Json docWith(const QString& text) {
        Json doc = Json::object();
        doc["doc"] = parseJson(QStringLiteral(R"({"root":["p"],"blocks":{"p":{"type":"paragraph","content":{"text":"%1"}}}})").arg(text).toStdString());
        return doc;
    }

    bool save(const QString& id, const QString& text, const QString& trigger = QStringLiteral("periodic"), bool manual = false) {
        return runSync(service->saveHistorySnapshot(docWith(text), id, trigger, root, manual));
    }

    HistoryMeta meta(const QString& id) { return runSync(service->getHistory(root, id)); }

    QString dir(const QString& id) const { return NoteHistoryService::historyDir(root, id); }
    QStringList files(const QString& id) const { return QDir(dir(id)).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    void advanceSeconds(qint64 s) { clock->advanceMs(s * 1000); }

    // Move the clock along with them; advanceSeconds moves it alone.
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    AppSettings settings;
    std::optional<QFuture<void>> settingsHeld;
    QHash<QString, QString> passwords;
    std::unique_ptr<NoteHistoryService> service;
};

}  // namespace history_test
