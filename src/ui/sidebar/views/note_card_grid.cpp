#include "ui/sidebar/views/note_card_grid.h"

#include "services/note_thumbnail_service/note_thumbnail_service.h"

#include "core/app_settings/app_settings.h"
#include "core/app_settings/settings_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace card_grid {

namespace {

constexpr int kPreviewChars = 220;
constexpr int kPreviewBlocks = 8;
const QString kSystemFont = QStringLiteral("系统默认");

bool isHexDigits(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

QString jsonText(const Json& obj, const char* key) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

QString kindIcon(NoteKind kind) {
    switch (kind) {
    case NoteKind::note: return QStringLiteral("article");
    case NoteKind::task: return QStringLiteral("check_circle_outline");
    case NoteKind::project: return QStringLiteral("dashboard");
    case NoteKind::meeting: return QStringLiteral("forum");
    case NoteKind::reference: return QStringLiteral("book");
    case NoteKind::journal: return QStringLiteral("edit_calendar");
    }
    return QStringLiteral("article");
}

}  // namespace

QColor parseHex(const QString& text, const QColor& fallback) {
    QString s = text.trimmed();
    if (s.startsWith(u'#')) s.remove(0, 1);
    if (!isHexDigits(s)) return fallback;
    // Three digits read as the editor reads them, each doubled; an opaque
    // colour, never the transparent one their plain value would give.
    if (s.size() == 3) s = QString(s[0]) + s[0] + s[1] + s[1] + s[2] + s[2];
    if (s.size() == 6) s.prepend(QStringLiteral("FF"));
    if (s.size() != 8) return fallback;
    bool ok = false;
    const quint32 argb = s.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(argb) : fallback;
}

QString extractPreview(const Json& primary) {
    if (!primary.is_object() || !primary.contains("doc") || !primary["doc"].is_object()) return {};
    const Json& doc = primary["doc"];
    static const Json kEmptyList = Json::array();
    static const Json kEmptyObject = Json::object();
    const Json& root = doc.contains("root") && doc["root"].is_array() ? doc["root"] : kEmptyList;
    const Json& blocks = doc.contains("blocks") && doc["blocks"].is_object() ? doc["blocks"] : kEmptyObject;
    static const QSet<QString> kTextTypes{QStringLiteral("paragraph"), QStringLiteral("list_item"),
                                          QStringLiteral("todo_item"), QStringLiteral("blockquote"),
                                          QStringLiteral("code_block")};
    QString out;
    int looked = 0;
    for (const Json& idJson : root) {
        if (looked >= kPreviewBlocks || out.size() >= kPreviewChars) break;
        if (!idJson.is_string()) continue;
        const auto it = blocks.find(idJson.get<std::string>());
        if (it == blocks.end() || !it->is_object()) continue;
        ++looked;
        const Json& block = *it;
        if (!block.contains("content") || !block["content"].is_object()) continue;
        if (!kTextTypes.contains(jsonText(block, "type"))) continue;
        const QString text = jsonText(block["content"], "text").trimmed();
        if (text.isEmpty()) continue;
        if (!out.isEmpty()) out += QStringLiteral("  ");
        out += text;
    }
    if (out.size() > kPreviewChars) return out.left(kPreviewChars) + QChar(0x2026);
    return out;
}

VisualAxes loadVisualAxes(const Json* primary, const AppSettings* settings) {
    QString paper = QStringLiteral("#EFF3E8");
    QString ink = QStringLiteral("#2A3420");
    std::optional<QString> family;
    if (settings) {
        paper = settings->editorPaperColorHex;
        ink = settings->editorFontColorHex;
        const QString f = settings->editorFontFamily.value_or(QString());
        if (!f.isEmpty() && f != kSystemFont) family = f;
    }
    if (primary && primary->is_object() && primary->contains("meta") && (*primary)["meta"].is_object()) {
        const Json& meta = (*primary)["meta"];
        if (meta.contains("style_override") && meta["style_override"].is_object()) {
            const Json& o = meta["style_override"];
            if (const QString p = jsonText(o, "paper_color"); !p.isEmpty()) paper = p;
            if (const QString c = jsonText(o, "font_color"); !c.isEmpty()) ink = c;
            if (const QString f = jsonText(o, "font_family"); !f.isEmpty() && f != kSystemFont) family = f;
        }
    }
    // Each axis falls back on its own default: an unreadable ink must not
    // take the paper colour and vanish into it.
    return VisualAxes{parseHex(paper, kPaper), parseHex(ink, kInk), family};
}

QString formatNoteDate(const QDateTime& updated, const QDateTime& now, bool chinese) {
    const qint64 days = updated.msecsTo(now) / (24LL * 60 * 60 * 1000);
    const QDateTime local = updated.toLocalTime();
    if (days < 1) return local.toString(QStringLiteral("HH:mm"));
    if (days <= 6) return QString::number(days) + (chinese ? QStringLiteral("天前") : QStringLiteral(" days ago"));
    return local.toString(QStringLiteral("yyyy-MM-dd"));
}

Geometry gridGeometry(double available) {
    Geometry g;
    g.columns = available >= 280 ? 2 : 1;
    g.width = std::min(available, g.columns * 340.0 + (g.columns - 1) * kSpacing + 2 * kMargin);
    g.left = std::max(0.0, (available - g.width) / 2);
    g.cardWidth = std::max(0.0, (g.width - 2 * kMargin - (g.columns - 1) * kSpacing) / g.columns);
    g.cardHeight = g.cardWidth / 0.72;
    return g;
}

QCoro::Task<PreviewData> loadPreview(std::shared_ptr<NoteEntry> note) {
    PreviewData out;
    std::optional<AppSettings> settings;
    try {
        auto loading = SettingsService::instance().loadApp();
        settings = co_await std::move(loading);
    } catch (...) {
        settings.reset();
    }
    // A locked note shows its lock: nothing of it is read.
    if (!note || note->meta().hasNp) {
        out.axes = loadVisualAxes(nullptr, settings ? &*settings : nullptr);
        co_return out;
    }
    const QString id = note->id();
    std::optional<Json> primary;
    FileService& files = FileService::instance();
    if (files.hasRepo()) {
        try {
            auto reading = files.repo()->readPrimaryJson(id);
            primary = co_await std::move(reading);
        } catch (...) {
            primary.reset();
        }
    }
    QString coverId;
    if (primary) {
        out.previewText = extractPreview(*primary);
        if (primary->contains("meta")) coverId = jsonText((*primary)["meta"], "cover_image_id");
    }
    // The note's thumbnail; the cover stands in when none comes back.
    try {
        auto drawing = NoteThumbnailService::instance().getThumbnail(note);
        if (std::optional<QByteArray> png = co_await std::move(drawing)) out.thumbnail = std::move(*png);
    } catch (...) {
        out.thumbnail.clear();
    }
    if (out.thumbnail.isEmpty() && !coverId.isEmpty()) {
        try {
            auto resolving = files.resolveResource(id, coverId);
            if (const auto r = co_await std::move(resolving)) out.coverImage = r->bytes;
        } catch (...) {
            out.coverImage.clear();
        }
    }
    out.axes = loadVisualAxes(primary ? &*primary : nullptr, settings ? &*settings : nullptr);
    co_return out;
}

}  // namespace card_grid

