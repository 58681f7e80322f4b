#include "ui/slides/slides_presentation_screen_state.h"

#include "ui/slides/slide_deck_export.h"
#include <QtQuick/QQuickItem>

#include "core/images/image_compression_service.h"
#include "models/slides/deck_in_note.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

#include <algorithm>

namespace tessik::detail_slides_screen {

bool isDeckPictureExtension(const QString& ext) {
    static const QStringList known{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
                                   QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic")};
    return known.contains(ext);
}

QImage decodePicture(const QByteArray& bytes) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    return reader.read();
}

// The deck data of the block of that key, when it still is a deck block.
std::optional<Json> deckDataOfBlock(const Json& primary, const QString& key) {
    if (!primary.is_object() || !primary.contains("doc") || !primary["doc"].is_object()) return std::nullopt;
    const Json& doc = primary["doc"];
    if (!doc.contains("blocks") || !doc["blocks"].is_object()) return std::nullopt;
    const std::string k = json::toStd(key);
    if (!doc["blocks"].contains(k)) return std::nullopt;
    const Json& block = doc["blocks"][k];
    if (!block.is_object() || block.value("type", Json()) != "deck" || !block.contains("content") ||
        !block["content"].is_object() || !block["content"].contains("deck_data") ||
        !block["content"]["deck_data"].is_object()) {
        return std::nullopt;
    }
    return block["content"]["deck_data"];
}

struct LayoutName {
    const char* name;
    const char* en;
    const char* zh;
    const char* icon;
};
constexpr LayoutName kLayouts[] = {
    {"cover", "Cover", "封面", "crop_original"},          {"section", "Section", "章节", "segment"},
    {"bullets", "Bullets", "要点", "format_list_bulleted"}, {"image_text", "Image + text", "图文", "view_sidebar"},
    {"two_column", "Two columns", "双栏", "view_column"},   {"quote", "Quote", "引用", "format_quote"},
    {"table", "Table", "表格", "table_chart"},              {"emphasis", "Big number", "大数字", "format_size"},
    {"closing", "Closing", "结尾", "flag"},
};

}  // namespace tessik::detail_slides_screen

DeckImageUpload prepareDeckImage(const QByteArray& input, const QString& fileName, const CompressionResult& compressed) {
    using namespace tessik::detail_slides_screen;
    const QPair<QString, QString> kind = deckImageExtAndMime(fileName, compressed.compressed);
    DeckImageUpload out{compressed.bytes, kind.first, kind.second};
    if (compressed.compressed || isDeckPictureExtension(kind.first)) return out;
    // A picture of a kind the deck does not list (a TIFF) would be named by
    // its own extension but typed as PNG: it is written as the PNG it is typed.
    const QImage picture = decodePicture(input);
    if (picture.isNull()) {
        // Without a reader for it here, it keeps its bytes and its own type.
        if (out.extension == QLatin1String("tiff") || out.extension == QLatin1String("tif")) out.mime = QStringLiteral("image/tiff");
        return out;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG") || png.isEmpty()) return out;
    return {png, QStringLiteral("png"), QStringLiteral("image/png")};
}

// The writes of one note's deck: one at a time, the newest deck after the
// one that runs. It outlives the screen, so a deck left unsaved at the end is
// still written, in its turn.
struct SlidesPresentationScreenState::Writes {
    std::shared_ptr<DeckNoteStore> store;
    QString noteId;
    QString blockKey;
    QString noteTitle;
    std::optional<Json> baseline;  // the deck data last read or written here
    std::optional<Json> pending;   // the newest deck not yet handed to the store
    bool running = false;
    std::function<void(bool written, const QString& failure, std::optional<QString> kept)> report;

    static QCoro::Task<void> run(std::shared_ptr<Writes> w) {
        w->running = true;
        while (w->pending) {
            Json data = std::move(*w->pending);
            w->pending.reset();
            const NoteService::DeckBlockWrite result = co_await w->store->writeDeck(data, w->noteId, w->blockKey, w->baseline);
            if (!result.written) {
                // Kept for the next try, unless a newer deck came meanwhile.
                if (!w->pending) w->pending = std::move(data);
                w->running = false;
                if (w->report) w->report(false, result.failure, std::nullopt);
                co_return;
            }
            w->baseline = data;
            std::optional<QString> kept;
            if (result.replaced) {
                const QString title = w->noteTitle.trimmed().isEmpty()
                                          ? bilingual(QStringLiteral("Slides (other version)"), QStringLiteral("幻灯片（另一版本）"))
                                          : w->noteTitle + bilingual(QStringLiteral(" (other version)"), QStringLiteral("（另一版本）"));
                kept = co_await w->store->keepOtherVersion(*result.replaced, title);
                if (!kept) kept = QString();
            }
            const bool last = !w->pending;
            if (last) w->running = false;
            if (w->report) w->report(true, QString(), kept);
            if (last) co_return;
        }
        w->running = false;
    }
};

SlidesPresentationScreenState::SlidesPresentationScreenState(QObject* parent)
    : SlidesPresentationScreenState(Deps{}, parent) {}

SlidesPresentationScreenState::SlidesPresentationScreenState(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.store) deps_.store = std::make_shared<NoteServiceDeckStore>();
    if (!deps_.timers) deps_.timers = TimerSource::system();
    if (!deps_.nowUs) deps_.nowUs = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };
    if (!deps_.pickImage) {
        deps_.pickImage = []() -> QCoro::Task<std::optional<QString>> {
            co_return co_await FileOpenDialog::instance().pickFile(imageFileKinds());
        };
    }
    deps_.store->watch(this, [this](const QString& id) { onNoteChanged(id); });
    setUpAi();
}

