#include "services/note_service/note_service.h"

#include "models/note_tags.h"
#include "models/primary_note_doc.h"
#include "models/tag_lookup.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/unsaved_records.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace {


const QString kNone = QStringLiteral("\u0002");

// A header line's value, unset when empty as a note without the line has it.
std::optional<QString> unlessEmpty(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// One value per line: a line break inside it would end the value early or,
// as "\n---", close the front matter.
QString oneLine(const QString& value) {
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n|\\x{2028}|\\x{2029}"));
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) &&
        !value.contains(QChar(0x2028)) && !value.contains(QChar(0x2029))) {
        return value;
    }
    return QString(value).replace(breaks, QStringLiteral(" "));
}

QString zoomText(double zoom) {
    QString s = QString::number(zoom, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n'))) {
        s += QStringLiteral(".0");
    }
    return s;
}

QString elementText(const Json& e) {
    return e.is_string() ? json::toQ(e.get<std::string>()) : json::dumpString(e);
}

// A bracketed JSON list as trimmed, non-empty texts; nullopt when it is not one.
std::optional<QStringList> jsonTextList(const QString& value) {
    if (!value.startsWith(QLatin1Char('[')) || !value.endsWith(QLatin1Char(']'))) return std::nullopt;
    std::optional<Json> parsed = json::parse(value);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    QStringList out;
    for (const Json& e : *parsed) {
        const QString t = elementText(e).trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QStringList looseTagList(QString value) {
    value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    static const QRegularExpression separators(QStringLiteral("[,\\x{3001}]"));
    QStringList out;
    for (const QString& part : value.split(separators)) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

bool isTrueText(const QString& v) { return v.toLower() == QLatin1String("true"); }

// The id a saved note's index record has: the file name without a final
// ".md.enc" or ".md".
QString savedNoteId(const QString& file) {
    QString name = file.mid(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.endsWith(QLatin1String(".md.enc"))) return name.chopped(7);
    if (name.endsWith(QLatin1String(".md"))) return name.chopped(3);
    return name;
}

// FNV-1a over the UTF-16 units, a separator after every field.
class Fingerprint {
public:
    Fingerprint& add(const QString& s) {
        for (QChar c : s) mix(c.unicode());
        mix(0x1f);
        return *this;
    }
    Fingerprint& add(const std::optional<QString>& s) { return add(s ? *s : kNone); }
    Fingerprint& add(bool b) { return add(b ? QStringLiteral("1") : QStringLiteral("0")); }
    Fingerprint& add(const std::optional<qint64>& v) { return add(v ? QString::number(*v) : kNone); }
    Fingerprint& add(double d) { return add(QString::number(d, 'g', 17)); }
    quint64 value() const { return h_; }

private:
    void mix(char16_t u) {
        for (int shift : {0, 8}) {
            h_ ^= static_cast<quint64>((u >> shift) & 0xff);
            h_ *= 1099511628211ULL;
        }
    }
    quint64 h_ = 14695981039346656037ULL;
};

}  // namespace

NoteService& NoteService::instance() {
    if (NoteService* replaced = InstanceOverride<NoteService>::current()) return *replaced;
    static NoteService service;
    return service;
}

void NoteService::setInstanceForTests(NoteService* service) { InstanceOverride<NoteService>::exchange(service); }

NoteService::NoteService(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : Clock::system()),
      timers_(timers ? std::move(timers) : TimerSource::system()) {}

NoteService::~NoteService() {
    *alive_ = false;
    // Timers first: their callbacks reach back into the maps below.
    saveTimers_.clear();
}

// ---- Older note text -------------------------------------------------------

NoteService::FrontMatter NoteService::splitFrontMatter(const QString& text) {
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).isSpace()) ++lead;
    const QString t = text.mid(lead);
    if (!t.startsWith(QLatin1String("---\n")) && !t.startsWith(QLatin1String("---\r\n"))) return {std::nullopt, text};
    const qsizetype close = t.indexOf(QLatin1String("\n---"), 4);
    if (close < 0) return {std::nullopt, text};
    FrontMatter out;
    out.meta = t.mid(4, close - 4).trimmed();
    QString body = t.mid(close + 4);
    // The rest of the closing marker's line, then the blank separator line.
    for (int i = 0; i < 2; ++i) {
        if (body.startsWith(QLatin1String("\r\n"))) {
            body.remove(0, 2);
        } else if (body.startsWith(QLatin1Char('\n')) || body.startsWith(QLatin1Char('\r'))) {
            body.remove(0, 1);
        } else {
            break;
        }
    }
    out.body = body;
    return out;
}

