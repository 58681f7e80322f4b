#include "app/home_page/home_page_state.h"

#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_tab_pane_reports.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/page_snack.h"
#include "app/home_page/library/home_page_library.h"
#include "core/knowledge/knowledge_applicator.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/knowledge_organizer/knowledge_organizer_dialog.h"

#include <QtCore/QPointer>

namespace tessik::detail_home_page_snacks {

// The open note's title and tags fields from the listed entry a batch wrote.
void refillOpenNoteFields(HomePageState& page) {
    HomePageTabs* tabs = page.part<HomePageTabs>();
    const std::shared_ptr<NoteEntry> current = page.currentNote();
    if (!tabs || !current) return;
    for (const auto& n : page.listedNotes()) {
        if (n->id() == current->id()) return tabs->fields().refillFieldsFrom(n);
    }
}

// Free, not a member: the page may go while the undo is still writing.
QCoro::Task<void> undoBatch(QPointer<HomePageState> page, std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    if (!page) co_return;
    // Whether the window is still open is decided now, not when the bar appeared.
    if (!transaction->canUndo()) {
        page->showSnack(bilingual(QStringLiteral("Undo window expired"), QStringLiteral("撤销窗口已过期")));
        co_return;
    }
    KnowledgeApplicator applicator(
        [page](const QString& id) -> std::shared_ptr<NoteEntry> {
            if (!page) return nullptr;
            for (const auto& n : page->listedNotes()) {
                if (n->id() == id) return n;
            }
            return nullptr;
        },
        [] {
            FileService& files = FileService::instance();
            return files.hasRepo() ? files.repo() : nullptr;
        },
        TagServiceV2::instance());
    applicator.noteRewritten = [page](const QString& id, const Json& document) {
        if (HomePageTabs* tabs = page ? page->part<HomePageTabs>() : nullptr) tabs->paneReports().takeStoredTags(id, document);
    };
    auto undoing = applicator.undoTransaction(transaction);
    const KnowledgeApplicator::UndoOutcome outcome = co_await std::move(undoing);
    if (!page) co_return;
    if (HomePageLibrary* library = page->part<HomePageLibrary>()) {
        auto scanning = library->scan();
        co_await std::move(scanning);
        if (!page) co_return;
    }
    refillOpenNoteFields(*page);
    if (outcome.failed > 0) {
        const QString n = QString::number(outcome.failed);
        page->showSnack(bilingual(n + QStringLiteral(" changes could not be reverted"), n + QStringLiteral(" 项变更未能撤销")));
    } else {
        page->showSnack(bilingual(QStringLiteral("Changes reverted"), QStringLiteral("已撤销本次整理")));
    }
}

QCoro::Task<void> runOrganizer(QPointer<HomePageState> page, QQuickItem* host) {
    if (!page || !host) co_return;
    auto findNote = [page](const QString& id) -> std::shared_ptr<NoteEntry> {
        if (!page) return nullptr;
        for (const auto& n : page->listedNotes()) {
            if (n->id() == id) return n;
        }
        return nullptr;
    };
    // The open note's editor reloads what the apply wrote through its own
    // path; the page's fields and list are the page's to read again.
    auto onApplied = [page] {
        if (page) page->knowledgeApplied();
    };
    // An earlier undo would lie over the dialog's buttons: it waits.
    PageSnack::Withdrawn waiting = page->snack()->withdraw();
    auto showing = showKnowledgeOrganizerDialog(host, page->listedNotes(), findNote, onApplied);
    std::shared_ptr<KnowledgeApplyTransaction> transaction = co_await std::move(showing);
    if (!page) co_return;
    if (transaction && !transaction->changes().isEmpty()) {
        page->showUndoSnack(transaction);
    } else {
        page->snack()->restore(std::move(waiting));
    }
}

}  // namespace tessik::detail_home_page_snacks

void HomePageState::showKnowledgeOrganizer() {
    HomePageVault* vault = part<HomePageVault>();
    QQuickItem* host = vault ? vault->dialogContext() : nullptr;
    tessik::detail_home_page_snacks::runOrganizer(this, host);
}

void HomePageState::knowledgeApplied() {
    tessik::detail_home_page_snacks::refillOpenNoteFields(*this);
    if (HomePageLibrary* library = part<HomePageLibrary>()) library->scan();
}

void HomePageState::showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    if (!transaction) return;
    const QString n = QString::number(transaction->changes().size());
    SnackMessage message;
    message.text = bilingual(n + QStringLiteral(" changes applied"), QStringLiteral("已应用 ") + n + QStringLiteral(" 项变更"));
    message.actionLabel = bilingual(QStringLiteral("Undo"), QStringLiteral("撤销"));
    QPointer<HomePageState> self = this;
    message.onAction = [self, transaction] { tessik::detail_home_page_snacks::undoBatch(self, transaction); };
    showSnack(std::move(message));
}
