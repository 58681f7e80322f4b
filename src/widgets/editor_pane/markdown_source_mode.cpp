#include "widgets/editor_pane/markdown_source_mode.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/paste/html_paste_handler.h"
#include "markdown/md_math_hit.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/clock.h"
#include "utils/color_utils.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/markdown_source_highlighter.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QDebug>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickTextDocument>
#include <QtQuick/QQuickWindow>

#include <algorithm>

// The card's pending attempts and its hide timer.
struct CardTimers {
    std::unique_ptr<TimerSource::Handle> attempt;
    std::unique_ptr<TimerSource::Handle> retry;
    std::unique_ptr<TimerSource::Handle> hide;
};

namespace tessik::detail_markdown_source_mode {

bool isCtrl(int modifiers) { return (modifiers & Qt::ControlModifier) != 0; }

// The field's text: blocks joined by "\n"; no-break spaces stay as typed.
QString documentText(const QTextDocument* doc) {
    QString raw = doc->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

QTextBlockFormat lineFormat(double lineHeight) {
    QTextBlockFormat f;
    f.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    return f;
}

}  // namespace tessik::detail_markdown_source_mode

using namespace tessik::detail_markdown_source_mode;
using mdsource::MdTextValue;

MarkdownSourceMode::MarkdownSourceMode(MarkdownSourceHost host, std::shared_ptr<TimerSource> timers,
                                       std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      timers_(std::move(timers)),
      clock_(std::move(clock)),
      cardTimers_(std::make_unique<CardTimers>()) {
    std::tie(lineHeightPx_, baselinePx_) = lineMetrics(look_.fontFamily, look_.fontSize, look_.lineHeight);
}

MarkdownSourceMode::~MarkdownSourceMode() {
    cardTimers_.reset();
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    if (field_) disconnect(field_, nullptr, this, nullptr);
    delete highlighter_;
}

// ---- The field ------------------------------------------------------------------

QTextDocument* MarkdownSourceMode::document() const {
    return quickDocument_ ? quickDocument_->textDocument() : nullptr;
}

void MarkdownSourceMode::attach(QQuickItem* field, QQuickTextDocument* quickDocument) {
    if (!field || !quickDocument) return;
    const MdTextValue keep = value();
    // A view made again (the tab redrawn) keeps the keyboard where it was.
    const bool focus = focusOnAttach_ || (field_ && field_->hasActiveFocus());
    focusOnAttach_ = false;
    if (field_) disconnect(field_, nullptr, this, nullptr);
    delete highlighter_;
    highlighter_ = nullptr;
    field_ = field;
    quickDocument_ = quickDocument;
    QTextDocument* doc = document();
    {
        QScopedValueRollback writing(inHandler_, true);
        doc->setUndoRedoEnabled(false);
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.insertText(keep.text);
        all.select(QTextCursor::Document);
        all.setBlockFormat(lineFormat(lineHeightPx_));
        doc->setUndoRedoEnabled(true);
        selectRange(keep.base, keep.extent);
    }
    highlighter_ = new MarkdownSourceHighlighter(doc, look_.fontColor);
    // Once the new view is in the window: the keyboard comes back when it
    // was here, or when it sits on the pane around the field (the pane drawn
    // again after a rename) rather than in another input.
    QPointer<QQuickItem> f = field_;
    auto regain = [f, focus] {
        if (!f || !f->window()) return;
        QQuickItem* active = f->window()->activeFocusItem();
        if (focus || !active || active == f->window()->contentItem() || active->isAncestorOf(f)) f->forceActiveFocus();
    };
    QMetaObject::invokeMethod(this, regain, Qt::QueuedConnection);
    // The page may settle its own focus a little later.
    QTimer::singleShot(100, this, regain);
    for (const char* signal : {SIGNAL(textChanged()), SIGNAL(cursorPositionChanged()), SIGNAL(selectionStartChanged()),
                               SIGNAL(selectionEndChanged())}) {
        connect(field_, signal, this, SLOT(onFieldChanged()));
    }
    connect(field_, SIGNAL(canUndoChanged()), this, SIGNAL(undoChanged()));
    connect(field_, SIGNAL(canRedoChanged()), this, SIGNAL(undoChanged()));
    Q_EMIT undoChanged();
}

bool MarkdownSourceMode::canUndo() const { return field_ && field_->property("canUndo").toBool(); }
bool MarkdownSourceMode::canRedo() const { return field_ && field_->property("canRedo").toBool(); }

void MarkdownSourceMode::undo() {
    if (field_) QMetaObject::invokeMethod(field_, "undo");
}

void MarkdownSourceMode::redo() {
    if (field_) QMetaObject::invokeMethod(field_, "redo");
}

void MarkdownSourceMode::detach(QQuickItem* field) {
    if (!field || field != field_) return;
    detachedValue_ = value();
    focusOnAttach_ = field_->hasActiveFocus();
    disconnect(field_, nullptr, this, nullptr);
    delete highlighter_;
    highlighter_ = nullptr;
    field_ = nullptr;
    quickDocument_ = nullptr;
    toolbarShown_ = false;
    cardShown_ = false;
    Q_EMIT selectionToolbarChanged();
    Q_EMIT cardChanged();
    Q_EMIT undoChanged();
}

void MarkdownSourceMode::load(const QString& loaded) {
    // The field cannot hold a "\r": it would end a line of its own.
    const qsizetype crlfs = loaded.count(QStringLiteral("\r\n"));
    crlf_ = crlfs > 0 && crlfs == loaded.count(u'\n');
    const QString text = crlf_ ? QString(loaded).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : loaded;
    MdTextValue v;
    v.text = text;
    {
        QScopedValueRollback writing(inHandler_, true);
        writeText(text);
        selectRange(0, 0);
        if (QTextDocument* doc = document()) doc->clearUndoRedoStacks();
    }
    detachedValue_ = v;
    lastText_ = text;
    reportedText_ = text;
    lastCaret_ = 0;
    // Find, painter and card belong to the note that was shown.
    searchOpen_ = searchShowReplace_ = false;
    find_ = {};
    brushOn_ = brushLocked_ = false;
    brushPrefix_.reset();
    brushSuffix_.reset();
    cardPinned_ = false;
    pinnedPos_.reset();
    dismissCard();
    toolbarShown_ = false;
    Q_EMIT findChanged();
    Q_EMIT painterChanged();
    Q_EMIT selectionToolbarChanged();
}

void MarkdownSourceMode::setLook(const MarkdownSourceLook& look) {
    if (look == look_) return;
    look_ = look;
    std::tie(lineHeightPx_, baselinePx_) = lineMetrics(look_.fontFamily, look_.fontSize, look_.lineHeight);
    if (QTextDocument* doc = document()) {
        QScopedValueRollback writing(inHandler_, true);
        doc->setUndoRedoEnabled(false);
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.setBlockFormat(lineFormat(lineHeightPx_));
        doc->setUndoRedoEnabled(true);
    }
    if (highlighter_) highlighter_->setBaseColor(look_.fontColor);
    Q_EMIT lookChanged();
}

std::pair<double, double> MarkdownSourceMode::lineMetrics(const QString& family, double size, double factor) {
    if (size <= 0) size = 14;
    if (factor <= 0) factor = 1.5;
    const double height = size * factor;
    QTextDocument doc;
    doc.setDocumentMargin(0);
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    doc.setDefaultFont(font);
    QTextCursor c(&doc);
    c.setBlockFormat(lineFormat(height));
    c.insertText(QStringLiteral("Ag"));
    doc.documentLayout()->documentSize();
    const QTextBlock block = doc.firstBlock();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return {height, 0.8 * size};
    const QTextLine line = layout->lineAt(0);
    const double top = doc.documentLayout()->blockBoundingRect(block).top();
    return {height, top + line.y() + line.ascent()};
}

MdTextValue MarkdownSourceMode::value() const {
    if (!field_ || !document()) return detachedValue_;
    MdTextValue v;
    v.text = documentText(document());
    const int cursor = field_->property("cursorPosition").toInt();
    const int s = field_->property("selectionStart").toInt();
    const int e = field_->property("selectionEnd").toInt();
    v.extent = cursor;
    v.base = s == e ? cursor : (cursor == e ? s : e);
    return v;
}

QString MarkdownSourceMode::text() const { return field_ && document() ? documentText(document()) : detachedValue_.text; }

QString MarkdownSourceMode::stored(const QString& fieldText) const {
    return crlf_ ? QString(fieldText).replace(u'\n', QStringLiteral("\r\n")) : fieldText;
}

void MarkdownSourceMode::writeText(const QString& next) {
    QTextDocument* doc = document();
    if (!doc) {
        detachedValue_.text = next;
        return;
    }
    const QString current = documentText(doc);
    if (current == next) return;
    // Only the changed middle is replaced: the undo history, the line
    // formats and the highlighting of the other lines stay.
    const qsizetype max = std::min(current.size(), next.size());
    qsizetype p = 0;
    while (p < max && current.at(p) == next.at(p)) ++p;
    qsizetype s = 0;
    while (s < max - p && current.at(current.size() - 1 - s) == next.at(next.size() - 1 - s)) ++s;
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(int(p));
    c.setPosition(int(current.size() - s), QTextCursor::KeepAnchor);
    c.insertText(next.mid(p, next.size() - s - p));
    c.endEditBlock();
}

void MarkdownSourceMode::selectRange(int base, int extent) {
    const int len = int(text().size());
    base = std::clamp(base, 0, len);
    extent = std::clamp(extent, 0, len);
    if (!field_) {
        detachedValue_.base = base;
        detachedValue_.extent = extent;
        return;
    }
    QMetaObject::invokeMethod(field_, "select", Q_ARG(int, base), Q_ARG(int, extent));
}

void MarkdownSourceMode::setValue(const MdTextValue& v, bool suppress) {
    {
        QScopedValueRollback writing(inHandler_, true);
        writeText(v.text);
        selectRange(v.base, v.extent);
    }
    QScopedValueRollback quiet(suppress_, suppress || suppress_);
    handleChange();
}

void MarkdownSourceMode::onFieldChanged() {
    if (inHandler_) return;
    handleChange();
}

bool MarkdownSourceMode::maybeSmartEnter() {
    const MdTextValue now = value();
    const std::optional<MdTextValue> next = mdsource::smartEnterAfterNewline(lastText_, now);
    if (!next) return false;
    QScopedValueRollback writing(inHandler_, true);
    writeText(next->text);
    selectRange(next->base, next->extent);
    return true;
}

void MarkdownSourceMode::handleChange() {
    QScopedValueRollback running(inHandler_, true);
    maybeSmartEnter();
    const MdTextValue v = value();
    lastText_ = v.text;
    if (suppress_) {
        if (host_.setBody) host_.setBody(stored(v.text));
        return;
    }
    if (host_.isRich && host_.isRich()) return;
    if (host_.setBody) host_.setBody(stored(v.text));
    // Only an edit takes the title from the heading and tells the host of a
    // change: a note that is only read (the caret placed, text selected) is
    // neither renamed nor saved, so never stamped.
    if (v.text != reportedText_) {
        reportedText_ = v.text;
        if (host_.syncTitle) host_.syncTitle(v.text);
        if (host_.onChanged) host_.onChanged();
    }
    try {
        updateSelectionToolbar();
    } catch (...) {
        qDebug() << "[EditorPane] selection toolbar update failed";
    }
    if (v.isValid()) lastCaret_ = v.base;
}

// ---- Editing --------------------------------------------------------------------

void MarkdownSourceMode::apply(const mdsource::MdTransform& transform) {
    setValue(transform(value()));
    if (host_.onChanged) host_.onChanged();
}

bool MarkdownSourceMode::wantsKey(int key, int modifiers) const {
    const bool ctrl = isCtrl(modifiers);
    const bool meta = (modifiers & Qt::MetaModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    if (!ctrl && !meta && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) return true;
    if (shift && !ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter)) return true;
    if (shift && key == Qt::Key_Insert) return true;
    if (meta && key == Qt::Key_V) return true;
    if (key == Qt::Key_Escape && cardShown_) return true;
    if (!ctrl) return false;
    switch (key) {
        case Qt::Key_B:
        case Qt::Key_I:
        case Qt::Key_F:
        case Qt::Key_G:
        case Qt::Key_V:
        case Qt::Key_S:
        case Qt::Key_Equal:
        case Qt::Key_Plus:
        case Qt::Key_Minus: return true;
        default: return false;
    }
}

bool MarkdownSourceMode::handleKey(int key, int modifiers) {
    if (!wantsKey(key, modifiers)) return false;
    const bool ctrl = isCtrl(modifiers);
    if (key == Qt::Key_Escape) {
        cardDismissByUser();
        return true;
    }
    if (!ctrl && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        tabIndent(key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A soft line break would be stored as an odd separator: a newline it is.
        MdTextValue v = value();
        if (!v.isValid()) return true;
        const int s = v.start();
        v.text = v.text.left(s) + u'\n' + v.text.mid(v.end());
        v.base = v.extent = s + 1;
        setValue(v);
        return true;
    }
    if (key == Qt::Key_V || key == Qt::Key_Insert) {
        pasteUnified();
        return true;
    }
    switch (key) {
        case Qt::Key_B: apply(mdsource::MdActions::toggleBold()); break;
        case Qt::Key_I: apply(mdsource::MdActions::toggleItalic()); break;
        case Qt::Key_F: openFind(false); break;
        case Qt::Key_G: openFind(true); break;
        case Qt::Key_S:
            if (host_.onSave) host_.onSave(storedText());
            break;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            if (host_.increaseFont) host_.increaseFont();
            break;
        case Qt::Key_Minus:
            if (host_.decreaseFont) host_.decreaseFont();
            break;
        default: return false;
    }
    return true;
}

void MarkdownSourceMode::focusField() {
    if (field_ && !previewShown_) field_->forceActiveFocus();
}

void MarkdownSourceMode::scrolled(double offset, double maxExtent) {
    if (host_.onScroll) host_.onScroll(offset, maxExtent);
}

void MarkdownSourceMode::dispatchFormat(const QString& name) {
    if (name == u"link") {
        if (host_.insertLink) host_.insertLink();
        return;
    }
    focusField();
    if (const std::optional<mdsource::MdTransform> t = mdsource::transformForFormat(name)) apply(*t);
}

void MarkdownSourceMode::setHeading(int level) {
    focusField();
    apply(mdsource::MdActions::setHeading(level));
}

void MarkdownSourceMode::tabIndent(bool shift) {
    apply(shift ? mdsource::MdActions::outdent() : mdsource::MdActions::indent());
    if (field_ && !field_->hasActiveFocus()) focusField();
}

void MarkdownSourceMode::dispatchMdCommand(const QString& name) {
    MdTextValue v = value();
    if (!v.isValid()) return;
    Clipboard& clipboard = Clipboard::instance();
    const int s = v.start();
    const int e = v.end();
    const QString selected = v.text.mid(s, e - s);
    if (name == u"copy") {
        if (!selected.isEmpty()) clipboard.setText(selected);
    } else if (name == u"cut") {
        if (selected.isEmpty()) return;
        // The text stays when the clipboard did not take it.
        if (!clipboard.trySetText(selected)) return;
        v.text = v.text.left(s) + v.text.mid(e);
        v.base = v.extent = s;
    } else if (name == u"paste") {
        const QString pasted = clipboard.text();
        if (pasted.isEmpty()) return;
        v.text = v.text.left(s) + pasted + v.text.mid(e);
        v.base = v.extent = s + int(pasted.size());
    } else if (name == u"selectAll") {
        v.base = 0;
        v.extent = int(v.text.size());
    } else {
        return;
    }
    setValue(v);
}

void MarkdownSourceMode::insertTextAtCaret(const QString& inserted) {
    MdTextValue v = value();
    if (v.isValid()) {
        const int s = std::min(v.start(), int(v.text.size()));
        v.text = v.text.left(s) + inserted + v.text.mid(std::min(v.end(), int(v.text.size())));
        v.base = v.extent = s + int(inserted.size());
        setValue(v, true);
        return;
    }
    v.text += inserted;
    v.base = v.extent = int(v.text.size());
    setValue(v);
}

void MarkdownSourceMode::insertPlainText(const QString& inserted) {
    MdTextValue v = value();
    if (!v.isValid()) return;
    const int s = std::min(v.start(), int(v.text.size()));
    v.text = v.text.left(s) + inserted + v.text.mid(std::min(v.end(), int(v.text.size())));
    v.base = v.extent = s + int(inserted.size());
    setValue(v);
    handleChange();
}

void MarkdownSourceMode::pasteUnified() {
    if (host_.isMasked && host_.isMasked()) return;
    Clipboard& clipboard = Clipboard::instance();
    try {
        const QString html = clipboard.html();
        if (!doc_codec::codecTrimmed(html).isEmpty()) {
            QString md = paste::HtmlPasteHandler::htmlToMarkdown(html);
            while (!md.isEmpty() && md.back().isSpace()) md.chop(1);
            if (!md.isEmpty()) {
                insertTextAtCaret(md);
                if (host_.onChanged) host_.onChanged();
                return;
            }
        }
    } catch (...) {
        qDebug() << "[EditorPane] HTML paste failed; pasting plain text";
    }
    const QString plain = clipboard.text();
    if (doc_codec::codecTrimmed(plain).isEmpty()) return;
    insertTextAtCaret(plain);
    if (host_.onChanged) host_.onChanged();
}

// ---- Find and replace ----------------------------------------------------------------

QString MarkdownSourceMode::counterText() const {
    if (find_.query.isEmpty()) return {};
    if (find_.matches.isEmpty()) return bilingual(QStringLiteral("None"), QStringLiteral("无"));
    return QStringLiteral("%1/%2").arg(find_.index + 1).arg(find_.matches.size());
}

void MarkdownSourceMode::selectCurrentMatch() {
    if (find_.query.isEmpty() || find_.matches.isEmpty()) return;
    const QString t = text();
    std::optional<std::pair<int, int>> r = find_.currentRange(t);
    if (!r) {
        // Edits moved the stored match past the end: the matches follow the text.
        find_.rebuild(t, true);
        r = find_.currentRange(t);
        if (!r) return;
    }
    {
        QScopedValueRollback writing(inHandler_, true);
        selectRange(r->first, r->second);
    }
    handleChange();
}

void MarkdownSourceMode::openFind(bool withReplace) {
    searchOpen_ = true;
    searchShowReplace_ = withReplace;
    find_.rebuild(text());
    if (!find_.matches.isEmpty()) selectCurrentMatch();
    ++findFocusSerial_;
    Q_EMIT findChanged();
}

void MarkdownSourceMode::activateSearchBar() {
    searchOpen_ = true;
    ++findFocusSerial_;
    Q_EMIT findChanged();
}

void MarkdownSourceMode::findQueryEdited(const QString& query) {
    if (query == find_.query) return;
    find_.query = query;
    find_.rebuild(text());
    if (!find_.matches.isEmpty()) selectCurrentMatch();
    Q_EMIT findChanged();
}

void MarkdownSourceMode::replaceTextEdited(const QString& replacement) { find_.replacement = replacement; }

void MarkdownSourceMode::findNext() {
    if (find_.matches.isEmpty()) return;
    find_.next();
    selectCurrentMatch();
    Q_EMIT findChanged();
}

void MarkdownSourceMode::findPrev() {
    if (find_.matches.isEmpty()) return;
    find_.prev();
    selectCurrentMatch();
    Q_EMIT findChanged();
}

void MarkdownSourceMode::replaceOne() {
    const mdsource::ReplaceOutcome out = mdsource::replaceCurrent(find_, text());
    if (out.changed) {
        // As an action: the title, the body and the host follow.
        setValue({out.text, out.selStart, out.selEnd});
        if (host_.onChanged) host_.onChanged();
    }
    Q_EMIT findChanged();
}

void MarkdownSourceMode::replaceAll() {
    const mdsource::ReplaceOutcome out = mdsource::replaceEvery(find_, text());
    if (!out.changed) return;
    setValue({out.text, 0, 0});
    focusField();
    Q_EMIT findChanged();
}

void MarkdownSourceMode::closeFind() {
    searchOpen_ = false;
    searchShowReplace_ = false;
    find_ = {};
    focusField();
    Q_EMIT findChanged();
}

// ---- Formula card -----------------------------------------------------------------------

void MarkdownSourceMode::pointerDown(double x, double y) {
    if (!field_) return;
    if (!field_->hasActiveFocus()) focusField();
    cardTimers_->hide.reset();
    cardOpenedByTap_ = false;
    int offset = -1;
    QMetaObject::invokeMethod(field_, "positionAt", Q_RETURN_ARG(int, offset), Q_ARG(qreal, x), Q_ARG(qreal, y));
    QPointer<MarkdownSourceMode> self = this;
    // After the tap moved the caret; a second try in case that came late.
    cardTimers_->attempt = timers_->startSingleShot(std::chrono::milliseconds(0), [self, offset] {
        if (self) self->attemptCard(offset);
    });
    cardTimers_->retry = timers_->startSingleShot(std::chrono::milliseconds(40), [self, offset] {
        if (self && !self->cardShown_) self->attemptCard(offset);
    });
}

void MarkdownSourceMode::attemptCard(int offset) {
    if (!field_) return;
    const QString t = text();
    std::optional<mdsource::MathHit> hit = offset >= 0 ? mdsource::hitMathAt(t, offset) : std::nullopt;
    if (!hit) {
        const MdTextValue v = value();
        if (v.extent >= 0 && v.extent <= t.size()) hit = mdsource::hitMathAt(t, v.extent);
    }
    if (hit) {
        cardHit_ = hit;
        cardOpenedByTap_ = true;
        placeCard(false);
    } else {
        dismissCard();
    }
}

void MarkdownSourceMode::placeCard(bool keepPosition) {
    if (!field_ || !cardHit_) {
        if (!cardPinned_) dismissCard();
        return;
    }
    const QSizeF overlay = overlaySize();
    cardWidth_ = 0.5 * overlay.width();
    if (cardPinned_ && pinnedPos_) {
        cardPos_ = mdsource::clampPinnedLatexCard(overlay.width(), overlay.height(), *pinnedPos_);
    } else if (keepPosition && pinnedPos_) {
        cardPos_ = *pinnedPos_;
    } else {
        const int mid = std::clamp((cardHit_->start + cardHit_->end) / 2, 0, int(text().size()));
        const QRectF caret = caretRectInScene(mid);
        cardPos_ = mdsource::placeLatexCard(overlay.width(), overlay.height(), QPointF(caret.center().x(), caret.top()),
                                            QPointF(caret.center().x(), caret.bottom()));
    }
    cardShown_ = true;
    watchOutsidePresses();
    Q_EMIT cardChanged();
}

void MarkdownSourceMode::watchOutsidePresses() {
    QObject* window = field_ ? field_->window() : nullptr;
    if (watchedWindow_ == window) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window) window->installEventFilter(this);
}

bool MarkdownSourceMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::MouseButtonPress && cardShown_ && !cardPinned_) {
        const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
        if (!QRectF(cardPos_, QSizeF(cardWidth_, cardHeight_)).contains(at)) cardDismissByUser();
    }
    return QObject::eventFilter(watched, event);
}

