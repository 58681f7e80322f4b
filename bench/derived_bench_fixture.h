#pragma once
// 10,000 generated notes (about 1 MB of text) in a derived index, and the
// plain substring scan of the same texts that serves as the floor of the
// benchmarks that query it. Each note has a tag of 50 and two wiki links.
// TESSIK_BENCH_NOTES=N makes N notes instead, one in twenty of them with a
// file attachment, for the growth from 10,000 to an archive's 100,000 (the
// benchmarks' names keep saying 10k); the default keeps the notes the
// earlier figures were measured on.
#include "core/derived/derived_service.h"
#include "core/derived/stored_note_entries.h"
#include "utils/coro.h"
#include "utils/timer_source.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <atomic>
#include <chrono>

namespace derived_bench {

using SteadyClock = std::chrono::steady_clock;
inline double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

inline int notesFromEnvironment() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TESSIK_BENCH_NOTES", &ok);
    return ok && n > 0 ? n : 10000;
}
inline const int kNotes = notesFromEnvironment();
inline const bool kWithAttachments = qEnvironmentVariableIsSet("TESSIK_BENCH_NOTES");
inline const QString kQuery = QStringLiteral("harvest");

inline const QStringList& words() {
    static const QStringList w = [] {
        QStringList out = QStringLiteral(
                              "garden plan water seed soil light morning evening basil tomato pepper onion rain sun "
                              "meeting project draft review notes idea list task budget travel train ticket hotel "
                              "book chapter author quote summary question answer system design module test release "
                              "weekly daily monthly goal habit sleep walk coffee tea friend family letter call")
                              .split(' ');
        out << QStringLiteral("花园") << QStringLiteral("番茄") << QStringLiteral("会议") << QStringLiteral("计划")
            << QStringLiteral("读书") << QStringLiteral("旅行");
        return out;
    }();
    return w;
}

inline QString sentence(QRandomGenerator& rng, int targetLength) {
    QString s;
    while (s.size() < targetLength) {
        if (!s.isEmpty()) s += QLatin1Char(' ');
        s += words().at(static_cast<int>(rng.bounded(static_cast<quint32>(words().size()))));
    }
    return s;
}

// The primary document of one note, as it is stored (before sealing): one
// paragraph whose two wiki links name other notes by id.
// With `attachment`, a file block after it and the file in the note's resources.
inline QByteArray primaryText(const QString& title, const QString& body, const QStringList& links, qint64 updatedAt,
                              const QString& tag, const QString& attachment = {}) {
    Json spans = Json::array();
    for (const QString& target : links) spans.push_back(Json{{"kind", "wiki"}, {"data", Json{{"target", target.toStdString()}}}});
    Json blocks = Json::object();
    blocks["p1"] = Json{{"id", "p1"}, {"type", "paragraph"}, {"content", Json{{"text", body.toStdString()}, {"spans", spans}}}};
    Json resources = Json::object();
    if (!attachment.isEmpty()) {
        blocks["f1"] = Json{{"id", "f1"}, {"type", "file"}, {"attrs", Json{{"resource_id", attachment.toStdString()}}}};
        resources["files"] = Json{{attachment.toStdString(), Json{{"name", (attachment + QStringLiteral(".pdf")).toStdString()}}}};
    }
    Json note = Json::object();
    note["format"] = "qvnote.primary";
    note["meta"] = Json{{"title", title.toStdString()}, {"created_at", updatedAt - 1}, {"updated_at", updatedAt}};
    note["doc"] = Json{{"blocks", blocks}};
    note["resources"] = std::move(resources);
    note["tags"] = Json{{"tag_ids", Json::array({tag.toStdString()})}};
    return json::dump(note);
}

struct Fixture {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    DerivedService service{timers->clock(), timers};
    QStringList ids;
    // Each note's decrypted primary document, as a rebuild's worker opens it.
    QHash<QString, QByteArray> notes;
    // Wiki links name notes by id here; the app looks titles up alike.
    note_index_json::NoteResolver resolve;
    // Read each note on the workers through its parsed tree instead.
    std::atomic<bool> throughTrees = false;
    std::optional<QByteArray> saved;
    // The texts a plain scan reads: every title and paragraph.
    QStringList texts;
    qint64 textChars = 0;
    // Notes whose title or text holds the query.
    qsizetype scanHits = 0;

