#include "core/sync/sync_status_service.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SyncStatusService, StartsNotConfiguredAndPublishesEveryState) {
    SyncStatusService service;
    EXPECT_EQ(service.current().status, SyncStatus::notConfigured);
    EXPECT_EQ(service.current().pendingUploads, 0);
    EXPECT_EQ(service.current().conflictCount, 0);

    service.setConnecting();  // before anyone listens: not seen below
    std::vector<SyncStatusState> seen;
    QObject::connect(&service, &SyncStatusService::stateChanged, [&](const SyncStatusState& s) { seen.push_back(s); });
    service.setSyncing(3, 2);
    service.setSynced();
    service.setConflict(4);
    service.setError(QStringLiteral("401"));
    service.setDisconnected();
    service.setNotConfigured();

    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].status, SyncStatus::syncing);
    EXPECT_EQ(seen[0].pendingUploads, 3);
    EXPECT_EQ(seen[0].pendingDownloads, 2);
    EXPECT_EQ(seen[1].status, SyncStatus::synced);
    EXPECT_EQ(seen[1].pendingUploads, 0);
    ASSERT_TRUE(seen[1].lastSyncAt.has_value());
    EXPECT_EQ(seen[2].conflictCount, 4);
    EXPECT_EQ(seen[3].errorMessage, QStringLiteral("401"));
    // Each state is a whole snapshot: nothing of the one before survives.
    for (size_t i = 2; i < seen.size(); ++i) EXPECT_FALSE(seen[i].lastSyncAt.has_value()) << i;
    EXPECT_EQ(seen[2].pendingUploads, 0);
    EXPECT_FALSE(seen[4].errorMessage.has_value());
    EXPECT_EQ(seen[4].conflictCount, 0);
    EXPECT_EQ(service.current().status, SyncStatus::notConfigured);
    service.setSynced();
    service.setSyncing();
    EXPECT_FALSE(service.current().lastSyncAt.has_value());
    EXPECT_EQ(service.current().pendingDownloads, 0);
}

TEST(SyncStatusService, InstanceCanBeReplacedInTests) {
    SyncStatusService local;
    SyncStatusService::setInstanceForTesting(&local);
    EXPECT_EQ(&SyncStatusService::instance(), &local);
    SyncStatusService::setInstanceForTesting(nullptr);
    EXPECT_NE(&SyncStatusService::instance(), &local);
}
