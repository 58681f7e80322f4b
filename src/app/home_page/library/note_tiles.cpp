#include "app/home_page/library/note_tiles.h"

#include "core/library/icon_colors.h"
#include "core/library/library_entries.h"
#include "core/library/library_text.h"
#include "models/note_model.h"

#include <QtGui/QColor>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <utility>

namespace note_tiles {

QString kindIcon(NoteKind kind) {
    switch (kind) {
    case NoteKind::note: return QStringLiteral("article");
    case NoteKind::task: return QStringLiteral("check_circle");
    case NoteKind::project: return QStringLiteral("dashboard");
    case NoteKind::meeting: return QStringLiteral("forum");
    case NoteKind::reference: return QStringLiteral("book");
    case NoteKind::journal: return QStringLiteral("edit_calendar");
    }
    return QStringLiteral("article");
}

QString highlightHtml(const QString& text, const QString& highlight, const QString& color) {
    if (highlight.trimmed().isEmpty()) return QString();
    const auto ranges = library::highlightRanges(text, highlight);
    if (ranges.isEmpty()) return QString();
    QColor c(color);
    if (!c.isValid()) c = QColor(QStringLiteral("#FFEB3B"));
    const QString bg = QStringLiteral("rgba(%1,%2,%3,0.35)").arg(c.red()).arg(c.green()).arg(c.blue());
    QString out;
    qsizetype at = 0;
    for (const auto& [start, length] : ranges) {
        out += text.mid(at, start - at).toHtmlEscaped();
        out += QStringLiteral("<span style=\"background-color:%1;font-weight:500\">").arg(bg);
        out += text.mid(start, length).toHtmlEscaped();
        out += QStringLiteral("</span>");
        at = start + length;
    }
    out += text.mid(at).toHtmlEscaped();
    return out;
}

namespace {

// Fields of fixed widths in decimal, zero-padded, `sep` between them.
QString joinedDigits(std::initializer_list<std::pair<int, int>> fields, QChar sep) {
    qsizetype size = qsizetype(fields.size()) - 1;
    for (const auto& [value, width] : fields) size += width;
    QString out(size, sep);
    QChar* chars = out.data();
    qsizetype at = 0;
    for (auto [value, width] : fields) {
        for (int i = width - 1; i >= 0; --i, value /= 10) chars[at + i] = QChar(u'0' + value % 10);
        at += width + 1;
    }
    return out;
}

}  // namespace

QString absoluteTime(qint64 ms, const QDateTime& now) {
    // The local fields from the C library, in the zone the refresh's `now`
    // read: a local QDateTime made for each row read the zone's file again
    // (tzset), and its format was parsed for each row, together about 7 % of
    // the titles rows' making.
    const qint64 seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const time_t t = time_t(seconds);
    struct tm local {};
    if (qint64(t) != seconds || !localtime_r(&t, &local) || local.tm_year + 1900 < 1 || local.tm_year + 1900 > 9999) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        if (at.date() == now.date()) return at.toString(QStringLiteral("HH:mm"));
        if (at.date().year() == now.date().year()) return at.toString(QStringLiteral("MM-dd"));
        return at.toString(QStringLiteral("yyyy-MM-dd"));
    }
    const int year = local.tm_year + 1900;
    const QDate today = now.date();
    if (QDate(year, local.tm_mon + 1, local.tm_mday) == today) {
        return joinedDigits({{local.tm_hour, 2}, {local.tm_min, 2}}, u':');
    }
    if (year == today.year()) return joinedDigits({{local.tm_mon + 1, 2}, {local.tm_mday, 2}}, u'-');
    return joinedDigits({{year, 4}, {local.tm_mon + 1, 2}, {local.tm_mday, 2}}, u'-');
}

Sections splitSections(const QStringList& noteIds, const QSet<QString>& keywordHitIds) {
    Sections out;
    for (int i = 0; i < noteIds.size(); ++i) (keywordHitIds.contains(noteIds[i]) ? out.keyword : out.semantic).append(i);
    return out;
}

namespace detail_note_tiles {

std::optional<QString> excerptOf(const NoteEntry& note, const QString& id, const Context& ctx) {
    // A masked entry's body is only a placeholder: never searched, never shown.
    const bool bodyReadable = !note.isMasked();
    if (ctx.searching()) {
        if (bodyReadable) {
            if (auto s = library::firstSnippet(note.text(), ctx.query); s && !s->isEmpty()) return s;
        }
        if (auto hit = ctx.hits.constFind(id); hit != ctx.hits.constEnd() && hit->snippet) return hit->snippet;
        return std::nullopt;
    }
    if (note.meta().hasNp) return std::nullopt;
    if (ctx.indexText) {
        if (auto text = ctx.indexText(id); text && !text->trimmed().isEmpty()) return library::foldedExcerpt(*text);
    }
    if (bodyReadable && !note.text().trimmed().isEmpty()) return library::plainExcerpt(note.text());
    return std::nullopt;
}

}  // namespace detail_note_tiles

