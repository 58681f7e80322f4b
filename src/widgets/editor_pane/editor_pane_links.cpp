#include "widgets/editor_pane/editor_pane_links.h"

#include "core/app_settings/app_settings.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/editor_context.h"

#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "core/links/note_links.h"
#include "core/links/unlinked_mentions.h"
#include "core/links/link_insert.h"
#include "core/links/wiki_completion.h"
#include "services/note_resolver/note_resolver.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/editor_pane/source_link_dialog.h"
#include "widgets/rich_doc_editor/wys_controller.h"

EditorPaneLinks::EditorPaneLinks(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("links")) {}

void EditorPaneLinks::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    p.existingNoteTitles = pane().args().linkTargets;
    // Read when asked: the vault's titles change while the note is open.
    p.queryWikiLinks = [this, alive](const QString& query) {
        return alive.expired() ? QStringList() : queryWikiLinks(query);
    };
    p.resolveNoteIdByTitle = [](QString title) -> QCoro::Task<std::optional<QString>> {
        co_return NoteResolver::instance().resolveToId(title);
    };
}

void EditorPaneLinks::setLinkTargets(links::NoteTitleSet targets) {
    if (targets == pane().args().linkTargets) return;
    pane().mutableArgs().linkTargets = std::move(targets);
    RichDocEditor* item = pane().editorItem();
    if (!item || !item->editorContext()) return;
    RichDocEditorParams p = item->editorContext()->params();
    p.existingNoteTitles = pane().args().linkTargets;
    item->setParams(std::move(p));
}

void EditorPaneLinks::updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle) {
    if (pane().isWysiwyg() && pane().controller()) pane().controller()->updateWikiLinkTargets(oldTitle, newTitle);
}

void EditorPaneLinks::insertLinkUniversal() {
    std::weak_ptr<bool> alive = pane().aliveToken();
    if (pane().isWysiwyg()) {
        pane().afterFrame([this, alive] {
            if (!alive.expired()) pane().focusEditor();
        });
        if (pane().controller()) pane().controller()->universalLink();
        return;
    }
    QCoro::connect(handleLink(), this, [] {});
}

QCoro::Task<void> EditorPaneLinks::handleLink() {
    if (pane().isWysiwyg() || !pane().args().note || pane().args().note->isMasked()) co_return;
    QQuickItem* context = pane().source()->field();
    if (!context) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    const mdsource::MdTextValue v = pane().source()->value();
    const int start = v.isValid() ? std::min(v.start(), int(v.text.size())) : 0;
    const int end = v.isValid() ? std::min(v.end(), int(v.text.size())) : 0;
    const links::LinkDraft draft = links::parseLinkSelection(v.text.mid(start, end - start));
    const QString paperHex = pane().args().paperColorHex.isEmpty() ? pane().args().settings.editorPaperColorHex : pane().args().paperColorHex;
    QColor paper = QVcolorFromHex(paperHex);
    if (!paper.isValid() || paperHex.isEmpty()) paper = Qt::white;
    auto asking = SourceLinkDialog::show(context, draft, pane().args().linkTargets.titles(), paper);
    const std::optional<links::LinkChoice> choice = co_await std::move(asking);
    // A link asked for one note never lands in another.
    if (!choice || alive.expired() || pane().args().note != note || pane().isWysiwyg()) co_return;
    const QString link = links::linkMarkup(*choice);
    pane().source()->apply([start, end, link](const mdsource::MdTextValue& now) {
        mdsource::MdTextValue next = now;
        const int size = int(now.text.size());
        const int s = std::min(start, size);
        const int e = std::clamp(end, s, size);
        next.text = now.text.left(s) + link + now.text.mid(e);
        next.base = next.extent = s + int(link.size());
        next.composeStart = next.composeEnd = -1;
        return next;
    });
    pane().source()->focusField();
}

QStringList EditorPaneLinks::queryWikiLinks(const QString& query) const {
    return links::queryWikiLinkTargets(pane().args().linkTargets.titles(), query, [](const QString& title) {
        const DerivedService& derived = DerivedService::instance();
        if (!derived.isInitialized()) return QStringList();
        // The note of that title as the search index has it.
        const std::optional<QString> id = NoteResolver::instance().resolveToId(title);
        const std::optional<SearchIndexEntry> entry = id ? derived.getSearchEntry(*id) : std::nullopt;
        return entry ? entry->headingList().value_or(QStringList()) : QStringList();
    });
}
