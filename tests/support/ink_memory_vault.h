#pragma once
// Attachments in memory behind an ink store whose debounce moves only when
// told: for tests of the drawing surfaces and their builders.
#include "models/ink/ink_entity_codec.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "utils/errors.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QSet>

#include <memory>

namespace ink_memory_vault {

struct Vault {
    QHash<QString, QByteArray> files;  // "note/name"
    QSet<QString> lockedNotes;
    QSet<QString> brokenNotes;
    int nextBlob = 0;
    // When set, reads wait for it.
    std::shared_ptr<QPromise<void>> readGate;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    InkStrokeStore::Vault vault() {
        InkStrokeStore::Vault v;
        v.read = [this](QString noteId, QString name, std::optional<QString>) -> QCoro::Task<QByteArray> {
            if (auto gate = readGate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            if (brokenNotes.contains(noteId)) throw StateError(QStringLiteral("disk gone"));
            co_return files.value(noteId + u'/' + name);
        };
        v.write = [this](QString noteId, QString name, QByteArray bytes) -> QCoro::Task<void> {
            files.insert(noteId + u'/' + name, bytes);
            co_return;
        };
        v.hasNotePassword = [this](QString noteId) -> QCoro::Task<bool> { co_return lockedNotes.contains(noteId); };
        v.cachedNpPassword = [](QString) -> std::optional<QString> { return std::nullopt; };
        v.newBlobId = [this] { return QStringLiteral("res_ink_%1").arg(++nextBlob); };
        return v;
    }

    QList<InkStroke> strokesOf(const QString& noteId, const QString& blobId) const {
        return decodeStrokeBlob(files.value(noteId + u'/' + blobId));
    }
};

}  // namespace ink_memory_vault
