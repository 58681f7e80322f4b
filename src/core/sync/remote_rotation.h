#pragma once
// The least the password change needs of the sync engine (which is built
// later): the engine brings the remote mk.json and sealed index when another
// device changed the password, and publishes ours after a change here.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class EncryptedRepo;

struct RemoteKeyMaterial {
    QByteArray mkJson;
    std::optional<QByteArray> index;  // sealed remote index; absent when the remote has none
};

// Implemented by the sync engine.
class RemoteKeySource {
public:
    virtual ~RemoteKeySource() = default;
    // The remote mk.json and index as last downloaded; nullopt when the remote holds no vault yet.
    virtual QCoro::Task<std::optional<RemoteKeyMaterial>> fetchKeyMaterial() = 0;
    // Publishes this device's mk.json after a password change here.
    virtual QCoro::Task<void> uploadMkJson(QByteArray mkJson) = 0;
};

namespace remote_rotation {

// Whether the remote mk.json names other key parameters than ours: the
// password was changed on another device. False when either does not parse.
bool isRemoteRotation(const QByteArray& localMkJson, const QByteArray& remoteMkJson);
// Derives the key from the remote parameters and `password` (on a worker)
// and lets the repository adopt it. False when the password does not fit.
QCoro::Task<bool> adoptRemotePassword(EncryptedRepo& repo, RemoteKeyMaterial material, QString password);
// After a change here: the new mk.json goes to the remote.
QCoro::Task<void> publishLocalChange(EncryptedRepo& repo, RemoteKeySource& remote);

}  // namespace remote_rotation