SlidesPresentationScreenState::~SlidesPresentationScreenState() {
    *alive_ = false;
    releaseAi();
    saveTimer_.reset();
    chromeTimer_.reset();
    tickTimer_.reset();
    if (!writes_) return;
    writes_->report = nullptr;
    if (deck_ && dirty_) {
        writes_->pending = deck_->toJson();
        if (!writes_->running) Writes::run(writes_);
    }
}

void SlidesPresentationScreenState::setNoteId(const QString& id) {
    if (id == noteId_) return;
    if (started_) {
        // The deck shown so far goes to the note it came from.
        flushNow();
        if (writes_) writes_->report = nullptr;
        writes_.reset();
        deck_.reset();
        media_.clear();
        mediaStates_.clear();
        if (editing_) {
            editing_ = false;
            Q_EMIT editingChanged();
        }
        setStatus(QString());
        loading_ = true;
        Q_EMIT loadedChanged();
        ++revision_;
        Q_EMIT deckChanged();
    }
    noteId_ = id;
    Q_EMIT noteIdChanged();
    index_ = 0;
    Q_EMIT indexChanged();
    started_ = true;
    load();
}

void SlidesPresentationScreenState::setNoteTitle(const QString& title) {
    if (title == noteTitle_) return;
    noteTitle_ = title;
    if (writes_) writes_->noteTitle = title;
    Q_EMIT noteTitleChanged();
}

void SlidesPresentationScreenState::setCanEdit(bool canEdit) {
    if (canEdit == canEdit_) return;
    canEdit_ = canEdit;
    if (!canEdit_ && editing_) toggleEdit();
    Q_EMIT canEditChanged();
}

QCoro::Task<void> SlidesPresentationScreenState::load() {
    using namespace tessik::detail_slides_screen;
    const quint64 turn = ++loadTurn_;
    const QString id = noteId_;
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<DeckNoteStore> store = deps_.store;
    std::optional<Json> primary;
    try {
        primary = co_await store->readPrimaryJson(id);
    } catch (...) {
        primary.reset();
    }
    // A load for a note shown no longer is dropped.
    if (!*alive || turn != loadTurn_) co_return;
    std::optional<DeckBlockRef> found = primary ? findDeckBlock(*primary) : std::nullopt;
    if (found) {
        try {
            deck_ = DeckSpec::fromJson(found->deckData);
        } catch (...) {
            deck_.reset();
        }
    }
    if (deck_) {
        writes_ = std::make_shared<Writes>();
        writes_->store = store;
        writes_->noteId = id;
        writes_->blockKey = found->blockKey;
        writes_->noteTitle = noteTitle_;
        writes_->baseline = found->deckData;
        writes_->report = [this](bool written, const QString& failure, std::optional<QString> kept) {
            reportWrite(written, failure, std::move(kept));
        };
    }
    loading_ = false;
    index_ = std::clamp(index_, 0, std::max(0, count() - 1));
    ++revision_;
    Q_EMIT loadedChanged();
    Q_EMIT deckChanged();
    Q_EMIT indexChanged();
}

