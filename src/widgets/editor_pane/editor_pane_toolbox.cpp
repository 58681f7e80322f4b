// The toolbox's Properties tab over the pane's note: its edits arrive here
// and go on to the owner the way the header's own edits do.
#include "widgets/editor_pane/editor_pane_state.h"

#include "models/note_model.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/tag_quick_popover/tag_quick_popover.h"
#include "widgets/dialogs/note_reminder_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"

namespace tessik::detail_editor_pane_toolbox {

// Copies: the owner may hand the pane new arguments while it is told.
void tellOwner(std::function<void()> specific, std::function<void()> fallback) {
    if (specific) {
        specific();
    } else if (fallback) {
        fallback();
    }
}

}  // namespace tessik::detail_editor_pane_toolbox

OutlineTabState* EditorPaneState::outlineTab() {
    if (!outlineTab_) {
        outlineTab_ = new OutlineTabState(outlineTabInputs(), this);
        connect(this, &EditorPaneState::paperChanged, outlineTab_, [this] {
            if (outlineTab_) outlineTab_->setInputs(outlineTabInputs());
        });
    }
    return outlineTab_;
}

OutlineTabInputs EditorPaneState::outlineTabInputs() {
    const EditorPaneOutline& outline = *part<EditorPaneOutline>();
    OutlineTabInputs in;
    in.headings = outline.outlineItems();
    in.caretOffset = outline.caretOutlineOffset();
    in.tasks = outline.outlineTasks();
    in.paperColorHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    std::weak_ptr<bool> alive = alive_;
    in.onJumpToHeading = [this, alive](int position) {
        if (!alive.expired()) part<EditorPaneOutline>()->jumpToHeadingAt(position);
    };
    in.onJumpToTask = [this, alive](const QString& text) {
        if (!alive.expired()) part<EditorPaneOutline>()->jumpToTask(text);
    };
    return in;
}

PropertiesTabState* EditorPaneState::propertiesTab() {
    if (propertiesTab_) return propertiesTab_;
    propertiesTab_ = new PropertiesTabState(propertiesTabInputs(), this);
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged, &EditorPaneContext::titleChanged,
                        &EditorPaneContext::paperChanged}) {
        connect(this, signal, propertiesTab_, [this] {
            if (propertiesTab_) propertiesTab_->setInputs(propertiesTabInputs());
        });
    }
    connect(part<EditorPaneOutline>(), &EditorPaneOutline::wordCountChanged, propertiesTab_, [this] {
        if (propertiesTab_) propertiesTab_->setInputs(propertiesTabInputs());
    });
    return propertiesTab_;
}

PropertiesTabInputs EditorPaneState::propertiesTabInputs() {
    namespace dt = tessik::detail_editor_pane_toolbox;
    PropertiesTabInputs in;
    in.entry = args_.note;
    in.paperColorHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    in.clock = clock_;
    std::weak_ptr<bool> alive = alive_;
    in.onPinnedChanged = [this, alive] {
        if (alive.expired()) return;
        rebuildHeader();
        dt::tellOwner(args_.onPinnedChanged, args_.onContentChanged);
    };
    in.onHiddenChanged = [this, alive] {
        if (alive.expired()) return;
        rebuildHeader();
        dt::tellOwner(args_.onHiddenChanged, args_.onContentChanged);
    };
    in.onKindChanged = [this, alive](NoteKind kind) {
        if (!alive.expired()) handleKindChanged(kind);
    };
    in.onToggleNoteLock = [this, alive] {
        if (!alive.expired()) part<EditorPaneNoteLock>()->toggleNoteLock();
    };
    in.onTitleChanged = [this, alive](const QString& t) {
        if (!alive.expired()) part<EditorPaneTitle>()->handleTitleChangedFromProperties(t);
    };
    in.onTagsChanged = [this, alive](const QStringList& tags) {
        if (!alive.expired()) handleTagsChangedFromProperties(tags);
    };
    in.onPickCreatedDate = [this, alive] {
        if (!alive.expired()) pickCreationDate();
    };
    in.onOpenDueDate = [this, alive] {
        if (!alive.expired()) QCoro::connect(openDueDateFromProperties(), this, [] {});
    };
    in.onOpenHistory = [this, alive] {
        if (!alive.expired()) showHistoryDialog();
    };
    in.getPlainText = [this, alive]() -> QString {
        if (alive.expired()) return {};
        const QString live = controller_ ? controller_->getLivePlainText() : QString();
        return live.isEmpty() && args_.note ? args_.note->text() : live;
    };
    in.showSnack = args_.showSnack;
    return in;
}

void EditorPaneState::handleTagsChangedFromProperties(const QStringList& tags) {
    if (!args_.note) return;
    args_.note->setTags(tags);
    rebuildHeader();
    tessik::detail_editor_pane_toolbox::tellOwner(args_.onTagsChanged, args_.onContentChanged);
}

void EditorPaneState::handleEditTags(QQuickItem* anchor) {
    if (!args_.note || !item_) return;
    std::weak_ptr<bool> alive = alive_;
    const QString text = controller_ ? controller_->getLivePlainText() : QString();
    TagQuickPopover::show(
        anchor, item_, args_.note->tags(), text.isEmpty() ? args_.note->text() : text, noteId(), title(),
        [open = args_.onOpenTagCenter] {
            if (open) open();
        },
        [this, alive](QStringList tags) {
            if (!alive.expired()) applyTagsFromPopover(tags);
        },
        QVcolorFromHex(paperColor().isEmpty() ? args_.settings.editorPaperColorHex : paperColor()));
}

void EditorPaneState::applyTagsFromPopover(const QStringList& tags) {
    if (!args_.note) return;
    handleTagsChangedFromProperties(tags);
    SignalService::instance().post(SignalType::saving, bilingual(QStringLiteral("Syncing tags..."), QStringLiteral("同步标签中...")));
}

QCoro::Task<void> EditorPaneState::openDueDateFromProperties() {
    if (!args_.note || !item_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const NoteMeta& meta = note->meta();
    // The reminder's time, else the due date; the repeat rule starts empty.
    const std::optional<qint64> at = meta.remindAtMs ? meta.remindAtMs : meta.dueDateMs;
    NoteReminderDialogInputs in;
    if (at) in.initialTime = QDateTime::fromMSecsSinceEpoch(*at);
    std::optional<NoteReminderResult> result = co_await NoteReminderDialog::show(item_.data(), in, clock());
    if (!result || alive.expired() || args_.note != note) co_return;
    co_await handleReminderChangedFromProperties(std::move(*result));
}
