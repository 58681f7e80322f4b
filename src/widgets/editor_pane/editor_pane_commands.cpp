// What the home page and the editor's menus ask of the pane, and the
// callbacks through which the rich editor reaches the note's resources and
// reminders.
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_side_panel.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include "models/note_model.h"
#include "models/resource_urls.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/notifications/notification_service.h"
#include "utils/errors.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>

#include <algorithm>

namespace tessik::detail_editor_pane_commands {

// The resource id of a URL the note's images use, or none.
std::optional<QString> resourceIdOf(const QString& url) {
    for (const QLatin1String scheme : {QLatin1String("att://"), QLatin1String("attachment://"), QLatin1String("qv://asset/")}) {
        if (url.startsWith(scheme)) return QUrl::fromPercentEncoding(url.mid(scheme.size()).toUtf8());
    }
    return std::nullopt;
}

}  // namespace tessik::detail_editor_pane_commands

void EditorPaneState::launchAiWriting(AiWritingAction action) {
    inRichMode([action](WysController& c) { c.launchAiWriting(action); });
}

void EditorPaneState::launchAiExtraction(const QString& kind) {
    inRichMode([&kind](WysController& c) { c.launchAiExtraction(kind); });
}

bool EditorPaneState::editorHasFocus() const { return isWysiwyg() && controller_ && controller_->editorHasFocus(); }

void EditorPaneState::dispatchFormat(const QString& format) { part<EditorPaneFormatting>()->dispatchFormat(format); }

void EditorPaneState::setHeading(int level) { part<EditorPaneFormatting>()->setHeading(level); }

void EditorPaneState::showBacklinks() {
    if (isWysiwyg()) {
        part<EditorPaneToolbox>()->controller()->openLinks();
        return;
    }
    // Source mode has no toolbox: the side panel on its backlinks tab, beside
    // the text in a wide window and as the drawer otherwise.
    part<EditorPaneSidePanel>()->showBacklinksTab();
}

// ---- Editor callbacks -----------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> EditorPaneState::onImageResolve(QString url) {
    using namespace tessik::detail_editor_pane_commands;
    const qint64 generation = editorGeneration_;
    const QString path = args_.note ? args_.note->file() : QString();
    const QString id = noteIdFromPath(path);
    const std::optional<QString> resourceId = resourceIdOf(url);
    if (!resourceId || !args_.note) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    if (!FileService::instance().hasRepo()) {
        // A window of its own holds no vault: the main window reads the picture.
        auto reading = NoteService::instance().readAttachmentSmart(id, *resourceId);
        std::optional<QByteArray> bytes = co_await std::move(reading);
        if (alive.expired() || generation != editorGeneration_ || !args_.note || !args_.note->isFile(path)) co_return std::nullopt;
        co_return bytes;
    }
    try {
        file_service::ResolvedResource resolved = co_await FileService::instance().resolveResourceOrThrow(id, *resourceId,
                                                                                          QStringLiteral("imageResolve"));
        // Bytes read for a note the pane no longer shows are dropped.
        if (alive.expired() || generation != editorGeneration_ || !args_.note || !args_.note->isFile(path)) {
            co_return std::nullopt;
        }
        co_return std::move(resolved.bytes);
    } catch (...) {
        qDebug().noquote() << "onImageResolve failed:" << failureMessage(std::current_exception());
    }
    co_return std::nullopt;
}

void EditorPaneState::onTaskReminderSchedule(const QString& nodeId, const QString& text, const QDateTime& due,
                                             int minutesBefore) {
    const QString alertId = noteId() + QLatin1Char('_') + nodeId;
    NotificationService::instance().scheduleTaskReminder(due, alertId, text.isEmpty() ? title() : text, minutesBefore);
}

void EditorPaneState::onTaskReminderCancel(const QString& nodeId) {
    NotificationService::instance().cancelTaskReminder(noteId() + QLatin1Char('_') + nodeId);
}

void EditorPaneState::wireEditorCallbacks(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = alive_;
    const qint64 generation = editorGeneration_;
    const QString path = args_.note ? args_.note->file() : QString();
    // Work started for one note never lands in another.
    auto current = [this, alive, generation, path] {
        return !alive.expired() && mounted_ && generation == editorGeneration_ && args_.note && args_.note->isFile(path);
    };
    if (args_.onShowExport) {
        p.onShowExport = [this, current] {
            if (current() && args_.onShowExport) args_.onShowExport();
        };
    }
    p.resolveResourceBytes = [this, alive](QString url) -> QCoro::Task<std::optional<QByteArray>> {
        if (alive.expired()) return [] () -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }();
        return onImageResolve(std::move(url));
    };
    p.openAttachment = [this, current](QString resourceId, QString, std::optional<QString>) -> QCoro::Task<> {
        if (current() && args_.onOpenLink) args_.onOpenLink(QStringLiteral("att://") + resourceId);
        co_return;
    };
    p.openDeck = [this, current] {
        if (current()) presentEmbeddedDeck();
    };
    p.onTaskReminderSchedule = [this, current](const QString& nodeId, const QString& text, const QDateTime& due,
                                               int minutes) {
        if (current()) onTaskReminderSchedule(nodeId, text, due, minutes);
    };
    p.onTaskReminderCancel = [this, current](const QString& nodeId) {
        if (current()) onTaskReminderCancel(nodeId);
    };
    p.onFontSizeChanged = [this, alive](double size) {
        if (!alive.expired() && args_.onEditorFontSizeChanged) args_.onEditorFontSizeChanged(size);
    };
    p.onFormatPainterDisarmed = [this, current] {
        if (current()) source()->richPainterDisarmed();
    };
    p.onLatexFavoritesChanged = [this, alive](const QStringList& ids) {
        if (alive.expired()) return;
        AppSettings next = args_.appSettings;
        next.latexFavoriteIds = ids;
        QCoro::connect(handleSettingsChanged(std::move(next)), this, [] {});
    };
    // The editor's menus.
    auto forward = [this, alive](void (WysController::*command)()) {
        return [this, alive, command] {
            if (!alive.expired()) inRichMode([command](WysController& c) { (c.*command)(); });
        };
    };
    // The slash menu's actions are the insert menu part's.
    p.onInsertDrawing = forward(&WysController::insertInkCanvasBlock);
    p.onInsertCodeBlock = forward(&WysController::fenceCode);
    p.onInlineCode = forward(&WysController::codeInline);
    p.onBullet = forward(&WysController::bullet);
    p.onOrdered = forward(&WysController::ordered);
    p.onTask = forward(&WysController::task);
    p.onQuote = forward(&WysController::quote);
    p.onInsertFoldMarker = forward(&WysController::insertFoldMarker);
    p.onSetHeading = [this, alive](int level) {
        if (!alive.expired()) inRichMode([level](WysController& c) { c.heading(level); });
    };
}

bool EditorPaneState::hasTypingFocus() const {
    // The rich editor's text, not the title or the source field.
    return isWysiwyg() && editorHasFocus();
}

void EditorPaneState::presentEmbeddedDeck() {
    // The slides read the deck from the note store: what was typed goes there first.
    if (embeddedDeckShown_ || !args_.note) return;
    flushSaveChain();
    embeddedDeckShown_ = true;
    Q_EMIT embeddedDeckShownChanged();
}

void EditorPaneState::closeEmbeddedDeck() {
    if (!embeddedDeckShown_) return;
    embeddedDeckShown_ = false;
    Q_EMIT embeddedDeckShownChanged();
}