bool SlidesPresentationScreenState::hasUnsaved() const {
    return dirty_ || (writes_ && (writes_->pending || writes_->running));
}

bool SlidesPresentationScreenState::writesIdle() const {
    return !saveTimer_ && !dirty_ && (!writes_ || (!writes_->running && !writes_->pending));
}

void SlidesPresentationScreenState::changed() {
    ++revision_;
    Q_EMIT deckChanged();
    const bool was = hasUnsaved();
    dirty_ = true;
    scheduleSave(kSaveDelay);
    if (!was) Q_EMIT savedChanged();
}

void SlidesPresentationScreenState::scheduleSave(std::chrono::milliseconds delay) {
    saveTimer_ = deps_.timers->startSingleShot(delay, [this] {
        saveTimer_.reset();
        flushNow();
    });
}

void SlidesPresentationScreenState::flushNow() {
    saveTimer_.reset();
    if (!writes_ || !deck_) return;
    if (dirty_) {
        writes_->pending = deck_->toJson();
        dirty_ = false;
    }
    if (writes_->pending && !writes_->running) Writes::run(writes_);
}

void SlidesPresentationScreenState::reportWrite(bool written, const QString& failure, std::optional<QString> kept) {
    if (!written) {
        setStatus(bilingual(QStringLiteral("The slides could not be saved: "), QStringLiteral("幻灯片未能保存：")) +
                  (failure.isEmpty() ? bilingual(QStringLiteral("unknown error"), QStringLiteral("未知错误")) : failure) +
                  bilingual(QStringLiteral(" Trying again…"), QStringLiteral(" 将重试…")));
        failureShown_ = true;
        // Tried again on its own; a change in between tries sooner.
        if (!saveTimer_) scheduleSave(kRetryDelay);
        Q_EMIT savedChanged();
        return;
    }
    if (kept) {
        setStatus(kept->isEmpty()
                      ? bilingual(QStringLiteral("These slides were also changed elsewhere. Your version is saved; the other "
                                                 "version could not be kept."),
                                  QStringLiteral("这些幻灯片也在别处被修改。已保存你的版本；另一版本未能保留。"))
                      : bilingual(QStringLiteral("These slides were also changed elsewhere. Your version is saved; the other "
                                                 "version is kept as a note of its own."),
                                  QStringLiteral("这些幻灯片也在别处被修改。已保存你的版本；另一版本已另存为一篇笔记。")));
        failureShown_ = false;
        if (!kept->isEmpty()) Q_EMIT otherVersionKept(*kept);
    } else if (changedWhileBusy_ && !hasUnsaved()) {
        changedWhileBusy_ = false;
        reloadIfUnchangedHere();
    }
    if (!kept && failureShown_ && !hasUnsaved()) {
        failureShown_ = false;
        setStatus(QString());
    }
    Q_EMIT savedChanged();
}

void SlidesPresentationScreenState::setStatus(const QString& text) {
    if (text == status_) return;
    status_ = text;
    Q_EMIT statusChanged();
}

void SlidesPresentationScreenState::onNoteChanged(const QString& id) {
    if (id != noteId_ || loading_ || !deck_) return;
    // Looked at again once this screen's own writes are done.
    if (hasUnsaved()) {
        changedWhileBusy_ = true;
        return;
    }
    reloadIfUnchangedHere();
}

QCoro::Task<void> SlidesPresentationScreenState::reloadIfUnchangedHere() {
    using namespace tessik::detail_slides_screen;
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<Writes> writes = writes_;
    std::optional<Json> primary;
    try {
        primary = co_await deps_.store->readPrimaryJson(writes->noteId);
    } catch (...) {
        co_return;
    }
    // Edits made meanwhile win; their write keeps the other deck.
    if (!*alive || writes != writes_ || hasUnsaved() || !primary) co_return;
    const std::optional<Json> stored = deckDataOfBlock(*primary, writes->blockKey);
    if (!stored || stored == writes->baseline) co_return;
    try {
        deck_ = DeckSpec::fromJson(*stored);
    } catch (...) {
        co_return;
    }
    writes->baseline = stored;
    index_ = std::clamp(index_, 0, std::max(0, count() - 1));
    ++revision_;
    Q_EMIT deckChanged();
    Q_EMIT indexChanged();
}

