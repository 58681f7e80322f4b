#pragma once
// What every peers class of the home page's parts looks up: the parts the
// page has at the time of the call, so a part missing in a test is a no-op.
// Only the files that make the parts' peers include it.
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "app/home_page/sync/home_page_sync.h"
#include "core/library/library_tag_hooks.h"

#include <memory>

class HomeLayoutPeers;
class HomePageImportPeers;
class HomePageLibraryPeers;
class HomePageMaintenancePeers;
class HomePageSettingsPeers;
class HomePageSyncPeers;
class HomePageTabsPeers;
class HomePageTagTreePeers;
class HomePageVaultPeers;
class HomePageVaultTransferPeers;
class HomePageWindowsPeers;
class QQuickItem;

// What every peers class looks up: the parts the page has at the time of
// the call, so a part missing in a test is a no-op.
class HomePagePartsLookup {
protected:
    explicit HomePagePartsLookup(HomePageState& page) : page_(page) {}
    HomePageTabs* tabs() const { return page_.part<HomePageTabs>(); }
    HomePageVault* vault() const { return page_.part<HomePageVault>(); }
    HomePageLibrary* library() const { return page_.part<HomePageLibrary>(); }
    HomeLayout* layout() const { return page_.part<HomeLayout>(); }
    HomePageWindows* windows() const { return page_.part<HomePageWindows>(); }
    HomePageSync* sync() const { return page_.part<HomePageSync>(); }
    HomePageReminders* reminders() const { return page_.part<HomePageReminders>(); }
    QQuickItem* vaultDialogHost() const {
        const HomePageVault* vault = page_.part<HomePageVault>();
        return vault ? vault->dialogContext() : nullptr;
    }
    library::LibraryTagHooks* libraryTagHooks() const {
        HomePageLibrary* library = page_.part<HomePageLibrary>();
        return library ? &library->tagHooks() : nullptr;
    }
    HomePageState& page_;
};

// The peers of the parts, made in home_page_parts_<concern>.cpp.
namespace home_page_peers {
std::unique_ptr<HomePageWindowsPeers> makeWindowsPeers(HomePageState& page);
std::unique_ptr<HomePageImportPeers> makeImportPeers(HomePageState& page);
std::unique_ptr<HomePageTabsPeers> makeTabsPeers(HomePageState& page);
std::unique_ptr<HomePageLibraryPeers> makeLibraryPeers(HomePageState& page);
std::unique_ptr<HomeLayoutPeers> makeLayoutPeers(HomePageState& page);
std::unique_ptr<HomePageTagTreePeers> makeTagTreePeers(HomePageState& page);
std::unique_ptr<HomePageVaultPeers> makeVaultPeers(HomePageState& page);
std::unique_ptr<HomePageSettingsPeers> makeSettingsPeers(HomePageState& page);
std::unique_ptr<HomePageMaintenancePeers> makeMaintenancePeers(HomePageState& page);
std::unique_ptr<HomePageSyncPeers> makeSyncPeers(HomePageState& page);
std::unique_ptr<HomePageVaultTransferPeers> makeVaultTransferPeers(HomePageState& page);
}  // namespace home_page_peers
