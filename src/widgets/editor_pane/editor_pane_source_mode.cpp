#include "widgets/editor_pane/editor_pane_source_mode.h"

#include "core/app_settings/app_settings.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/ecma_regex.h"
#include "markdown/markdown_to_blocks.h"
#include "markdown/primary_markdown.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "utils/outline_utils.h"
#include "utils/text_stats.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_history.h"
#include "widgets/editor_pane/editor_pane_links.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/editor_pane/markdown_preview.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace tessik::detail_editor_pane_source {

constexpr auto kSourceSaveDelay = std::chrono::milliseconds(600);
constexpr auto kOutlineRefreshDelay = std::chrono::milliseconds(500);

}  // namespace tessik::detail_editor_pane_source

EditorPaneSourceMode::EditorPaneSourceMode(EditorPaneContext& pane, Actions actions)
    : EditorPanePart(pane, QStringLiteral("sourceMode")), actions_(std::move(actions)) {
    source_ = new MarkdownSourceMode(sourceHost(), pane.timers(), pane.clock(), this);
    source_->setLook(sourceLook());
    preview_ = new MarkdownPreview(previewHost(), this);
    pane.registerOperation(PaneOperation::togglePreview, [this] { togglePreview(); });
}

QQuickItem* EditorPaneSourceMode::shownItem() const { return previewOn_ ? preview_->view() : source_->field(); }

void EditorPaneSourceMode::leaveNote() {
    titleTimer_.reset();
    if (!pane().isWysiwyg()) {
        // The old note's text leaves the field at once; the new one's follows.
        loading_ = true;
        source_->load(QString());
    }
}

void EditorPaneSourceMode::applyLook() { source_->setLook(sourceLook()); }

MarkdownSourceHost EditorPaneSourceMode::sourceHost() {
    MarkdownSourceHost h;
    std::weak_ptr<bool> alive = pane().aliveToken();
    // Until the note's own text is in the field, what it holds belongs to
    // the note shown before: it must not become this note's body or title.
    h.setBody = [this, alive](const QString& text) {
        if (alive.expired() || loading_) return;
        onSourceBody(text);
        if (actions_.bodyTyped) actions_.bodyTyped();
    };
    h.onChanged = [this, alive] {
        if (alive.expired() || loading_) return;
        scheduleOutline();
        if (pane().args().onContentChanged) pane().args().onContentChanged();
    };
    h.syncTitle = [this, alive](const QString& text) {
        if (!alive.expired() && !loading_) syncTitleFromSource(text);
    };
    h.onSave = [this, alive](const QString& text) {
        if (alive.expired()) return;
        persistNow();
        if (pane().args().onSaveRequested) pane().args().onSaveRequested(text);
        auto saving = pane().part<EditorPaneSaveChain>()->manualSave();
        Q_UNUSED(saving)
    };
    h.increaseFont = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneFormatting>()->increaseFontSize();
    };
    h.decreaseFont = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneFormatting>()->decreaseFontSize();
    };
    h.isMasked = [this, alive] { return alive.expired() || !pane().args().note || pane().args().note->isMasked(); };
    h.postStatus = [](const QString& message) { SignalService::instance().post(SignalType::saved, message); };
    h.toggleRichPainter = [this, alive](bool locked) {
        return !alive.expired() && pane().isWysiwyg() && pane().controller() && pane().controller()->toggleFormatPainter(locked);
    };
    h.richPainterLocked = [this, alive] { return !alive.expired() && pane().controller() && pane().controller()->isFormatPainterLocked(); };
    h.isRich = [this, alive] { return !alive.expired() && pane().isWysiwyg(); };
    h.onScroll = [this, alive](double offset, double maxExtent) {
        if (!alive.expired() && !pane().isWysiwyg() && actions_.scrolled) actions_.scrolled(offset, maxExtent);
    };
    h.insertLink = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneLinks>()->insertLinkUniversal();
    };
    return h;
}