Tile build(const NoteEntry& note, const Context& ctx, Kind kind, const QString& hideTag) {
    Tile t;
    const NoteMeta& meta = note.meta();
    const QString id = library::noteIdOf(note);
    t.title = meta.title.trimmed();
    if (t.title.isEmpty()) t.title = ctx.chinese ? QStringLiteral("(无标题)") : QStringLiteral("(Untitled)");
    t.titleHtml = highlightHtml(t.title, ctx.searchText, ctx.highlightColor);
    t.pinned = meta.pinned;
    t.hidden = meta.hidden;
    t.conflict = ctx.hasConflict && ctx.hasConflict(note.file());
    // The note tile marks a lock only on an encrypted protected note; the
    // title tile marks any protected note.
    t.locked = kind == Kind::title ? meta.hasNp : (meta.hasNp && meta.enc);
    t.current = !ctx.currentFile.isEmpty() && note.isFile(ctx.currentFile);
    t.selected = ctx.multiSelect && ctx.selectedFiles.contains(note.file());
    t.flashed = ctx.flashFiles.contains(note.file());
    const bool task = meta.kind == NoteKind::task;
    t.completed = task && meta.taskStatus == QStringLiteral("completed");
    if (kind == Kind::note && task && meta.taskStatus) {
        if (*meta.taskStatus == QStringLiteral("in_progress")) {
            t.icon = QStringLiteral("timelapse");
            t.iconTint = QStringLiteral("primary");
        } else if (*meta.taskStatus == QStringLiteral("completed")) {
            t.icon = QStringLiteral("check_circle");
            t.iconTint = QStringLiteral("tertiary");
        } else {
            t.icon = QStringLiteral("radio_button_unchecked");
        }
    } else {
        t.icon = meta.isDeck ? QStringLiteral("slideshow") : kindIcon(meta.kind);
    }
    if (t.iconTint.isEmpty() && ctx.paperHexOf) {
        if (const auto colors = library::iconColorsForPaper(ctx.paperHexOf(note), ctx.dark)) {
            t.iconColor = colors->icon.name(QColor::HexArgb);
            t.badgeColor = colors->badge.name(QColor::HexArgb);
        }
    }
    if (kind == Kind::note && task && meta.taskPriority &&
        (*meta.taskPriority == QStringLiteral("urgent") || *meta.taskPriority == QStringLiteral("high"))) {
        t.priorityDot = *meta.taskPriority;
    }
    const qint64 updated = meta.updatedMs.value_or(0);
    t.timeText = absoluteTime(updated, ctx.now.isValid() ? ctx.now : QDateTime::currentDateTime());
    if (kind == Kind::title) return t;

    if (ctx.semanticAvailable && !ctx.semantic.isEmpty()) {
        for (const library::SemanticHit& h : ctx.semantic) {
            if (h.noteId != id) continue;
            t.scoreText = QString::number(std::lround(h.score * 100)) + QLatin1Char('%');
            break;
        }
    }
    QStringList tags = library::displayTags(note.tags());
    if (!hideTag.isEmpty()) tags.removeAll(hideTag);
    t.tags = tags.mid(0, 3);
    t.tagOverflow = int(std::max<qsizetype>(0, tags.size() - 3));
    if (auto excerpt = detail_note_tiles::excerptOf(note, id, ctx)) {
        t.excerpt = *excerpt;
        t.excerptHtml = highlightHtml(t.excerpt, ctx.searchText, ctx.highlightColor);
    }
    return t;
}

HeardTiles::HeardTiles(std::function<void(int row)> rowChanged) : rowChanged_(std::move(rowChanged)) {
    listening_ = QObject::connect(&NoteEntryEvents::instance(), &NoteEntryEvents::changed, [this](const NoteEntry* e) {
        if (heard_.contains(e)) noteChanged(e);
    });
}

HeardTiles::~HeardTiles() { QObject::disconnect(listening_); }

const Tile& HeardTiles::at(int row, const NoteEntry& note, const Context& ctx, Kind kind) {
    auto it = built_.find(row);
    if (it == built_.end()) {
        it = built_.insert(row, Built{build(note, ctx, kind), &note});
        heard_.insert(&note);
    }
    return it->tile;
}

void HeardTiles::clear() {
    built_.clear();
    heard_.clear();
}

void HeardTiles::noteChanged(const NoteEntry* note) {
    QList<int> rows;
    for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
        if (it->note == note) rows << it.key();
    }
    std::sort(rows.begin(), rows.end());
    for (const int row : std::as_const(rows)) {
        built_.remove(row);
        rowChanged_(row);
    }
}

}  // namespace note_tiles