NoteCardGridModel::NoteCardGridModel(QObject* parent) : QAbstractListModel(parent), loader_(card_grid::loadPreview) {
    connect(&NoteEntryEvents::instance(), &NoteEntryEvents::changed, this, [this](const NoteEntry* note) {
        // Only the entry this model listened to for the id: another entry
        // of the same note (a copy listed elsewhere) is not what it shows.
        const auto it = heardBy_.constFind(note);
        if (it != heardBy_.cend()) noteChanged(*it);
    });
}

NoteCardGridModel::~NoteCardGridModel() { *alive_ = false; }

qint64 NoteCardGridModel::versionOf(const NoteEntry& note) { return note.updated().toMSecsSinceEpoch(); }

void NoteCardGridModel::setContent(QList<std::shared_ptr<NoteEntry>> notes, QString activeFile, QSet<QString> selected,
                                   QDateTime now) {
    const int before = int(notes_.size());
    bool sameCards = notes.size() == notes_.size();
    for (int i = 0; sameCards && i < notes.size(); ++i) sameCards = notes[i]->id() == notes_[i]->id();
    activeFile_ = std::move(activeFile);
    selected_ = std::move(selected);
    now_ = std::move(now);
    heard_.clear();
    heardBy_.clear();
    // The same notes in the same order keep their cards (hover, animations).
    if (sameCards) {
        notes_ = std::move(notes);
        // Kept cards are not built again, so no cardShown comes for them: a
        // shown card whose note was edited meanwhile loads its new version
        // here, or it would wait on a load nobody started.
        for (int i = 0; i < notes_.size(); ++i) {
            if (previews_.contains(notes_[i]->id())) cardShown(i);
        }
        if (!notes_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(notes_.size()) - 1));
        return;
    }
    beginResetModel();
    notes_ = std::move(notes);
    endResetModel();
    if (before != notes_.size()) Q_EMIT countChanged();
}

void NoteCardGridModel::clearPreviews() {
    previews_.clear();
    heard_.clear();
    heardBy_.clear();
    // Loads still running report to a map that no longer knows them.
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
}

int NoteCardGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(notes_.size()); }

QHash<int, QByteArray> NoteCardGridModel::roleNames() const {
    return {{NoteIdRole, "noteId"},     {FileRole, "file"},         {TitleRole, "title"},
            {KindIconRole, "kindIcon"}, {PinnedRole, "pinned"},     {LockedRole, "locked"},
            {DateRole, "dateText"},     {TagsRole, "tags"},         {MoreTagsRole, "moreTags"},
            {ActiveRole, "active"},     {SelectedRole, "selected"}, {LoadingRole, "loading"},
            {PreviewRole, "preview"},   {PaperRole, "paper"},       {InkRole, "ink"},
            {FontFamilyRole, "fontFamily"}, {ImageRole, "image"}};
}