MarkdownSourceLook EditorPaneSourceMode::sourceLook() const {
    const AppSettings& s = pane().args().settings;
    MarkdownSourceLook look;
    const QString family = s.editorFontFamily.value_or(QString());
    // The default-font label of either language stands for no family.
    if (family != u"System Default" && family != QStringLiteral("系统默认")) look.fontFamily = family;
    look.fontSize = s.editorFontSize > 0 ? s.editorFontSize : 14;
    look.lineHeight = s.editorLineHeight > 0 ? s.editorLineHeight : 1.5;
    look.ligatures = s.editorLigatures;
    const QString paper = pane().args().paperColorHex.isEmpty() ? s.editorPaperColorHex : pane().args().paperColorHex;
    look.fontColor = QVcolorFromHex(readableFontColorHex(paper, s.editorFontColorHex));
    look.lined = s.editorLined;
    look.lineColorHex = s.editorLineColorHex;
    look.lineStyle = s.editorLineStyle;
    look.paperStyle = s.editorPaperStyle;
    look.paperColorHex = paper;
    return look;
}

QCoro::Task<bool> EditorPaneSourceMode::loadText() {
    if (!pane().args().note || pane().isWysiwyg()) co_return false;
    const int ticket = ++loadSeq_;
    loading_ = true;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    const QString id = pane().noteId();
    QString text = note->isMasked() ? QString() : note->text();
    bool keptSource = false;
    if (pane().isPrimaryJsonNote()) {
        std::optional<Json> stored;
        try {
            NoteService& store = NoteService::instance();
            if (store.hasPendingPrimaryJson(id)) co_await store.flushPrimaryJson(id);
            stored = co_await NoteService::instance().tryReadPrimaryJson(id);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] reading the note for source mode failed:"
                                 << failureMessage(std::current_exception());
        }
        if (alive.expired() || ticket != loadSeq_ || pane().args().note != note) co_return false;
        if (stored) {
            // The text as it was written in source mode, while the blocks are still the ones made of it.
            if (std::optional<QString> kept = keptMarkdownSource(*stored)) {
                text = std::move(*kept);
                keptSource = true;
            } else if (const std::optional<QString> md = renderPrimaryJsonToMarkdown(*stored)) {
                text = *md;
            }
        }
    }
    if (!keptSource) {
        // The rich editor keeps an empty paragraph as one zero-width space.
        QStringList lines = text.split(u'\n');
        for (QString& line : lines) {
            if (!line.isEmpty() && QString(line).remove(QChar(0x200B)).isEmpty()) line.clear();
        }
        text = lines.join(u'\n');
    }
    // Leading blank lines are not part of what the note says.
    qsizetype lead = 0;
    while (lead < text.size() && doc_codec::isCodecSpace(text.at(lead))) ++lead;
    text = text.mid(lead);
    savePending_ = false;
    saveTimer_.reset();
    if (!note->isMasked() && note->text() != text) note->setLoadedBody(text);
    source_->load(text);
    loading_ = false;
    refreshOutline();
    refreshPreview();
    co_return true;
}

void EditorPaneSourceMode::onSourceBody(const QString& text) {
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    if (!note || note->isMasked() || note->text() == text) return;
    note->setBody(text, pane().clock()->nowMs());
    pane().part<EditorPaneHistory>()->markDirty();
    if (!pane().isPrimaryJsonNote()) return;
    savePending_ = true;
    std::weak_ptr<bool> alive = pane().aliveToken();
    saveTimer_ = pane().timers()->startSingleShot(tessik::detail_editor_pane_source::kSourceSaveDelay, [this, alive] {
        if (!alive.expired()) persistNow();
    });
}

void EditorPaneSourceMode::persistNow() {
    saveTimer_.reset();
    if (!savePending_) return;
    savePending_ = false;
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    if (!note || note->isMasked() || !pane().isPrimaryJsonNote()) return;
    try {
        const MarkdownBlocksResult blocks = MarkdownToBlocks::editorBlocks(source_->text());
        Json doc = Json::object();
        doc["root"] = blocks.root;
        doc["blocks"] = blocks.blocks;
        keepMarkdownSource(doc, source_->storedText());
        Json draft = Json::object();
        draft["format"] = json::toStd(doc_codec::kDraftFormat);
        draft["schema_version"] = doc_codec::kDraftSchemaVersion;
        draft["payload_kind"] = "blocks_v1_sub";
        draft["updated_at"] = pane().clock()->nowMs();
        draft["doc"] = std::move(doc);
        EditorPaneSaveChain& saveChain = *pane().part<EditorPaneSaveChain>();
        saveChain.setSourceDraft(std::make_shared<const Json>(std::move(draft)));
        SignalService::instance().post(SignalType::saving);
        saveChain.recordPrimarySave(saveChain.lastDocMap(), note, pane().noteId());
    } catch (...) {
        SignalService::instance().post(SignalType::error,
                                       bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) +
                                           failureMessage(std::current_exception()));
    }
}