void SlidesPresentationScreenState::setIndex(int index) {
    // A host's slide given before the deck is read is held until it is.
    const int clamped = loading_ ? std::max(0, index) : std::clamp(index, 0, std::max(0, count() - 1));
    if (clamped == index_) return;
    index_ = clamped;
    Q_EMIT indexChanged();
}

void SlidesPresentationScreenState::setNotesVisible(bool visible) {
    if (visible == notesVisible_) return;
    notesVisible_ = visible;
    Q_EMIT notesVisibleChanged();
}

void SlidesPresentationScreenState::setPresenterMode(bool on) {
    if (on == presenterMode_) return;
    presenterMode_ = on;
    Q_EMIT presenterModeChanged();
    showsTime(on || consoleShown_);
}

void SlidesPresentationScreenState::setConsoleShown(bool shown) {
    if (shown == consoleShown_) return;
    consoleShown_ = shown;
    showsTime(shown || presenterMode_);
}

void SlidesPresentationScreenState::showsTime(bool shown) {
    if (shown && !stopwatchStartUs_) stopwatchStartUs_ = deps_.nowUs();
    Q_EMIT elapsedChanged();
    tickTimer_.reset();
    if (shown) tick();
}

void SlidesPresentationScreenState::tick() {
    // Once a second, and only while the layout that shows the time is up.
    tickTimer_ = deps_.timers->startSingleShot(std::chrono::seconds(1), [this] {
        if (!presenterMode_ && !consoleShown_) return;
        Q_EMIT elapsedChanged();
        tick();
    });
}

void SlidesPresentationScreenState::resetStopwatch() {
    stopwatchStartUs_ = deps_.nowUs();
    Q_EMIT elapsedChanged();
}

qint64 SlidesPresentationScreenState::elapsedUs() const {
    return stopwatchStartUs_ ? std::max<qint64>(0, deps_.nowUs() - *stopwatchStartUs_) : 0;
}

QString SlidesPresentationScreenState::formatElapsed(qint64 us) {
    const qint64 total = us / 1000000;
    const qint64 h = total / 3600, m = (total / 60) % 60, sec = total % 60;
    const QString ms = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
    return h > 0 ? QStringLiteral("%1:").arg(h) + ms : ms;
}

void SlidesPresentationScreenState::toggleEdit() {
    if (!editing_ && (!canEdit_ || !hasDeck())) return;
    editing_ = !editing_;
    Q_EMIT editingChanged();
    bumpChrome();
    Q_EMIT chromeVisibleChanged();
    if (!editing_) flushNow();
}

void SlidesPresentationScreenState::bumpChrome() {
    chromeTimer_.reset();
    if (!chromeVisible_) {
        chromeVisible_ = true;
        Q_EMIT chromeVisibleChanged();
    }
    if (editing_) return;
    chromeTimer_ = deps_.timers->startSingleShot(kChromeHideDelay, [this] {
        chromeTimer_.reset();
        chromeVisible_ = false;
        Q_EMIT chromeVisibleChanged();
    });
}

DeckSlide* SlidesPresentationScreenState::slideAt(int s) {
    if (!deck_ || s < 0 || s >= deck_->slides.size()) return nullptr;
    return &deck_->slides[s];
}

void SlidesPresentationScreenState::addSlide() {
    if (!deck_) return;
    const int at = std::clamp(index_ + 1, 0, count());
    DeckSlide slide;
    slide.id = QStringLiteral("s_") + QString::number(deps_.nowUs());
    slide.layout = QStringLiteral("bullets");
    deck_->slides.insert(at, slide);
    index_ = at;
    Q_EMIT indexChanged();
    changed();
}

void SlidesPresentationScreenState::deleteSlide(int index) {
    if (!deck_ || index < 0 || index >= count() || count() <= 1) return;
    deck_->slides.removeAt(index);
    if (index_ >= count()) {
        index_ = count() - 1;
        Q_EMIT indexChanged();
    }
    changed();
}

void SlidesPresentationScreenState::reorderSlide(int from, int gap) {
    if (!deck_ || from < 0 || from >= count()) return;
    index_ = reorderDeckSlides(deck_->slides, from, gap);
    Q_EMIT indexChanged();
    changed();
}

void SlidesPresentationScreenState::setCurrentLayout(const QString& layout) {
    DeckSlide* slide = slideAt(index_);
    if (!slide || slide->layout == layout) return;
    slide->layout = layout;
    changed();
}

