#include "core/ai/slides/deck_references.h"

#include "models/slides/deck_spec.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

namespace tessik::detail_deck_refs {

QString textOf(const Json& v) { return v.is_string() ? json::toQ(v.get<std::string>()) : QString(); }

QString memberText(const Json& obj, const char* key) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : textOf(*it);
}

}  // namespace tessik::detail_deck_refs

const QStringList& deck_refs::layouts() { return deck_layouts::all(); }

QString deck_refs::slideKey(const Json& slide, int position) {
    const Json* id = slide.is_object() && slide.contains("id") ? &slide["id"] : nullptr;
    QString key;
    if (id && id->is_string()) key = json::toQ(id->get<std::string>());
    else if (id && id->is_number()) key = json::dumpString(*id);
    return key.isEmpty() ? QStringLiteral("#%1").arg(position) : key;
}

QString deck_refs::buildImageDigest(const QList<DeckSourceImage>& images, const QStringList& sourceNoteIds, bool chinese) {
    if (images.isEmpty()) return {};
    QStringList lines;
    for (const DeckSourceImage& img : images) {
        const int at = sourceNoteIds.indexOf(img.noteId);
        const QString ref = at < 0 ? QStringLiteral("?") : QStringLiteral("nr_%1").arg(at);
        const QString hint = img.hint.isEmpty() ? (chinese ? QStringLiteral("无说明") : QStringLiteral("no caption")) : img.hint;
        lines << QStringLiteral("- ") + img.alias + QStringLiteral("（") + (chinese ? QStringLiteral("来自") : QStringLiteral("from")) +
                     QLatin1Char(' ') + ref + QStringLiteral("）: ") + hint;
    }
    const QString list = lines.join(QLatin1Char('\n'));
    if (chinese) {
        return QStringLiteral("\n\n可用图片（只能用下列代号引用，禁止编造图片或使用其他 id）：\n") + list +
               QStringLiteral("\n需要配图的页（尤其 image_text / cover 版式）在该页输出 \"media\":{\"image_ref\":\"img_0\",\"caption\":\"一句图注\",\"fit\":\"contain\"}；没有合适图片的页不要输出 media。");
    }
    return QStringLiteral("\n\nAvailable images (reference ONLY by these aliases; never invent images or use other ids):\n") + list +
           QStringLiteral("\nFor slides that benefit from an image (especially image_text / cover), emit \"media\":{\"image_ref\":\"img_0\",\"caption\":\"one-line caption\",\"fit\":\"contain\"}. Omit media when no image fits.");
}

void deck_refs::resolveSlideProvenance(Json& deck, const QStringList& sourceNoteIds) {
    using namespace tessik::detail_deck_refs;
    if (!deck.is_object() || !deck.contains("slides") || !deck["slides"].is_array()) return;
    static const QRegularExpression ref(QStringLiteral("^nr_([0-9]+)$"));
    bool anyKept = false;
    for (Json& slide : deck["slides"]) {
        if (!slide.is_object()) continue;
        QStringList ids;
        if (slide.contains("source_note_ids") && slide["source_note_ids"].is_array()) {
            for (const Json& e : slide["source_note_ids"]) {
                const QString text = e.is_string() ? textOf(e) : (e.is_null() ? QString() : json::dumpString(e));
                QString id;
                const QRegularExpressionMatch m = ref.match(text);
                if (m.hasMatch() && m.captured(1).toInt() < sourceNoteIds.size()) id = sourceNoteIds[m.captured(1).toInt()];
                else if (sourceNoteIds.contains(text)) id = text;
                if (!id.isEmpty() && !ids.contains(id)) ids << id;
            }
        }
        anyKept = anyKept || !ids.isEmpty();
        slide["source_note_ids"] = json::fromStringList(ids);
    }
    if (anyKept || sourceNoteIds.isEmpty()) return;
    const QStringList first = sourceNoteIds.mid(0, 3);
    for (Json& slide : deck["slides"]) {
        if (slide.is_object()) slide["source_note_ids"] = json::fromStringList(first);
    }
}

QMap<QString, QString> deck_refs::resolveMediaRefs(Json& deck, const Json& outline, const QList<DeckSourceImage>& images) {
    using namespace tessik::detail_deck_refs;
    QMap<QString, QString> sources;
    if (!deck.is_object() || !deck.contains("slides") || !deck["slides"].is_array()) return sources;
    QHash<QString, DeckSourceImage> byAlias;
    for (const DeckSourceImage& img : images) byAlias.insert(img.alias, img);
    QHash<QString, QString> outlineAlias;
    if (outline.is_object() && outline.contains("slides") && outline["slides"].is_array()) {
        for (const Json& s : outline["slides"]) {
            const QString id = memberText(s, "id");
            if (id.isEmpty()) continue;
            QString alias = s.is_object() && s.contains("media") ? memberText(s["media"], "image_ref") : QString();
            if (alias.isEmpty()) alias = memberText(s, "image_ref");
            if (!alias.isEmpty()) outlineAlias.insert(id, alias);
        }
    }
    int position = 0;
    for (Json& slide : deck["slides"]) {
        const int at = position++;
        if (!slide.is_object()) continue;
        const QString key = slideKey(slide, at);
        QString alias, caption, fit = QStringLiteral("contain");
        if (slide.contains("media") && slide["media"].is_object()) {
            const Json& m = slide["media"];
            alias = memberText(m, "image_ref");
            caption = memberText(m, "caption").trimmed();
            if (memberText(m, "fit") == QLatin1String("cover")) fit = QStringLiteral("cover");
        }
        if (alias.isEmpty()) alias = outlineAlias.value(key);
        if (byAlias.contains(alias)) {
            const DeckSourceImage& img = byAlias[alias];
            Json media = Json::object();
            media["resource_id"] = img.resourceId.toStdString();
            if (!caption.isEmpty()) media["caption"] = caption.toStdString();
            media["fit"] = fit.toStdString();
            slide["media"] = media;
            sources.insert(key, img.noteId);
        } else if (slide.contains("media") && !slide["media"].is_null()) {
            slide.erase("media");
        }
    }
    return sources;
}

void deck_refs::postProcessDeckJson(Json& deck) {
    using namespace tessik::detail_deck_refs;
    if (!deck.is_object() || !deck.contains("slides") || !deck["slides"].is_array()) return;
    // \z, not $: a name with a trailing line break is not a file of the note.
    static const QRegularExpression safeId(QStringLiteral("\\A[A-Za-z0-9_\\-.]{1,128}\\z"));
    for (Json& slide : deck["slides"]) {
        if (!slide.is_object()) continue;
        if (!layouts().contains(memberText(slide, "layout"))) slide["layout"] = "bullets";
        if (slide.contains("bullets") && slide["bullets"].is_array()) {
            Json& bullets = slide["bullets"];
            while (bullets.size() > 5) bullets.erase(bullets.size() - 1);
            for (Json& b : bullets) {
                if (!b.is_object() || !b.contains("text")) continue;
                const QString text = textOf(b["text"]);
                if (text.size() > 80) b["text"] = text.left(80).toStdString();
            }
        }
        if (slide.contains("media") && slide["media"].is_object() &&
            !safeId.match(memberText(slide["media"], "resource_id")).hasMatch()) {
            slide.erase("media");
        }
    }
}
