#include "widgets/editor_pane/editor_pane_links_tab.h"

#include "core/ai/embedding/embedding_service.h"
#include "core/links/note_links.h"
#include "core/links/unlinked_mentions.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/toolbox/toolbox_controller.h"

EditorPaneLinksTab::EditorPaneLinksTab(EditorPaneContext& pane, ToolboxController& toolbox)
    : EditorPanePart(pane, QStringLiteral("linksTab")), toolbox_(toolbox) {}

LinksTabState* EditorPaneLinksTab::linksTab() {
    if (linksTab_) return linksTab_;
    linksTab_ = new LinksTabState(linksTabInputs(), &pane());
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::titleChanged, &EditorPaneContext::paperChanged}) {
        connect(&pane(), signal, linksTab_, [this] {
            if (linksTab_) linksTab_->setInputs(linksTabInputs());
        });
    }
    // Opening on Links shows the segment the toolbox asks for; any other
    // change of the drawer (its introduction ending) keeps the user's choice.
    connect(&toolbox_, &ToolboxController::changed, linksTab_, [this, asked = toolbox_.linksRequests()]() mutable {
        if (!linksTab_ || asked == toolbox_.linksRequests()) return;
        asked = toolbox_.linksRequests();
        if (toolbox_.isOpen() && toolbox_.tab() == ToolboxController::linksTab) linksTab_->selectSegment(toolbox_.linksSegment());
    });
    return linksTab_;
}

LinksTabInputs EditorPaneLinksTab::linksTabInputs() {
    LinksTabInputs in;
    in.noteTitle = pane().title();
    in.paperColorHex = pane().args().paperColorHex.isEmpty() ? pane().args().settings.editorPaperColorHex : pane().args().paperColorHex;
    in.allNotes = pane().args().allNotes;
    in.noteId = pane().note() ? pane().noteId() : QString();
    in.initialSegment = toolbox_.linksSegment();
    std::weak_ptr<bool> alive = pane().aliveToken();
    in.onOpenNote = [this, alive](std::shared_ptr<NoteEntry> note) {
        if (!alive.expired() && pane().args().onOpenNote) pane().args().onOpenNote(std::move(note));
    };
    in.onOpenNoteById = [this, alive](const QString& id) {
        if (!alive.expired()) openNoteById(id);
    };
    in.onApplySuggestion = [this, alive](const QString& text, int occurrence, const QString& target) {
        if (!alive.expired()) applySuggestedLink(text, occurrence, target);
    };
    in.findRelated = [](QString id) -> QCoro::Task<QList<std::pair<QString, double>>> {
        QList<std::pair<QString, double>> out;
        auto finding = EmbeddingService::instance().findRelated(std::move(id));
        for (const EmbeddingHit& hit : co_await std::move(finding)) out.push_back({hit.noteId, hit.similarity});
        co_return out;
    };
    return in;
}

void EditorPaneLinksTab::openNoteById(const QString& id) {
    const std::shared_ptr<NoteEntry> note =
        links::findInList(pane().args().allNotes ? pane().args().allNotes() : QList<std::shared_ptr<NoteEntry>>())(id);
    if (note && pane().args().onOpenNote) pane().args().onOpenNote(note);
}

void EditorPaneLinksTab::applySuggestedLink(const QString& text, int occurrence, const QString& targetTitle) {
    if (!pane().args().note || pane().args().note->isMasked() || text.isEmpty()) return;
    if (pane().isWysiwyg()) {
        if (!pane().controller() || !pane().controller()->addWikiLinkToText(text, occurrence, targetTitle)) return;
    } else {
        const QString source = pane().source()->text();
        const qsizetype at = links::nthWholeWordOccurrence(source, text, occurrence);
        if (at < 0) return;
        const QString link = QStringLiteral("[[") + targetTitle + QStringLiteral("]]");
        pane().source()->apply([at, length = text.size(), link](const mdsource::MdTextValue& v) {
            mdsource::MdTextValue next = v;
            next.text = v.text.left(at) + link + v.text.mid(at + length);
            next.base = next.extent = int(at + link.size());
            next.composeStart = next.composeEnd = -1;
            return next;
        });
    }
    if (pane().args().onContentChanged) pane().args().onContentChanged();
    if (pane().args().showSnack) {
        pane().args().showSnack(bilingual(QStringLiteral("Converted to link: [["), QStringLiteral("已转换为链接：[[")) + targetTitle +
                        QStringLiteral("]]"));
    }
}