void MarkdownSourceMode::dismissCard() {
    if (cardPinned_) return;
    cardTimers_->hide.reset();
    cardOpenedByTap_ = false;
    cardOver_ = false;
    if (!cardShown_ && !cardHit_) return;
    cardShown_ = false;
    cardHit_.reset();
    Q_EMIT cardChanged();
}

void MarkdownSourceMode::pointerExit() {
    if (cardOpenedByTap_) return;
    QPointer<MarkdownSourceMode> self = this;
    cardTimers_->hide = timers_->startSingleShot(std::chrono::milliseconds(120), [self] {
        if (self && !self->cardOver_) self->dismissCard();
    });
}

void MarkdownSourceMode::cardPinToggle() {
    cardTimers_->hide.reset();
    cardOver_ = true;
    if (cardPinned_) {
        cardPinned_ = false;
        pinnedPos_.reset();
        dismissCard();
        return;
    }
    cardPinned_ = true;
    pinnedPos_ = cardPos_;
    placeCard(true);
}

void MarkdownSourceMode::cardClose() {
    cardPinned_ = false;
    pinnedPos_.reset();
    dismissCard();
}

void MarkdownSourceMode::cardDismissByUser() {
    cardPinned_ = false;
    pinnedPos_.reset();
    cardOpenedByTap_ = false;
    dismissCard();
}