void SlidesPresentationScreenState::setTitle(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s); slide && slide->title != text) {
        slide->title = text;
        changed();
    }
}

void SlidesPresentationScreenState::setSubtitle(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s)) {
        const std::optional<QString> value = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        if (slide->subtitle == value) return;
        slide->subtitle = value;
        changed();
    }
}

void SlidesPresentationScreenState::setBody(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s)) {
        const std::optional<QString> value = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        if (slide->body == value) return;
        slide->body = value;
        changed();
    }
}

void SlidesPresentationScreenState::setQuoteText(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s); slide && slide->body != std::optional<QString>(text)) {
        // Kept even when empty: the quote then does not fall back to the title.
        slide->body = text;
        changed();
    }
}

void SlidesPresentationScreenState::setEmphasisValue(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s)) {
        if (!slide->emphasis) slide->emphasis = DeckEmphasis{};
        slide->emphasis->value = text;
        changed();
    }
}

void SlidesPresentationScreenState::setEmphasisLabel(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s)) {
        if (!slide->emphasis) slide->emphasis = DeckEmphasis{};
        slide->emphasis->label = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        changed();
    }
}

void SlidesPresentationScreenState::setBulletText(int s, int bullet, const QString& text) {
    DeckSlide* slide = slideAt(s);
    if (!slide || bullet < 0 || bullet >= slide->bullets.size() || slide->bullets[bullet].text == text) return;
    slide->bullets[bullet].text = text;
    changed();
}

void SlidesPresentationScreenState::addBullet(int s) {
    if (DeckSlide* slide = slideAt(s)) {
        slide->bullets.append(DeckBullet{});
        changed();
    }
}

void SlidesPresentationScreenState::removeBullet(int s, int bullet) {
    DeckSlide* slide = slideAt(s);
    if (!slide || bullet < 0 || bullet >= slide->bullets.size()) return;
    slide->bullets.removeAt(bullet);
    changed();
}

void SlidesPresentationScreenState::setSpeakerNotes(int s, const QString& text) {
    if (DeckSlide* slide = slideAt(s); slide && slide->speakerNotes != text) {
        slide->speakerNotes = text;
        changed();
    }
}

void SlidesPresentationScreenState::createTable(int s) {
    if (DeckSlide* slide = slideAt(s)) {
        slide->table = newDeckTable();
        changed();
    }
}

namespace tessik::detail_slides_screen {
// The rows list of a slide's table, made when the table has none.
Json* rowsOf(DeckSlide& slide) {
    if (!slide.table || !slide.table->is_object()) return nullptr;
    Json& table = *slide.table;
    if (!table.contains("rows") || !table["rows"].is_array()) return nullptr;
    return &table["rows"];
}
}  // namespace tessik::detail_slides_screen

void SlidesPresentationScreenState::setCell(int s, int row, int column, const QString& text) {
    DeckSlide* slide = slideAt(s);
    Json* rows = slide ? tessik::detail_slides_screen::rowsOf(*slide) : nullptr;
    if (rows && setDeckTableCell(*rows, row, column, text)) changed();
}

void SlidesPresentationScreenState::addTableRow(int s) {
    DeckSlide* slide = slideAt(s);
    if (Json* rows = slide ? tessik::detail_slides_screen::rowsOf(*slide) : nullptr) addDeckTableRow(*rows);
    if (slide) changed();
}

void SlidesPresentationScreenState::addTableColumn(int s) {
    DeckSlide* slide = slideAt(s);
    if (Json* rows = slide ? tessik::detail_slides_screen::rowsOf(*slide) : nullptr) addDeckTableColumn(*rows);
    if (slide) changed();
}

void SlidesPresentationScreenState::removeTableRow(int s, int row) {
    DeckSlide* slide = slideAt(s);
    if (Json* rows = slide ? tessik::detail_slides_screen::rowsOf(*slide) : nullptr) removeDeckTableRow(*rows, row);
    if (slide) changed();
}

void SlidesPresentationScreenState::removeTableColumn(int s, int column) {
    DeckSlide* slide = slideAt(s);
    if (Json* rows = slide ? tessik::detail_slides_screen::rowsOf(*slide) : nullptr) removeDeckTableColumn(*rows, column);
    if (slide) changed();
}