QVariant NoteCardGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= notes_.size()) return {};
    const NoteEntry& n = *notes_[index.row()];
    const std::shared_ptr<Preview> p = previews_.value(n.id());
    const bool ready = p && p->done && p->version == versionOf(n);
    switch (role) {
    case NoteIdRole: return n.id();
    case FileRole: return n.file();
    case TitleRole: {
        const QString t = n.title().trimmed();
        return t.isEmpty() ? bilingual(QStringLiteral("(Untitled)"), QStringLiteral("(无标题)")) : t;
    }
    case KindIconRole: return card_grid::kindIcon(n.meta().kind);
    case PinnedRole: return n.meta().pinned;
    case LockedRole: return n.meta().hasNp;
    case DateRole: return card_grid::formatNoteDate(n.updated(), now_, interfaceIsChinese());
    case TagsRole: return QStringList(n.tags().mid(0, 2));
    case MoreTagsRole: return std::max(0, int(n.tags().size()) - 2);
    case ActiveRole: return !activeFile_.isEmpty() && n.isFile(activeFile_);
    case SelectedRole: return selected_.contains(n.file());
    case LoadingRole: return !ready;
    case PreviewRole: return ready ? p->data.previewText : QString();
    case PaperRole: return ready ? p->data.axes.paper : card_grid::kPaper;
    case InkRole: return ready ? p->data.axes.ink : card_grid::kInk;
    case FontFamilyRole: return ready ? p->data.axes.fontFamily.value_or(QString()) : QString();
    case ImageRole: {
        if (!p || n.meta().hasNp) return QString();
        const QByteArray& bytes = !ready ? p->earlierImage : p->data.thumbnail.isEmpty() ? p->data.coverImage : p->data.thumbnail;
        return bytes.isEmpty() ? QString() : QStringLiteral("data:image;base64,") + QString::fromLatin1(bytes.toBase64());
    }
    default: return {};
    }
}

void NoteCardGridModel::cardShown(int row) {
    if (row < 0 || row >= notes_.size()) return;
    const std::shared_ptr<NoteEntry> note = notes_[row];
    const qint64 version = versionOf(*note);
    listenTo(note);
    if (const auto p = previews_.value(note->id()); p && p->version == version) return;
    replacePreview(note->id(), version);
    ++loadsStarted_;
    load(note, version);
}

std::shared_ptr<NoteCardGridModel::Preview> NoteCardGridModel::replacePreview(const QString& id, qint64 version) {
    auto entry = std::make_shared<Preview>();
    entry->version = version;
    // Every edit is a new version: its card keeps the old picture rather than
    // blinking to the loading ring while the new one is drawn.
    if (const std::shared_ptr<Preview> before = previews_.value(id)) {
        const QByteArray& shown = before->data.thumbnail.isEmpty() ? before->data.coverImage : before->data.thumbnail;
        entry->earlierImage = before->done ? shown : before->earlierImage;
    }
    previews_.insert(id, entry);
    return entry;
}

void NoteCardGridModel::listenTo(const std::shared_ptr<NoteEntry>& note) {
    const QString id = note->id();
    if (heard_.contains(id)) return;
    heard_.insert(id);
    heardBy_.insert(note.get(), id);
}

void NoteCardGridModel::noteChanged(const QString& id) {
    if (!previews_.contains(id)) return;
    for (int i = 0; i < notes_.size(); ++i) {
        if (notes_[i]->id() != id) continue;
        // Read again even at the same change time: what was read may predate the save.
        replacePreview(id, versionOf(*notes_[i]));
        ++loadsStarted_;
        listenTo(notes_[i]);
        load(notes_[i], versionOf(*notes_[i]));
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at);
        return;
    }
}

QCoro::Task<void> NoteCardGridModel::load(std::shared_ptr<NoteEntry> note, qint64 version) {
    std::weak_ptr<bool> alive = alive_;
    const QString id = note->id();
    auto loading = loader_(note);
    card_grid::PreviewData data = co_await std::move(loading);
    if (alive.expired() || !*alive.lock()) co_return;
    const auto p = previews_.value(id);
    // A newer version took the entry meanwhile; its own load fills it.
    if (!p || p->version != version) co_return;
    p->data = std::move(data);
    p->done = true;
    previewReady(id, version);
}

void NoteCardGridModel::previewReady(const QString& id, qint64 version) {
    for (int i = 0; i < notes_.size(); ++i) {
        if (notes_[i]->id() == id && versionOf(*notes_[i]) == version) {
            const QModelIndex at = index(i);
            Q_EMIT dataChanged(at, at);
        }
    }
}

QString NoteCardGridModel::fileAt(int row) const {
    return row >= 0 && row < notes_.size() ? notes_[row]->file() : QString();
}

QVariantMap NoteCardGridModel::geometry(double available) const {
    const card_grid::Geometry g = card_grid::gridGeometry(available);
    return {{QStringLiteral("columns"), g.columns}, {QStringLiteral("width"), g.width},
            {QStringLiteral("left"), g.left},       {QStringLiteral("cardWidth"), g.cardWidth},
            {QStringLiteral("cardHeight"), g.cardHeight}};
}