void MarkdownSourceMode::cardDrag(double dx, double dy) {
    if (!cardPinned_) return;
    pinnedPos_ = pinnedPos_.value_or(cardPos_) + QPointF(dx, dy);
    placeCard(true);
}

void MarkdownSourceMode::cardWheel(double dy) {
    cardZoom_ = mdsource::latexZoomStep(cardZoom_, dy);
    placeCard(true);
}

void MarkdownSourceMode::cardHover(bool over) {
    cardOver_ = over;
    if (over) cardTimers_->hide.reset();
}

// ---- Look ---------------------------------------------------------------------------------

QColor MarkdownSourceMode::inkFor(const QColor& paper) {
    return QVrelativeLuminance(paper) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor MarkdownSourceMode::lineColor() const {
    return look_.lineColorHex.isEmpty() ? QColor(0, 0, 0, 26) : QVcolorFromHex(look_.lineColorHex);
}

QColor MarkdownSourceMode::paperColor() const {
    return look_.paperColorHex.isEmpty() ? QColor(Qt::white) : QVcolorFromHex(look_.paperColorHex);
}

QColor MarkdownSourceMode::menuPaper() const {
    return look_.paperColorHex.isEmpty() ? QColor(Qt::white) : QVcolorFromHex(look_.paperColorHex);
}

QColor MarkdownSourceMode::menuInk() const { return inkFor(menuPaper()); }

QColor MarkdownSourceMode::cardPaper() const { return QVcolorFromHex(look_.paperColorHex); }

QColor MarkdownSourceMode::cardInk() const { return inkFor(cardPaper()); }

QVariantMap MarkdownSourceMode::texts() const {
    auto t = [](const char* en, const char16_t* zh) { return bilingual(QString::fromLatin1(en), QString::fromUtf16(zh)); };
    return {
        {QStringLiteral("hint"), t("Start writing...", u"开始写作...")},
        {QStringLiteral("search"), t("Search", u"搜索") + QStringLiteral("...")},
        {QStringLiteral("replace"), t("Replace", u"替换") + QStringLiteral(" ...")},
        {QStringLiteral("previous"), t("Previous", u"上一步") + QStringLiteral(" (Shift+Enter)")},
        {QStringLiteral("next"), t("Next", u"下一步") + QStringLiteral(" (Enter)")},
        {QStringLiteral("close"), t("Close", u"关闭") + QStringLiteral(" (Esc)")},
        {QStringLiteral("replaceOne"), t("Replace", u"替换")},
        {QStringLiteral("replaceAll"), t("Replace All", u"替换全部")},
        {QStringLiteral("cardTitle"), t("LaTeX Preview", u"LaTeX 预览")},
        {QStringLiteral("pin"), t("Pin Preview", u"固定预览")},
        {QStringLiteral("unpin"), t("Unpin", u"取消固定")},
        {QStringLiteral("cardClose"), t("Close", u"关闭")},
    };
}