std::shared_ptr<NoteEntry> NoteService::parseNote(const QString& file, const QString& text) const {
    const FrontMatter split = splitFrontMatter(text);
    NoteMeta meta(QStringLiteral("Untitled"));
    QStringList tags;
    if (split.meta) {
        static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
        for (const QString& line : split.meta->split(lineBreak)) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon <= 0) continue;
            const QString key = line.left(colon).trimmed().toLower();
            const QString value = line.mid(colon + 1).trimmed();
            if (key == QLatin1String("title")) {
                meta.title = value;
            } else if (key == QLatin1String("pinned")) {
                meta.pinned = isTrueText(value);
            } else if (key == QLatin1String("hidden")) {
                meta.hidden = isTrueText(value);
            } else if (key == QLatin1String("enc")) {
                meta.enc = isTrueText(value);
            } else if (key == QLatin1String("drop_cap_enabled")) {
                meta.dropCapEnabled = isTrueText(value);
            } else if (key == QLatin1String("hasnp") || key == QLatin1String("has_np")) {
                meta.hasNp = isTrueText(value);
            } else if (key == QLatin1String("tags_v2")) {
                if (!value.startsWith(QLatin1Char('{'))) continue;
                try {
                    std::optional<Json> obj = json::parse(value);
                    if (!obj || !obj->is_object()) throw TypeError(QStringLiteral("not a JSON object"));
                    meta.tagsV2 = NoteTags::fromJson(*obj);
                } catch (const std::exception& e) {
                    qDebug().noquote() << "[Tags] Failed to parse tags_v2:" << e.what();
                }
            } else if (key == QLatin1String("tags") || key == QLatin1String("~tags")) {
                tags = jsonTextList(value).value_or(looseTagList(value));
            } else if (key == QLatin1String("aliases")) {
                if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']'))) {
                    meta.aliases = jsonTextList(value).value_or(QStringList());
                }
            } else if (key == QLatin1String("kind")) {
                meta.kind = migrateKind(value.toLower());
            } else if (key == QLatin1String("alg")) {
                meta.alg = value;
            } else if (key == QLatin1String("salt")) {
                meta.salt = unlessEmpty(value);
            } else if (key == QLatin1String("nonce")) {
                meta.nonce = unlessEmpty(value);
            } else if (key == QLatin1String("mac")) {
                meta.mac = unlessEmpty(value);
            } else if (key == QLatin1String("updatedms") || key == QLatin1String("updated")) {
                bool ok = false;
                const qint64 v = value.toLongLong(&ok);
                if (ok) meta.updatedMs = v;
            } else if (key == QLatin1String("createdms") || key == QLatin1String("created")) {
                bool ok = false;
                const qint64 v = value.toLongLong(&ok);
                if (ok) meta.createdMs = v;
            } else if (key == QLatin1String("header_preset_id")) {
                meta.headerPresetId = value;
            } else if (key == QLatin1String("title_align")) {
                meta.titleAlign = value;
            } else if (key == QLatin1String("subtitle")) {
                meta.subtitle = value;
            } else if (key == QLatin1String("author_line")) {
                meta.authorLine = value;
            } else if (key == QLatin1String("abstract_text")) {
                meta.abstractText = value;
            } else if (key == QLatin1String("cover_image_id")) {
                meta.coverImageId = value;
            } else if (key == QLatin1String("custom_preset_id")) {
                meta.customPresetId = value;
            } else if (key == QLatin1String("page_zoom")) {
                bool ok = false;
                const double z = value.toDouble(&ok);
                if (!ok) continue;
                meta.pageZoom = std::isnan(z) ? 4.0 : std::clamp(z, 0.25, 4.0);
            } else if (key == QLatin1String("style_override")) {
                std::optional<Json> obj = json::parse(value);
                if (!obj || !obj->is_object()) continue;
                try {
                    meta.styleOverride = NoteStyleOverride::fromJson(*obj);
                } catch (const std::exception& e) {
                    qDebug().noquote() << "[NoteService] style_override skipped:" << e.what();
                }
            }
        }
    }
    if (!meta.tagsV2 && !tags.isEmpty()) meta.tagsV2 = migrateFromV1Tags(tags, meta.updatedMs.value_or(nowMs()), TagLookup::current());
    NoteMeta result = meta.withLegacyTags(tags);
    return std::make_shared<NoteEntry>(file, std::move(result), split.body);
}

