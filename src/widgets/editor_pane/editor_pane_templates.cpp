// Templates of the toolbox applied to the open note: a snippet goes in at the
// caret, a full template replaces a nearly empty note or joins the note's
// text, and its tags and header fields are added to what the note has.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/blocks/header_style.h"
#include "core/templates/template_text.h"
#include "models/note_model.h"
#include "utils/color_utils.h"
#include "widgets/dialogs/template_insert_bridge.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

TemplatesTabState* EditorPaneState::templatesTab() {
    if (templatesTab_) return templatesTab_;
    TemplatesTabState::Inputs in;
    in.onInsertTemplate = [this](QString content, QStringList tags, TemplateType type) {
        return insertTemplateContent(std::move(content), std::move(tags), type);
    };
    templatesTab_ = new TemplatesTabState(std::move(in), this);
    templatesTab_->setPaper(paperColor());
    connect(this, &EditorPaneState::paperChanged, templatesTab_, [this] { templatesTab_->setPaper(paperColor()); });
    return templatesTab_;
}

QCoro::Task<void> EditorPaneState::insertTemplateContent(QString content, QStringList tags, TemplateType type) {
    if (!args_.note || args_.note->isMasked()) co_return;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const QHash<QString, QString> header = template_text::extractHeaderStyle(content);
    QString text = template_text::stripFrontMatter(content);
    const bool rich = isWysiwyg() && controller_ && item_ && item_->state() && item_->state()->mounted();
    if (type == TemplateType::snippet) {
        if (rich) {
            controller_->insertMarkdownAtCursor(text);
        } else {
            insertTextAtCursor(text);
        }
    } else {
        // A pane no longer shown cannot tell what the body holds: replacing
        // it blindly could wipe the note.
        if (!mounted_) co_return;
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        const QString current = (rich ? controller_->exportMarkdownNow(true) : isWysiwyg() ? note->text() : source_->text()).trimmed();
        const bool nearlyEmpty = current.size() <= 10 && !current.contains(QLatin1Char('\n'));
        if (nearlyEmpty) {
            rewriteBody(text);
            if (rich) controller_->replaceAllMarkdown(text);
        } else if (rich) {
            controller_->insertMarkdownAtCursor(QStringLiteral("\n\n") + text);
        } else {
            rewriteBody(source_->text() + QStringLiteral("\n\n") + text);
        }
    }
    if (!tags.isEmpty() && args_.note == note) {
        note->setTags(template_text::mergeTags(note->tags(), tags));
        rebuildHeader();
        if (args_.onTagsChanged) args_.onTagsChanged();
        else if (args_.onContentChanged) args_.onContentChanged();
    }
    if (args_.note == note) applyTemplateHeaderStyle(header);
    afterFrame([this] { focusEditor(); });
    co_return;
}

void EditorPaneState::applyTemplateHeaderStyle(const QHash<QString, QString>& fields) {
    if (fields.isEmpty() || !args_.note) return;
    NoteMeta& meta = args_.note->meta();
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
    args_.note->markDirty();
    rebuildHeader();
    if (args_.onContentChanged) args_.onContentChanged();
}

void EditorPaneState::openTemplatePicker() {
    if (!args_.note || args_.note->isMasked()) return;
    QQuickItem* context = isWysiwyg() ? static_cast<QQuickItem*>(item_.data()) : source_->field();
    if (!context) return;
    const QColor paper = QVcolorFromHex(args_.settings.editorPaperColorHex);
    const QColor ink = QVgetSubtleInkColor(paper);
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    // Every operation acts on the note the picker was opened for, or not at all.
    auto current = [this, alive, note] { return !alive.expired() && args_.note == note; };
    TemplateInsertOps ops;
    ops.isWysiwyg = isWysiwyg();
    ops.getBody = [this, current, note] {
        if (!current()) return note->text();
        return isWysiwyg() ? note->text() : source_->text();
    };
    ops.replaceAll = [this, current](const QString& text) {
        if (!current()) return;
        rewriteBody(text);
        if (isWysiwyg() && controller_) controller_->replaceAllMarkdown(text);
    };
    ops.getTags = [note] { return note->tags(); };
    ops.applyTags = [this, current](QStringList tags) -> QCoro::Task<void> {
        if (current()) handleTagsChangedFromProperties(tags);
        co_return;
    };
    ops.setKind = [this, current](NoteKind kind) {
        if (current()) handleKindChanged(kind);
    };
    ops.insertSource = [this, current](const QString& text) {
        if (current()) insertTextAtCursor(text);
    };
    ops.insertRich = [this, current](const QString& text) {
        if (current() && controller_) controller_->insertCharacter(text);
    };
    ops.afterInsert = [this, current] {
        afterFrame([this, current] {
            if (current() && mounted_) focusEditor();
        });
    };
    TemplateInsertBridge::openPicker(context, ink, paper, std::move(ops));
}

void EditorPaneState::insertTextAtCursor(const QString& text) {
    source_->apply([text](const mdsource::MdTextValue& v) {
        mdsource::MdTextValue next = v;
        const int size = int(v.text.size());
        const int s = v.isValid() ? std::min(v.start(), size) : size;
        const int e = v.isValid() ? std::min(v.end(), size) : s;
        next.text = v.text.left(s) + text + v.text.mid(e);
        next.base = next.extent = s + int(text.size());
        next.composeStart = next.composeEnd = -1;
        return next;
    });
}

void EditorPaneState::rewriteBody(const QString& text) {
    if (!args_.note || args_.note->isMasked()) return;
    if (isWysiwyg()) {
        args_.note->setBody(text, clock_->nowMs());
    } else {
        // The field's own change handler stores the body and writes it later.
        source_->setValue({text, int(text.size()), int(text.size())}, true);
    }
    if (args_.onContentChanged) args_.onContentChanged();
}
