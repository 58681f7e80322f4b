// What the editor installs to hear each change of its document and each move
// of the caret (the Markdown reactions and typing are parts of their own).
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"

namespace detail_rich_doc_editor_reactions {

using namespace docedit;

// Text typed into a block that holds only the empty stand-in replaces it,
// keeping the stand-in's marks (heading body, code block).
class FillEmptyStandInCommand : public EditCommand {
public:
    FillEmptyStandInCommand(QString id, QString text, AttributionList attributions)
        : id_(std::move(id)), text_(std::move(text)), attributions_(std::move(attributions)) {}
    QString name() const override { return QStringLiteral("FillEmptyStandInCommand"); }
    void execute(CommandContext& ctx) override {
        const auto* t = asText(ctx.document.nodeById(id_));
        if (!t) return;
        AttributedText text(text_);
        AttributionList marks = attributions_;
        for (const auto& a : t->text().attributionsAt(0)) {
            if (!containsAttribution(marks, a)) marks.append(a);
        }
        for (const auto& a : marks) {
            if (!text.isEmpty()) text.tryAddAttribution(a, 0, text.length() - 1);
        }
        ctx.document.replaceNode(id_, t->withText(text));
        ctx.composer.setSelection(DocumentSelection::collapsed(DocumentPosition::text(id_, text.length())),
                                  reason::kContentChange);
    }

private:
    QString id_;
    QString text_;
    AttributionList attributions_;
};

RequestHandler fillEmptyStandInHandler(Document* doc) {
    return [doc](const EditRequest& r) -> CommandPtr {
        const auto* insert = dynamic_cast<const InsertTextRequest*>(&r);
        if (!insert || insert->text.isEmpty() || !insert->at.position.isText()) return nullptr;
        const auto* t = asText(doc->nodeById(insert->at.nodeId));
        if (!t || t->text().text() != doc_codec::kZwsp) return nullptr;
        return std::make_unique<FillEmptyStandInCommand>(insert->at.nodeId, insert->text, insert->attributions);
    };
}

}  // namespace detail_rich_doc_editor_reactions

void RichDocEditorState::installTypingListeners() {
    documentConnections_ << connect(document_.get(), &docedit::Document::changed, this,
                                    [this] { parts_->markdownReactions_->onDocumentChange(); });
    if (editor_) editor_->prependHandler(detail_rich_doc_editor_reactions::fillEmptyStandInHandler(document_.get()));
}

void RichDocEditorState::installSelectionListeners() {
    if (!composer_) return;
    documentConnections_ << connect(composer_.get(), &docedit::DocumentComposer::selectionChanged, this, [this] {
        parts_->caret_->guardCursorAgainstHiddenZones();
        parts_->typing_->syncComposerStylesAtCaret();
        parts_->slashMenu_->checkForSlashCommandTrigger();
        parts_->links_->checkForWikiLinkTrigger();
    });
}

