// The peers of the import: where its dialogs open, the library's scan, the
// tabs, and the vault part's folder of vaults and switch.
#include "app/home_page/home_page_parts_lookup.h"

#include "app/home_page/import/home_page_import.h"
#include "app/home_page/import/home_page_import_peers.h"

namespace tessik::detail_home_page_parts_import {

class ImportPeers final : public HomePageImportPeers, HomePagePartsLookup {
public:
    explicit ImportPeers(HomePageState& page) : HomePagePartsLookup(page) {}
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    QCoro::Task<void> scanLibrary() override {
        HomePageLibrary* l = library();
        if (!l) co_return;
        auto scanning = l->scan();
        co_await std::move(scanning);
    }
    QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> note) override {
        HomePageTabs* t = tabs();
        if (!t) co_return;
        auto opening = t->openNoteInTab(std::move(note));
        co_await std::move(opening);
    }
    QString vaultsRoot() const override {
        const HomePageVault* v = vault();
        return v ? v->vaultsRoot() : QString();
    }
    QCoro::Task<bool> openVaultAt(QString folder) override {
        HomePageVault* v = vault();
        if (!v) co_return false;
        auto opening = v->openVaultAt(std::move(folder));
        co_return co_await std::move(opening);
    }
};

}  // namespace tessik::detail_home_page_parts_import

std::unique_ptr<HomePageImportPeers> home_page_peers::makeImportPeers(HomePageState& page) {
    return std::make_unique<tessik::detail_home_page_parts_import::ImportPeers>(page);
}
