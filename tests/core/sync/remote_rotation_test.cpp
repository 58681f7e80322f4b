#include "core/sync/remote_rotation.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/rotation_fixture.h"

using namespace vault_test;

namespace {

// The remote side of a sync backend, in memory.
class MemoryRemote : public RemoteKeySource {
public:
    std::optional<RemoteKeyMaterial> material;

    QCoro::Task<std::optional<RemoteKeyMaterial>> fetchKeyMaterial() override {
        std::optional<RemoteKeyMaterial> copy = material;
        co_return copy;
    }
    QCoro::Task<void> uploadMkJson(QByteArray mkJson) override {
        if (!material) material = RemoteKeyMaterial{};
        material->mkJson = mkJson;
        co_return;
    }
};

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        writeBytes(QDir(to).filePath(QDir(from).relativeFilePath(p)), readBytes(p));
    }
}

}  // namespace

TEST_F(VaultTest, APasswordChangedOnAnotherDeviceIsAdoptedWithTheNewPasswordOnly) {
    ScopedMkSealedLocation reminders(kReminderLocation);
    VaultContent content;
    {
        auto repo = open(kOldPassword);
        content = populate(*repo, root, false);
    }
    // Device B: the same vault, synced before the change.
    const QString deviceA = root;
    const QString deviceB = QDir(tmp.path()).filePath(QStringLiteral("device_b"));
    copyTree(deviceA, deviceB);

    MemoryRemote remote;
    {
        auto a = open(kOldPassword);
        runSync(a->rotation().changeMasterPassword(kOldPassword, kNewPassword));
        runSync(remote_rotation::publishLocalChange(*a, remote));
        remote.material->index = readBytes(QDir(deviceA).filePath(QStringLiteral("index.json.enc")));
    }

    root = deviceB;
    auto b = open(kOldPassword);
    const RemoteKeyMaterial material = *runSync(remote.fetchKeyMaterial());
    EXPECT_TRUE(remote_rotation::isRemoteRotation(read(QStringLiteral("mk.json")), material.mkJson));
    EXPECT_FALSE(remote_rotation::isRemoteRotation(material.mkJson, material.mkJson));

    const auto before = folderState();
    EXPECT_FALSE(runSync(remote_rotation::adoptRemotePassword(*b, material, kOldPassword)));
    EXPECT_FALSE(runSync(remote_rotation::adoptRemotePassword(*b, material, QStringLiteral("guess"))));
    EXPECT_EQ(folderState(), before);

    EXPECT_TRUE(runSync(remote_rotation::adoptRemotePassword(*b, material, kNewPassword)));
    EXPECT_EQ(read(QStringLiteral("mk.json")), material.mkJson);
    expectContent(*b, content, root);
    auto reopened = open(kNewPassword);
    expectContent(*reopened, content, root);
    EXPECT_FALSE(runSync(reopened->verifyVaultPassword(kOldPassword)));
}
