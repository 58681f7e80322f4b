#pragma once
// A vault held in memory for the derived index: note index JSON objects by id
// (in listing order), the saved index text, write counts and injectable
// failures; plus small builders of note index JSON.
#include "support/event_wait.h"
#include "core/derived/derived_service.h"
#include "utils/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>
#include <memory>

struct MemoryVault {
    struct State {
        QStringList order;
        QHash<QString, Json> notes;
        std::optional<QString> saved;
        int writes = 0;
        int loads = 0;
        bool failWrites = false;
        // Ids the loader gives none for (as for a note protected by a password).
        QSet<QString> hidden;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void put(const QString& id, Json note) {
        if (!state->notes.contains(id)) state->order << id;
        state->notes.insert(id, std::move(note));
    }
    void erase(const QString& id) {
        state->order.removeAll(id);
        state->notes.remove(id);
    }

    DerivedService::ReadPersisted readPersisted() const {
        auto st = state;
        return [st](QString key) -> QCoro::Task<std::optional<QByteArray>> {
            auto s = st;
            if (key != DerivedService::persistKey() || !s->saved) co_return std::nullopt;
            std::optional<QByteArray> saved = s->saved->toUtf8();
            co_return saved;
        };
    }
    DerivedService::ListNoteIds listNoteIds() const {
        auto st = state;
        return [st]() -> QCoro::Task<QStringList> {
            auto s = st;
            QStringList ids = s->order;
            co_return ids;
        };
    }
    DerivedService::NoteLoader noteLoader() const {
        auto st = state;
        return [st](QString id) -> QCoro::Task<std::optional<Json>> {
            auto s = st;
            s->loads += 1;
            if (s->hidden.contains(id) || !s->notes.contains(id)) co_return std::nullopt;
            co_return s->notes.value(id);
        };
    }
    // Reads what the vault holds as a rebuild starts, from any thread; leaves
    // `deferred` to the note loader and throws for `failOn`.
    DerivedService::WorkerLoaderSource workerLoaders(QSet<QString> deferred = {},
                                                     std::optional<QString> failOn = std::nullopt) const {
        auto st = state;
        return [st, deferred, failOn]() -> DerivedService::WorkerLoader {
            auto notes = std::make_shared<const QHash<QString, Json>>(st->notes);
            return [notes, hidden = st->hidden, deferred, failOn](const QString& id) -> WorkerNoteRead {
                if (id == failOn) throw IoError(QStringLiteral("disk gone"));
                if (deferred.contains(id)) return {std::nullopt, true};
                const auto it = notes->constFind(id);
                if (hidden.contains(id) || it == notes->constEnd()) return {};
                return {*it, false};
            };
        };
    }
    DerivedService::WritePersisted writePersisted() const {
        auto st = state;
        return [st](QString key, DerivedService::PartSource parts) -> QCoro::Task<void> {
            auto s = st;
            if (s->failWrites) throw IoError(QStringLiteral("vault locked"), QStringLiteral("库已锁定"));
            if (key == DerivedService::persistKey()) {
                QByteArray text;
                while (std::optional<QByteArray> part = parts()) text.append(*part);
                s->saved = QString::fromUtf8(text);
                s->writes += 1;
            }
            co_return;
        };
    }
    QCoro::Task<void> init(DerivedService& service) const {
        return service.init(readPersisted(), listNoteIds(), noteLoader(), writePersisted());
    }

    // The saved index decoded, or null.
    Json savedJson() const {
        if (!state->saved) return Json();
        return json::parse(*state->saved).value_or(Json());
    }
};

// ---- Note index JSON builders ----

inline Json jsonText(const QString& s) { return Json(s.toStdString()); }

inline Json paragraph(const QString& id, const QString& text) {
    return Json{{"id", id.toStdString()}, {"type", "paragraph"}, {"content", Json{{"text", text.toStdString()}}}};
}

inline Json heading(const QString& id, const QString& text) {
    return Json{{"id", id.toStdString()}, {"type", "heading"}, {"content", Json{{"text", text.toStdString()}}}};
}

// A note with its blocks keyed by id, no links, tags or resources.
inline Json noteJson(const QString& title, const QList<Json>& blocks = {}, qint64 updatedAt = 1'000) {
    Json b = Json::object();
    for (const Json& block : blocks) b[block.at("id").get<std::string>()] = block;
    Json n = Json::object();
    n["meta"] = Json{{"title", title.toStdString()}, {"updated_at", updatedAt}};
    n["doc"] = Json{{"blocks", b}};
    n["refs"] = Json{{"declared", Json::object()}};
    n["resources"] = Json::object();
    n["tags"] = Json{{"tag_ids", Json::array()}};
    return n;
}

inline void addRef(Json& note, const QString& refId, const QString& target, std::optional<QString> context = {}) {
    Json ref = Json::object();
    ref["target"] = Json{{"note_id", target.toStdString()}, {"block_id", nullptr}};
    ref["mode"] = "reference";
    if (context) ref["context"] = context->toStdString();
    note["refs"]["declared"][refId.toStdString()] = ref;
}

inline void addTag(Json& note, const QString& tagId) { note["tags"]["tag_ids"].push_back(tagId.toStdString()); }

// A whiteboard block whose cards show notes: (node id, target note id, title).
struct Card {
    QString nodeId;
    QString noteId;
    QString title;
};
struct CanvasLink {
    QString edgeId;
    QString from;
    QString to;
    std::optional<QString> label;
};
inline Json canvasBlock(const QString& id, const QList<Card>& cards, const QList<CanvasLink>& links = {}) {
    Json nodes = Json::array();
    for (const Card& c : cards) {
        Json n{{"id", c.nodeId.toStdString()},
               {"type", "note_ref"},
               {"x", 0},
               {"y", 0},
               {"width", 200},
               {"height", 120},
               {"target_note_id", c.noteId.toStdString()}};
        if (!c.title.isEmpty()) n["target_title"] = c.title.toStdString();
        nodes.push_back(n);
    }
    Json edges = Json::array();
    for (const CanvasLink& l : links) {
        Json e{{"id", l.edgeId.toStdString()}, {"from", l.from.toStdString()}, {"to", l.to.toStdString()}};
        if (l.label) e["label"] = l.label->toStdString();
        edges.push_back(e);
    }
    return Json{{"id", id.toStdString()},
                {"type", "canvas"},
                {"content", Json{{"canvas_data", Json{{"version", 2}, {"nodes", nodes}, {"edges", edges}}}}},
                {"attrs", Json::object()}};
}

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        processEventsOrSleep();
    }
    return true;
}

// Collects the service's events as they are delivered.
struct EventLog {
    QList<DerivedIndexEvent> events;
    QMetaObject::Connection connection;
    explicit EventLog(DerivedService& s) {
        // Events already sent are delivered before the log listens, so it
        // sees only what is sent from now on.
        QCoreApplication::processEvents();
        connection =
            QObject::connect(&s, &DerivedService::updates, [this](const DerivedIndexEvent& e) { events << e; });
    }
    ~EventLog() { QObject::disconnect(connection); }
    QList<DerivedIndexEventType> types() const {
        QList<DerivedIndexEventType> t;
        for (const auto& e : events) t << e.type;
        return t;
    }
    // Delivers what has been posted so far.
    void flush() { QCoreApplication::processEvents(); }
};
