// The pane's Markdown source mode: what the source half needs of the pane
// (the note's body and title, the host, the rich painter), loading the note
// into the field and writing the field back into the note's stored document.
#include "widgets/editor_pane/editor_pane_state.h"

#include "utils/outline_utils.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/ecma_regex.h"
#include "markdown/markdown_to_blocks.h"
#include "markdown/primary_markdown.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/text_stats.h"
#include "widgets/editor/editor_status_bar.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_history.h"
#include "widgets/editor_pane/editor_pane_links.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace tessik::detail_editor_pane_source {

constexpr auto kSourceSaveDelay = std::chrono::milliseconds(600);
constexpr auto kOutlineRefreshDelay = std::chrono::milliseconds(500);

}  // namespace tessik::detail_editor_pane_source

MarkdownSourceHost EditorPaneState::sourceHost() {
    MarkdownSourceHost h;
    std::weak_ptr<bool> alive = alive_;
    // Until the note's own text is in the field, what it holds belongs to
    // the note shown before: it must not become this note's body or title.
    h.setBody = [this, alive](const QString& text) {
        if (alive.expired() || sourceLoading_) return;
        onSourceBody(text);
        tagAssistant_->maybeRetrigger();
    };
    h.onChanged = [this, alive] {
        if (alive.expired() || sourceLoading_) return;
        scheduleSourceOutline();
        if (args_.onContentChanged) args_.onContentChanged();
    };
    h.syncTitle = [this, alive](const QString& text) {
        if (!alive.expired() && !sourceLoading_) syncTitleFromSource(text);
    };
    h.onSave = [this, alive](const QString& text) {
        if (alive.expired()) return;
        persistSourceNow();
        if (args_.onSaveRequested) args_.onSaveRequested(text);
        auto saving = manualSave();
        Q_UNUSED(saving)
    };
    h.increaseFont = [this, alive] {
        if (!alive.expired()) part<EditorPaneFormatting>()->increaseFontSize();
    };
    h.decreaseFont = [this, alive] {
        if (!alive.expired()) part<EditorPaneFormatting>()->decreaseFontSize();
    };
    h.isMasked = [this, alive] { return alive.expired() || !args_.note || args_.note->isMasked(); };
    h.postStatus = [](const QString& message) { SignalService::instance().post(SignalType::saved, message); };
    h.toggleRichPainter = [this, alive](bool locked) {
        return !alive.expired() && isWysiwyg() && controller_ && controller_->toggleFormatPainter(locked);
    };
    h.richPainterLocked = [this, alive] { return !alive.expired() && controller_ && controller_->isFormatPainterLocked(); };
    h.isRich = [this, alive] { return !alive.expired() && isWysiwyg(); };
    h.onScroll = [this, alive](double offset, double maxExtent) {
        if (!alive.expired() && !isWysiwyg()) setReadingPosition(ScrollMetrics{offset, maxExtent});
    };
    h.insertLink = [this, alive] {
        if (!alive.expired()) part<EditorPaneLinks>()->insertLinkUniversal();
    };
    return h;
}

void EditorPaneState::scheduleSourceOutline() {
    std::weak_ptr<bool> alive = alive_;
    outlineRefreshTimer_ = timers_->startSingleShot(tessik::detail_editor_pane_source::kOutlineRefreshDelay, [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(outlineRefreshTimer_);
        refreshSourceOutline();
    });
}

void EditorPaneState::refreshSourceOutline() {
    if (!mounted_ || isWysiwyg() || !source_) return;
    // The status line counts what the source says, as the rich page counts its text.
    EditorPaneOutline& outline = *part<EditorPaneOutline>();
    outline.setWordCount(countMarkdownWords(source_->text()));
    auto [headings, tasks] = OutlineHelper::fromMarkdown(source_->text());
    outline.showOutline(std::move(headings), std::move(tasks));
}

void EditorPaneState::placeSourceCaret(int offset) {
    if (source_) source_->placeCaret(offset);
}