void SlidesPresentationScreenState::pickMedia(const QString& resourceId) {
    DeckSlide* slide = slideAt(index_);
    if (!slide) return;
    slide->media = DeckMedia{resourceId, deckImageExtAndMime(resourceId, false).second, std::nullopt, QStringLiteral("contain")};
    changed();
}

void SlidesPresentationScreenState::removeMedia() {
    DeckSlide* slide = slideAt(index_);
    if (!slide) return;
    slide->media.reset();
    changed();
}

void SlidesPresentationScreenState::setMediaFit(const QString& fit) {
    DeckSlide* slide = slideAt(index_);
    if (!slide || !slide->media || slide->media->fit == fit) return;
    slide->media->fit = fit;
    changed();
}

void SlidesPresentationScreenState::importMedia() { importMediaNow(); }

QCoro::Task<void> SlidesPresentationScreenState::importMediaNow() {
    QPointer<SlidesPresentationScreenState> self = this;
    const auto done = [&] {
        if (self) Q_EMIT self->importDone();
    };
    try {
        const std::optional<QString> path = co_await deps_.pickImage();
        if (!self || !path || path->isEmpty()) {
            done();
            co_return;
        }
        QFile file(*path);
        const QByteArray input = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (input.isEmpty()) {
            done();
            co_return;
        }
        const CompressionResult compressed =
            co_await ImageCompressionService::instance().compress(input, kMediaMaxSide, kMediaQuality);
        if (!self) co_return;
        const DeckImageUpload upload = prepareDeckImage(input, QFileInfo(*path).fileName(), compressed);
        const QString name = QStringLiteral("deck_%1.%2").arg(deps_.nowUs()).arg(upload.extension);
        std::shared_ptr<DeckNoteStore> store = deps_.store;
        const QString noteId = noteId_;
        const std::optional<QString> stored = co_await store->saveAttachment(upload.bytes, name, noteId);
        if (!self || !stored || noteId != noteId_) {
            done();
            co_return;
        }
        // On the slide shown now, which may not be the one shown at the start.
        if (DeckSlide* slide = slideAt(index_)) {
            slide->media = DeckMedia{name, upload.mime, std::nullopt, QStringLiteral("contain")};
            changed();
        }
    } catch (...) {
        qDebug().noquote() << "[Slides] import failed:" << failureMessage(std::current_exception());
    }
    done();
}

void SlidesPresentationScreenState::listMedia() {
    [](QPointer<SlidesPresentationScreenState> self, std::shared_ptr<DeckNoteStore> store, QString id) -> QCoro::Task<void> {
        QStringList names;
        try {
            names = co_await store->listAttachments(id);
        } catch (...) {
        }
        if (self && self->noteId_ == id) Q_EMIT self->mediaListed(names);
    }(this, deps_.store, noteId_);
}

int SlidesPresentationScreenState::mediaState(const QString& resourceId) {
    // A name from a deck written elsewhere stays inside the note's attachments.
    if (resourceId.isEmpty() || resourceId.contains(QLatin1Char('/')) || resourceId.contains(QLatin1Char('\\')) ||
        resourceId.contains(QLatin1String(".."))) {
        return 2;
    }
    if (const auto it = mediaStates_.constFind(resourceId); it != mediaStates_.constEnd()) return *it;
    mediaStates_.insert(resourceId, 0);
    [](QPointer<SlidesPresentationScreenState> self, std::shared_ptr<DeckNoteStore> store, QString noteId,
       QString resourceId) -> QCoro::Task<void> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await store->readAttachment(noteId, resourceId);
        } catch (...) {
        }
        if (!self || self->noteId_ != noteId) co_return;
        const QImage image = bytes && !bytes->isEmpty() ? tessik::detail_slides_screen::decodePicture(*bytes) : QImage();
        if (!image.isNull()) self->media_.insert(resourceId, image);
        self->mediaStates_.insert(resourceId, image.isNull() ? 2 : 1);
        Q_EMIT self->mediaChanged(resourceId);
    }(this, deps_.store, noteId_, resourceId);
    return mediaStates_.value(resourceId);
}

QVariantMap SlidesPresentationScreenState::slide(int index) const {
    if (!deck_ || index < 0 || index >= deck_->slides.size()) return {};
    return slideForView(deck_->slides[index]);
}

