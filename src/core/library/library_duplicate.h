#pragma once
// Writes the duplicate of a note into the same vault: a new index record
// (kind, tags, new title), the re-keyed copy of the source's document, and a
// copy of every attachment under the new note's own key.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class EncryptedRepo;

namespace library {

struct DuplicateRequest {
    QString sourceId;
    QString kindName;
    QStringList tags;
    QString newTitle;
    std::optional<QString> notePassword;  // the source's, when it has one
    qint64 nowMs = 0;
};

// The new note's id; nullopt when the source has no document (nothing is
// created then). Other failures are raised; a record created before one stays.
QCoro::Task<std::optional<QString>> writeDuplicate(std::shared_ptr<EncryptedRepo> repo, DuplicateRequest request);

}  // namespace library
