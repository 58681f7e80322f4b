// The concerns of the home page, in the order they run at each step, and
// the few places where one hands over to another.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_launch.h"
#include "app/home_page/home_page_note_passwords.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/notes_app.h"
#include "core/library/new_note.h"
#include "core/library/note_titles.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"

#include <QtCore/QPointer>

namespace tessik::detail_home_page_parts {

// A new note from the search bar or the empty editor: made in the open
// vault, listed first and opened where the user types.
QCoro::Task<void> newNoteFlow(QPointer<HomePageState> page) {
    FileService& files = FileService::instance();
    std::shared_ptr<EncryptedRepo> repo = files.hasRepo() ? files.repo() : nullptr;
    if (!repo || !repo->isUnlocked()) {
        SignalService::instance().post(SignalType::error, bilingual(QStringLiteral("Vault not unlocked"), QStringLiteral("仓库未解锁")));
        co_return;
    }
    const QString title = library::defaultNewNoteTitle(QDateTime::currentDateTime(),
                                                       page->app().isChinese() ? QStringLiteral("zh") : QStringLiteral("en"));
    std::shared_ptr<NoteEntry> entry;
    try {
        auto making = library::createNote(repo, title);
        entry = co_await std::move(making);
    } catch (...) {
        co_return;  // the creation posted its failure on the status line
    }
    if (!page || !page->isMounted()) co_return;
    QList<std::shared_ptr<NoteEntry>> notes = page->listedNotes();
    notes.prepend(entry);
    page->setListedNotes(std::move(notes));
    if (HomePageTabs* tabs = page->part<HomePageTabs>()) {
        auto opening = tabs->openNoteInTab(entry);
        co_await std::move(opening);
    }
}

}  // namespace tessik::detail_home_page_parts

void HomePageState::createParts() {
    // Each part is added before the next is made: later parts find earlier ones.
    addPart(new HomePageLaunch(*this));
    addPart(new HomePageVault(*this));
    auto* explorer = new ExplorerState(*this);
    addPart(explorer);
    auto* layout = new HomeLayout(*this);
    addPart(layout);
    auto* tabs = new HomePageTabs(*this);
    addPart(tabs);
    addPart(new HomePageWindows(*this));
    addPart(new HomePageNotePasswords(*this));

    // The layout places the tabs' editor area; a narrow frame shows one pane.
    connect(layout, &HomeLayout::narrowLayoutChanged, tabs, [layout, tabs] { tabs->setNarrow(layout->narrowLayout()); });
    layout->setOpenNoteFlow([tabs = QPointer<HomePageTabs>(tabs)](std::shared_ptr<NoteEntry> entry) {
        if (tabs) tabs->openNoteInTab(std::move(entry));
    });
    explorer->setNewNoteFlow([this] { tessik::detail_home_page_parts::newNoteFlow(QPointer<HomePageState>(this)); });
}