QVariantMap SlidesPresentationScreenState::slideForView(const DeckSlide& s) {
    QVariantList bullets;
    for (const DeckBullet& b : s.bullets) bullets << QVariantMap{{QStringLiteral("text"), b.text}, {QStringLiteral("level"), b.level}};
    QVariantMap out{{QStringLiteral("id"), s.id},
                    {QStringLiteral("layout"), s.layout},
                    {QStringLiteral("title"), s.title},
                    {QStringLiteral("hasSubtitle"), s.subtitle.has_value()},
                    {QStringLiteral("subtitle"), s.subtitle.value_or(QString())},
                    {QStringLiteral("hasBody"), s.body.has_value()},
                    {QStringLiteral("body"), s.body.value_or(QString())},
                    {QStringLiteral("bullets"), bullets},
                    {QStringLiteral("emphasisValue"), s.emphasis ? s.emphasis->value : QString()},
                    {QStringLiteral("emphasisLabel"), s.emphasis ? s.emphasis->label.value_or(QString()) : QString()},
                    {QStringLiteral("mediaId"), s.media ? s.media->resourceId : QString()},
                    {QStringLiteral("mediaFit"), s.media ? s.media->fit : QString()},
                    {QStringLiteral("hasMedia"), s.media.has_value()},
                    {QStringLiteral("speakerNotes"), s.speakerNotes},
                    {QStringLiteral("sourceNoteIds"), s.sourceNoteIds}};
    // Table rows as texts, every row as long as the longest; a row that is
    // not a list is marked so that typing into it is not offered.
    QVariantList rows;
    QVariantList rowIsList;
    int columns = 0;
    const Json* list = nullptr;
    if (s.table && s.table->is_object() && s.table->contains("rows") && (*s.table)["rows"].is_array()) {
        list = &(*s.table)["rows"];
        columns = std::max(1, deckTableColumnCount(*list));
        for (const Json& row : *list) {
            QStringList cells;
            if (row.is_array()) {
                for (const Json& c : row) cells << (c.is_string() ? json::toQ(c.get<std::string>()) : c.is_null() ? QString() : json::dumpString(c));
            }
            while (cells.size() < columns) cells << QString();
            rows << cells;
            rowIsList << row.is_array();
        }
    }
    out.insert(QStringLiteral("hasTable"), list != nullptr && !rows.isEmpty());
    out.insert(QStringLiteral("rows"), rows);
    out.insert(QStringLiteral("rowIsList"), rowIsList);
    out.insert(QStringLiteral("columns"), columns);
    return out;
}

QVariantList SlidesPresentationScreenState::layouts() const {
    QVariantList out;
    for (const auto& l : tessik::detail_slides_screen::kLayouts) {
        out << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(l.name)},
                           {QStringLiteral("label"), bilingual(QString::fromUtf8(l.en), QString::fromUtf8(l.zh))},
                           {QStringLiteral("icon"), QString::fromLatin1(l.icon)}};
    }
    return out;
}

QString SlidesPresentationScreenState::sourceLabel(const QString& noteId, const QString& title) const {
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    if (noteId.size() <= 10) return noteId;
    return noteId.left(8) + QStringLiteral("…");
}

QCoro::Task<std::optional<QByteArray>> SlidesPresentationScreenState::resolveMedia(QString resourceId) {
    if (resourceId.isEmpty() || resourceId.contains(QLatin1Char('/')) || resourceId.contains(QLatin1Char('\\')) ||
        resourceId.contains(QLatin1String(".."))) {
        co_return std::nullopt;
    }
    std::shared_ptr<DeckNoteStore> store = deps_.store;
    const QString noteId = noteId_;
    std::optional<QByteArray> bytes = co_await store->readAttachment(noteId, resourceId);
    co_return bytes;
}

void SlidesPresentationScreenState::exportDeck(const QString& format, QQuickItem* from) {
    if (!deck_ || deck_->slides.isEmpty()) return;
    QPointer<SlidesPresentationScreenState> self(this);
    SlideMediaResolver resolver = [self](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        if (!self) co_return std::nullopt;
        std::optional<QByteArray> bytes = co_await self->resolveMedia(std::move(id));
        co_return bytes;
    };
    const auto kind = format == QLatin1String("pdf") ? slide_deck_export::Format::pdf : slide_deck_export::Format::pptx;
    QCoro::connect(slide_deck_export::exportDeck(kind, QPointer<QQuickItem>(from), *deck_, noteTitle_, std::move(resolver)), this,
                   [] {});
}