void EditorPaneSourceMode::scheduleOutline() {
    std::weak_ptr<bool> alive = pane().aliveToken();
    outlineTimer_ = pane().timers()->startSingleShot(tessik::detail_editor_pane_source::kOutlineRefreshDelay, [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(outlineTimer_);
        refreshOutline();
    });
}

void EditorPaneSourceMode::refreshOutline() {
    if (!pane().isMounted() || pane().isWysiwyg() || !source_) return;
    // The status line counts what the source says, as the rich page counts its text.
    EditorPaneOutline& outline = *pane().part<EditorPaneOutline>();
    outline.setWordCount(countMarkdownWords(source_->text()));
    auto [headings, tasks] = OutlineHelper::fromMarkdown(source_->text());
    outline.showOutline(std::move(headings), std::move(tasks));
}

void EditorPaneSourceMode::syncTitleFromSource(const QString& text) {
    if (!pane().args().note) return;
    const qsizetype nl = text.indexOf(u'\n');
    const QString first = doc_codec::codecTrimmed(nl < 0 ? text : text.left(nl));
    static const QRegularExpression heading = doc_codec::ecmaRegex(QStringLiteral("^#\\s+(.*)$"));
    const QRegularExpressionMatch m = heading.match(first);
    if (!m.hasMatch()) return;
    const QString next = doc_codec::codecTrimmed(m.captured(1));
    if (next.isEmpty() || next == pane().title()) return;
    pane().part<EditorPaneTitle>()->showHeadingTitle(next);
    // The host renames the note once the heading stops changing; until it
    // has, every change asks again.
    std::weak_ptr<bool> alive = pane().aliveToken();
    titleTimer_ = pane().timers()->startSingleShot(std::chrono::milliseconds(EditorPaneTitle::kTitleDebounceMs), [this, alive, next] {
        if (alive.expired() || !pane().args().note || next == pane().title() || pane().part<EditorPaneTitle>()->titleText() != next) return;
        if (pane().args().onTitleChanged) {
            auto renamed = pane().args().onTitleChanged(pane().title(), next);
            Q_UNUSED(renamed)
        }
    });
}

void EditorPaneSourceMode::placeCaret(int offset) {
    if (source_) source_->placeCaret(offset);
}

void EditorPaneSourceMode::insertTextAtCursor(const QString& text) {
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

void EditorPaneSourceMode::rewriteBody(const QString& text) {
    if (!pane().args().note || pane().args().note->isMasked()) return;
    if (pane().isWysiwyg()) {
        pane().args().note->setBody(text, pane().clock()->nowMs());
    } else {
        // The field's own change handler stores the body and writes it later.
        source_->setValue({text, int(text.size()), int(text.size())}, true);
    }
    if (pane().args().onContentChanged) pane().args().onContentChanged();
}

MarkdownPreviewHost EditorPaneSourceMode::previewHost() {
    MarkdownPreviewHost host;
    std::weak_ptr<bool> alive = pane().aliveToken();
    host.resolveImage = [this, alive](QString resourceId) -> QCoro::Task<std::optional<QByteArray>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }();
        return pane().resolveResourceBytes(std::move(resourceId));
    };
    host.openLink = [this, alive](const QString& target) {
        if (!alive.expired() && pane().args().onOpenLink) pane().args().onOpenLink(target);
    };
    host.showSnack = [this, alive](const QString& message) {
        if (!alive.expired() && pane().args().showSnack) pane().args().showSnack(message);
    };
    return host;
}

void EditorPaneSourceMode::togglePreview() {
    if (pane().isWysiwyg() && !previewOn_) return;
    previewOn_ = !previewOn_;
    source_->setPreviewShown(previewOn_);
    refreshPreview();
    Q_EMIT previewChanged();
    if (!previewOn_) source_->focusField();
}

void EditorPaneSourceMode::refreshPreview() {
    if (!previewOn_ || !preview_ || !source_) return;
    const MarkdownSourceLook look = source_->look();
    mdpreview::Look l;
    l.fontFamily = look.fontFamily;
    l.fontSize = look.fontSize;
    l.lineHeight = look.lineHeight;
    l.color = look.fontColor;
    preview_->rebuild(source_->text(), source_->findQuery(), l);
}

