#include "widgets/editor_pane/editor_pane_templates.h"

#include "core/app_settings/app_settings.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include "core/blocks/header_style.h"
#include "core/templates/template_text.h"
#include "models/note_model.h"
#include "utils/color_utils.h"
#include "widgets/dialogs/template_insert_bridge.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/wys_controller.h"

EditorPaneTemplates::EditorPaneTemplates(EditorPaneContext& pane, std::function<void(NoteKind)> changeKind)
    : EditorPanePart(pane, QStringLiteral("templates")), changeKind_(std::move(changeKind)) {
    pane.registerOperation(PaneOperation::insertTemplate, [this] { openTemplatePicker(); });
}

TemplatesTabState* EditorPaneTemplates::templatesTab() {
    if (templatesTab_) return templatesTab_;
    TemplatesTabState::Inputs in;
    in.onInsertTemplate = [this](QString content, QStringList tags, TemplateType type) {
        return insertTemplateContent(std::move(content), std::move(tags), type);
    };
    templatesTab_ = new TemplatesTabState(std::move(in), this);
    templatesTab_->setPaper(pane().args().paperColorHex);
    connect(&pane(), &EditorPaneContext::paperChanged, templatesTab_, [this] { templatesTab_->setPaper(pane().args().paperColorHex); });
    return templatesTab_;
}

QCoro::Task<void> EditorPaneTemplates::insertTemplateContent(QString content, QStringList tags, TemplateType type) {
    if (!pane().args().note || pane().args().note->isMasked()) co_return;
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    const QHash<QString, QString> header = template_text::extractHeaderStyle(content);
    QString text = template_text::stripFrontMatter(content);
    RichDocEditor* item = pane().editorItem();
    const bool rich = pane().isWysiwyg() && pane().controller() && item && item->editorContext() && item->editorContext()->mounted();
    if (type == TemplateType::snippet) {
        if (rich) {
            pane().controller()->insertMarkdownAtCursor(text);
        } else {
            pane().insertTextAtCursor(text);
        }
    } else {
        // A pane no longer shown cannot tell what the body holds: replacing
        // it blindly could wipe the note.
        if (!pane().isMounted()) co_return;
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        const QString current = (rich ? pane().controller()->exportMarkdownNow(true) : pane().isWysiwyg() ? note->text() : pane().source()->text()).trimmed();
        const bool nearlyEmpty = current.size() <= 10 && !current.contains(QLatin1Char('\n'));
        if (nearlyEmpty) {
            pane().rewriteBody(text);
            if (rich) pane().controller()->replaceAllMarkdown(text);
        } else if (rich) {
            pane().controller()->insertMarkdownAtCursor(QStringLiteral("\n\n") + text);
        } else {
            pane().rewriteBody(pane().source()->text() + QStringLiteral("\n\n") + text);
        }
    }
    if (!tags.isEmpty() && pane().args().note == note) {
        note->setTags(template_text::mergeTags(note->tags(), tags));
        pane().rebuildHeader();
        if (pane().args().onTagsChanged) pane().args().onTagsChanged();
        else if (pane().args().onContentChanged) pane().args().onContentChanged();
    }
    if (pane().args().note == note) applyTemplateHeaderStyle(header);
    pane().afterFrame([this] { pane().focusEditor(); });
    co_return;
}

void EditorPaneTemplates::applyTemplateHeaderStyle(const QHash<QString, QString>& fields) {
    if (fields.isEmpty() || !pane().args().note) return;
    NoteMeta& meta = pane().args().note->meta();
    bool changed = false;
    const QString style = fields.value(QStringLiteral("header_style"));
    const QString preset = meta.headerPresetId.value_or(QString());
    if (!style.isEmpty() && (preset.isEmpty() || preset == QLatin1String("default"))) {
        // Any other text names the default style.
        const std::optional<HeaderStyle> chosen = HeaderStyleExtension::fromId(style);
        meta.headerPresetId = HeaderStyleExtension::id(chosen.value_or(HeaderStyle::defaultStyle));
        changed = true;
    }
    const auto fill = [&](const char* key, BoxedOptional<QString>& field) {
        const QString value = fields.value(QLatin1String(key));
        if (value.isEmpty() || (field && !field->isEmpty())) return;
        field = value;
        changed = true;
    };
    fill("subtitle", meta.subtitle);
    fill("author_line", meta.authorLine);
    fill("abstract_text", meta.abstractText);
    if (!changed) return;
    pane().args().note->markDirty();
    pane().rebuildHeader();
    if (pane().args().onContentChanged) pane().args().onContentChanged();
}

void EditorPaneTemplates::openTemplatePicker() {
    if (!pane().args().note || pane().args().note->isMasked()) return;
    QQuickItem* context = pane().isWysiwyg() ? static_cast<QQuickItem*>(pane().editorItem()) : pane().source()->field();
    if (!context) return;
    const QColor paper = QVcolorFromHex(pane().args().settings.editorPaperColorHex);
    const QColor ink = QVgetSubtleInkColor(paper);
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    // Every operation acts on the note the picker was opened for, or not at all.
    auto current = [this, alive, note] { return !alive.expired() && pane().args().note == note; };
    TemplateInsertOps ops;
    ops.isWysiwyg = pane().isWysiwyg();
    ops.getBody = [this, current, note] {
        if (!current()) return note->text();
        return pane().isWysiwyg() ? note->text() : pane().source()->text();
    };
    ops.replaceAll = [this, current](const QString& text) {
        if (!current()) return;
        pane().rewriteBody(text);
        if (pane().isWysiwyg() && pane().controller()) pane().controller()->replaceAllMarkdown(text);
    };
    ops.getTags = [note] { return note->tags(); };
    ops.applyTags = [this, current](QStringList tags) -> QCoro::Task<void> {
        if (current()) pane().setNoteTags(tags);
        co_return;
    };
    ops.setKind = [this, current](NoteKind kind) {
        if (current()) changeKind_(kind);
    };
    ops.insertSource = [this, current](const QString& text) {
        if (current()) pane().insertTextAtCursor(text);
    };
    ops.insertRich = [this, current](const QString& text) {
        if (current() && pane().controller()) pane().controller()->insertCharacter(text);
    };
    ops.afterInsert = [this, current] {
        pane().afterFrame([this, current] {
            if (current() && pane().isMounted()) pane().focusEditor();
        });
    };
    TemplateInsertBridge::openPicker(context, ink, paper, std::move(ops));
}