QString NoteService::serialize(const NoteMeta& meta, const QString& body) {
    QStringList lines;
    lines << QStringLiteral("---") << QStringLiteral("title: ") + oneLine(meta.title);
    if (!meta.aliases.isEmpty()) {
        QStringList flat;
        for (const QString& a : meta.aliases) flat << oneLine(a);
        lines << QStringLiteral("aliases: ") + json::dumpString(json::fromStringList(flat));
    }
    if (meta.tagsV2 && !meta.tagsV2->assignments.isEmpty()) {
        lines << QStringLiteral("tags_v2: ") + json::dumpString(meta.tagsV2->toJson());
    }
    const QStringList tags = meta.tags();
    if (!tags.isEmpty()) lines << QStringLiteral("tags: ") + json::dumpString(json::fromStringList(tags));
    if (meta.pinned) lines << QStringLiteral("pinned: true");
    if (meta.hidden) lines << QStringLiteral("hidden: true");
    if (meta.hasNp) lines << QStringLiteral("has_np: true");
    lines << QStringLiteral("kind: ") + noteKindName(meta.kind);
    if (meta.createdMs) lines << QStringLiteral("created: ") + QString::number(*meta.createdMs);
    if (meta.updatedMs) lines << QStringLiteral("updated: ") + QString::number(*meta.updatedMs);
    if (meta.enc) {
        lines << QStringLiteral("enc: true");
        if (!meta.alg.isEmpty()) lines << QStringLiteral("alg: ") + oneLine(meta.alg);
        const std::pair<const char*, const BoxedOptional<QString>*> cipher[] = {
            {"salt", &meta.salt}, {"nonce", &meta.nonce}, {"mac", &meta.mac}};
        for (const auto& [key, value] : cipher) {
            if (*value && !(*value)->isEmpty()) lines << QLatin1String(key) + QStringLiteral(": ") + oneLine(**value);
        }
    }
    if (meta.headerPresetId) lines << QStringLiteral("header_preset_id: ") + oneLine(*meta.headerPresetId);
    const std::pair<const char*, const BoxedOptional<QString>*> header[] = {
        {"subtitle", &meta.subtitle},         {"author_line", &meta.authorLine},
        {"abstract_text", &meta.abstractText}, {"cover_image_id", &meta.coverImageId},
        {"custom_preset_id", &meta.customPresetId}, {"title_align", &meta.titleAlign}};
    for (const auto& [key, value] : header) {
        if (*value && !(*value)->isEmpty()) lines << QLatin1String(key) + QStringLiteral(": ") + oneLine(**value);
    }
    if (meta.dropCapEnabled) lines << QStringLiteral("drop_cap_enabled: true");
    if (meta.pageZoom != 1.0) lines << QStringLiteral("page_zoom: ") + zoomText(meta.pageZoom);
    if (meta.styleOverride && !meta.styleOverride->isEmpty()) {
        lines << QStringLiteral("style_override: ") + json::dumpString(meta.styleOverride->toJson());
    }
    lines << QStringLiteral("---") << QString();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + body;
}

// ---- Saving to the index ---------------------------------------------------

quint64 NoteService::computeFingerprint(const NoteEntry& entry) {
    const NoteMeta& m = entry.meta();
    Fingerprint f;
    f.add(m.title).add(m.tags().join(QLatin1Char('|')));
    if (!entry.file().endsWith(QLatin1String(".md.enc"))) f.add(entry.text());
    f.add(m.pinned).add(m.hidden).add(m.enc).add(noteKindName(m.kind)).add(m.hasNp);
    f.add(m.coverImageId).add(m.subtitle).add(m.authorLine).add(m.abstractText).add(m.titleAlign);
    f.add(m.headerPresetId).add(m.customPresetId).add(m.dropCapEnabled).add(m.pageZoom);
    f.add(m.dueDateMs).add(m.taskStatus).add(m.taskPriority).add(m.remindAtMs);
    f.add(m.styleOverride ? std::optional<QString>(m.styleOverride->toCanonicalString()) : std::nullopt);
    return f.value();
}

void NoteService::copyListedFields(const NoteMeta& meta, IndexRecord& r) { listed_fields::copy(meta, r); }

QCoro::Task<bool> NoteService::saveNote(std::shared_ptr<NoteEntry> entry) {
    if (!entry || entry->isMasked()) co_return false;
    const QString file = entry->file();
    const QString fingerprint = QString::number(computeFingerprint(*entry));
    if (legacyFingerprints_.value(file) != fingerprint) {
        const qint64 now = nowMs();
        entry->meta().updatedMs = now;
        if (!entry->meta().createdMs) entry->meta().createdMs = now;
    }
    const QString id = savedNoteId(file);
    const NoteMeta meta = entry->meta();
    auto update = [meta](IndexRecord& r) { copyListedFields(meta, r); };
    try {
        std::shared_ptr<EncryptedRepo> r = repo();
        co_await r->updateIndexMeta(id, update);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] saveNote failed for" << id << ":" << e.what();
        throw;
    }
    entry->clearDirty();
    legacyFingerprints_.insert(file, fingerprint);
    notifyDerived(id);
    co_return true;
}

void NoteService::notifyDerived(const QString& noteId) {
    if (!derived_) return;
    try {
        if (derived_->isInitialized()) derived_->updateNoteDebounced(noteId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] derived index update failed:" << e.what();
    }
}


// ---- Primary document ------------------------------------------------------

Json NoteService::buildV2PrimaryJson(const Json& doc, const NoteEntry& entry, const QString& noteId,
                                     std::optional<qint64> overrideUpdatedAt) const {
    return primary_note::build(doc, entry.meta(), noteId, overrideUpdatedAt.value_or(nowMs()));
}