MarkdownSourceLook EditorPaneState::sourceLook() const {
    const AppSettings& s = args_.settings;
    MarkdownSourceLook look;
    const QString family = s.editorFontFamily.value_or(QString());
    // The default-font label of either language stands for no family.
    if (family != u"System Default" && family != QStringLiteral("系统默认")) look.fontFamily = family;
    look.fontSize = s.editorFontSize > 0 ? s.editorFontSize : 14;
    look.lineHeight = s.editorLineHeight > 0 ? s.editorLineHeight : 1.5;
    look.ligatures = s.editorLigatures;
    const QString paper = args_.paperColorHex.isEmpty() ? s.editorPaperColorHex : args_.paperColorHex;
    look.fontColor = QVcolorFromHex(readableFontColorHex(paper, s.editorFontColorHex));
    look.lined = s.editorLined;
    look.lineColorHex = s.editorLineColorHex;
    look.lineStyle = s.editorLineStyle;
    look.paperStyle = s.editorPaperStyle;
    look.paperColorHex = paper;
    return look;
}

QCoro::Task<void> EditorPaneState::loadSourceText() {
    if (!args_.note || isWysiwyg()) co_return;
    const int ticket = ++sourceLoadSeq_;
    sourceLoading_ = true;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const QString id = noteId();
    QString text = note->isMasked() ? QString() : note->text();
    bool keptSource = false;
    if (isPrimaryJsonNote()) {
        std::optional<Json> stored;
        try {
            NoteService& store = NoteService::instance();
            if (store.hasPendingPrimaryJson(id)) co_await store.flushPrimaryJson(id);
            stored = co_await NoteService::instance().tryReadPrimaryJson(id);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] reading the note for source mode failed:"
                                 << failureMessage(std::current_exception());
        }
        if (alive.expired() || ticket != sourceLoadSeq_ || args_.note != note) co_return;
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
    sourceSavePending_ = false;
    sourceSaveTimer_.reset();
    if (!note->isMasked() && note->text() != text) note->setLoadedBody(text);
    source_->load(text);
    sourceLoading_ = false;
    refreshSourceOutline();
    refreshPreview();
    loaded_ = true;
    Q_EMIT loadedChanged();
}

void EditorPaneState::onSourceBody(const QString& text) {
    const std::shared_ptr<NoteEntry> note = args_.note;
    if (!note || note->isMasked() || note->text() == text) return;
    note->setBody(text, clock_->nowMs());
    part<EditorPaneHistory>()->markDirty();
    if (!isPrimaryJsonNote()) return;
    sourceSavePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    sourceSaveTimer_ = timers_->startSingleShot(tessik::detail_editor_pane_source::kSourceSaveDelay, [this, alive] {
        if (!alive.expired()) persistSourceNow();
    });
}

void EditorPaneState::persistSourceNow() {
    sourceSaveTimer_.reset();
    if (!sourceSavePending_) return;
    sourceSavePending_ = false;
    const std::shared_ptr<NoteEntry> note = args_.note;
    if (!note || note->isMasked() || !isPrimaryJsonNote()) return;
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
        draft["updated_at"] = clock_->nowMs();
        draft["doc"] = std::move(doc);
        EditorPaneSaveChain& saveChain = *part<EditorPaneSaveChain>();
        saveChain.setSourceDraft(std::make_shared<const Json>(std::move(draft)));
        SignalService::instance().post(SignalType::saving);
        saveChain.recordPrimarySave(saveChain.lastDocMap(), note, noteId());
    } catch (...) {
        SignalService::instance().post(SignalType::error,
                                       bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) +
                                           failureMessage(std::current_exception()));
    }
}

void EditorPaneState::syncTitleFromSource(const QString& text) {
    if (!args_.note) return;
    const qsizetype nl = text.indexOf(u'\n');
    const QString first = doc_codec::codecTrimmed(nl < 0 ? text : text.left(nl));
    static const QRegularExpression heading = doc_codec::ecmaRegex(QStringLiteral("^#\\s+(.*)$"));
    const QRegularExpressionMatch m = heading.match(first);
    if (!m.hasMatch()) return;
    const QString next = doc_codec::codecTrimmed(m.captured(1));
    if (next.isEmpty() || next == title()) return;
    part<EditorPaneTitle>()->showHeadingTitle(next);
    // The host renames the note once the heading stops changing; until it
    // has, every change asks again.
    std::weak_ptr<bool> alive = alive_;
    sourceTitleTimer_ = timers_->startSingleShot(std::chrono::milliseconds(EditorPaneTitle::kTitleDebounceMs), [this, alive, next] {
        if (alive.expired() || !args_.note || next == title() || part<EditorPaneTitle>()->titleText() != next) return;
        if (args_.onTitleChanged) {
            auto renamed = args_.onTitleChanged(title(), next);
            Q_UNUSED(renamed)
        }
    });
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