    Fixture() {
        QRandomGenerator rng(42);
        auto known = std::make_shared<QSet<QString>>();
        for (int i = 0; i < kNotes; ++i) known->insert(QStringLiteral("note-%1").arg(i, 5, 10, QLatin1Char('0')));
        resolve = [known](const QString& key) -> std::optional<QString> {
            if (known->contains(key)) return key;
            return std::nullopt;
        };
        for (int i = 0; i < kNotes; ++i) {
            const QString id = QStringLiteral("note-%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString title = sentence(rng, 18);
            // About 80 characters with its two links.
            QString body = sentence(rng, 50);
            QStringList links;
            for (int k = 0; k < 2; ++k) {
                links << QStringLiteral("note-%1").arg(rng.bounded(kNotes), 5, 10, QLatin1Char('0'));
                body += QStringLiteral(" [[%1]]").arg(links.back());
            }
            if (i % 100 == 7) body += QStringLiteral(" before the harvest");
            ids << id;
            const QString attachment = kWithAttachments && i % 20 == 3 ? QStringLiteral("file-%1").arg(i) : QString();
            notes.insert(id, primaryText(title, body, links, 1'700'000'000'000 + i, QStringLiteral("tag-%1").arg(i % 50),
                                         attachment));
            texts << title << body;
            textChars += title.size() + body.size();
        }
        coro::waitFor(
            // Copies: QCoro moves from a non-const lvalue that is co_returned.
            service.init(
                [this](QString) -> QCoro::Task<std::optional<QByteArray>> {
                    std::optional<QByteArray> copy = saved;
                    co_return copy;
                },
                [this]() -> QCoro::Task<QStringList> { co_return QStringList(ids); },
                // As the app's loader on the UI thread: the document parsed, then made the note index JSON.
                [this](QString id) -> QCoro::Task<std::optional<Json>> {
                    std::optional<Json> out;
                    if (std::optional<Json> doc = json::parseObject(notes.value(id))) {
                        out = note_index_json::primaryJsonToIndexJson(id, std::move(*doc), resolve, 0);
                    }
                    co_return out;
                },
                // As the app's writer, which seals and writes the parts off
                // the UI thread.
                [this](QString, DerivedService::PartSource parts) -> QCoro::Task<void> {
                    auto joining = coro::inBackground([parts = std::move(parts)] {
                        QByteArray text;
                        while (std::optional<QByteArray> part = parts()) text.append(*part);
                        return text;
                    });
                    saved = co_await std::move(joining);
                },
                // As the app does: a rebuild reads on its workers.
                [this]() -> DerivedService::WorkerLoader {
                    return [this](const QString& id) { return readOnWorker(id); };
                }));
        coro::waitFor(service.rebuildAll());
        for (int i = 0; i < texts.size(); i += 2) {
            if (texts[i].contains(kQuery) || texts[i + 1].contains(kQuery)) ++scanHits;
        }
    }

    // What a rebuild's worker makes of one note, from a fresh copy of its
    // text (opening a sealed note makes one).
    WorkerNoteRead readOnWorker(const QString& id) const {
        const auto it = notes.constFind(id);
        if (it == notes.constEnd()) return {};
        QByteArray text(it->constData(), it->size());
        if (throughTrees) {
            std::optional<Json> doc = json::parseObject(text);
            if (!doc) return {};
            return {note_index_json::primaryJsonToIndexJson(id, std::move(*doc), resolve, 0), false};
        }
        return stored_note_entries::workerRead(id, std::move(text), resolve, 0);
    }

    // One pass of plain substring search over every text.
    int scan(const QString& needle) const {
        int hits = 0;
        for (const QString& t : texts) hits += QStringView(t).indexOf(needle) >= 0 ? 1 : 0;
        return hits;
    }
};

inline Fixture& fixture() {
    static Fixture f;
    return f;
}

}  // namespace derived_bench
