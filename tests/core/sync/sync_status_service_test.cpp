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
    ASSERT_TRUE(seen[1].lastSyncTime.has_value());
    EXPECT_EQ(seen[2].conflictCount, 4);
    EXPECT_EQ(seen[3].errorMessage, QStringLiteral("401"));
    // The last sync time stays with the states after it.
    EXPECT_EQ(seen[4].lastSyncTime, seen[1].lastSyncTime);
    EXPECT_EQ(service.current().status, SyncStatus::notConfigured);
}

TEST(SyncStatusService, InstanceCanBeReplacedInTests) {
    SyncStatusService local;
    SyncStatusService::setInstanceForTesting(&local);
    EXPECT_EQ(&SyncStatusService::instance(), &local);
    SyncStatusService::setInstanceForTesting(nullptr);
    EXPECT_NE(&SyncStatusService::instance(), &local);
}
