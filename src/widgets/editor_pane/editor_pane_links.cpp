// The pane's link command in both modes and the wiki-link candidates it
// gives the rich editor.
#include "widgets/editor_pane/editor_pane_state.h"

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

void EditorPaneState::insertLinkUniversal() {
    std::weak_ptr<bool> alive = alive_;
    if (isWysiwyg()) {
        afterFrame([this, alive] {
            if (!alive.expired()) focusEditor();
        });
        inRichMode([](WysController& c) { c.universalLink(); });
        return;
    }
    QCoro::connect(handleLink(), this, [] {});
}

QCoro::Task<void> EditorPaneState::handleLink() {
    if (isWysiwyg() || !args_.note || args_.note->isMasked()) co_return;
    QQuickItem* context = source_->field();
    if (!context) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const mdsource::MdTextValue v = source_->value();
    const int start = v.isValid() ? std::min(v.start(), int(v.text.size())) : 0;
    const int end = v.isValid() ? std::min(v.end(), int(v.text.size())) : 0;
    const links::LinkDraft draft = links::parseLinkSelection(v.text.mid(start, end - start));
    const QString paperHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    QColor paper = QVcolorFromHex(paperHex);
    if (!paper.isValid() || paperHex.isEmpty()) paper = Qt::white;
    auto asking = SourceLinkDialog::show(context, draft, args_.linkTargets, paper);
    const std::optional<links::LinkChoice> choice = co_await std::move(asking);
    // A link asked for one note never lands in another.
    if (!choice || alive.expired() || args_.note != note || isWysiwyg()) co_return;
    const QString link = links::linkMarkup(*choice);
    source_->apply([start, end, link](const mdsource::MdTextValue& now) {
        mdsource::MdTextValue next = now;
        const int size = int(now.text.size());
        const int s = std::min(start, size);
        const int e = std::clamp(end, s, size);
        next.text = now.text.left(s) + link + now.text.mid(e);
        next.base = next.extent = s + int(link.size());
        next.composeStart = next.composeEnd = -1;
        return next;
    });
    source_->focusField();
}

QStringList EditorPaneState::queryWikiLinks(const QString& query) const {
    return links::queryWikiLinkTargets(args_.linkTargets, query, [](const QString& title) {
        const DerivedService& derived = DerivedService::instance();
        if (!derived.isInitialized()) return QStringList();
        // The note of that title as the search index has it.
        const std::optional<QString> id = NoteResolver::instance().resolveToId(title);
        const std::optional<SearchIndexEntry> entry = id ? derived.getSearchEntry(*id) : std::nullopt;
        return entry && entry->headings ? *entry->headings : QStringList();
    });
}
