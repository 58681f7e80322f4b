// The concerns of the home page, in the order they run at each step, and
// the few places where one hands over to another.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_agent_api.h"
#include "app/home_page/home_page_decks.h"
#include "app/home_page/home_page_help.h"
#include "app/home_page/home_page_keys.h"
#include "app/home_page/home_page_kinds.h"
#include "app/home_page/home_page_links.h"
#include "app/home_page/home_page_launch.h"
#include "app/home_page/home_page_note_passwords.h"
#include "app/home_page/home_page_settings.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_transfer.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/sync/home_page_sync.h"
#include "app/notes_app.h"

#include <QtCore/QPointer>

void HomePageState::createParts() {
    // Each part is added before the next is made: later parts find earlier ones.
    addPart(new HomePageLaunch(*this));
    addPart(new HomePageVault(*this));
    auto* explorer = new ExplorerState(*this);
    addPart(explorer);
    auto* library = new HomePageLibrary(*this);
    addPart(library);
    auto* layout = new HomeLayout(*this);
    addPart(layout);
    addPart(new HomePageTagTree(*this));
    addPart(new HomePageKinds(*this));
    auto* tabs = new HomePageTabs(*this);
    addPart(tabs);
    addPart(new HomePageWindows(*this));
    addPart(new HomePageDecks(*this));
    addPart(new HomePageLinks(*this));
    addPart(new HomePageNotePasswords(*this));
    addPart(new HomePageSettings(*this));
    addPart(new HomePageHelp(*this));
    addPart(new HomePageAgentApi(*this));
    addPart(new HomePageMaintenance(*this));
    addPart(new HomePageSync(*this));
    addPart(new HomePageVaultTransfer(*this));
    addPart(new HomePageKeys(*this));

    // The layout places the tabs' editor area; a narrow frame shows one pane.
    connect(layout, &HomeLayout::narrowLayoutChanged, tabs, [layout, tabs] { tabs->setNarrow(layout->narrowLayout()); });
    connect(tabs, &HomePageTabs::rebuilt, layout, &HomeLayout::followCurrentNote);
    layout->setOpenNoteFlow([tabs = QPointer<HomePageTabs>(tabs)](std::shared_ptr<NoteEntry> entry) {
        if (tabs) tabs->openNoteInTab(std::move(entry));
    });
    layout->setToggleToolbox([tabs = QPointer<HomePageTabs>(tabs)] {
        if (tabs) tabs->toggleToolboxFromNav();
    });
    explorer->setNewNoteFlow([library = QPointer<HomePageLibrary>(library)] {
        if (library) library->newNoteFlow();
    });
}
