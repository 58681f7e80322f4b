#include "core/window_manager/sub_window_args.h"

#include "models/note_model.h"
#include "services/enc_store/vault_layout.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>

#include <limits>

namespace detail_sub_window_args {

ArgumentError bad(const QString& what) {
    return ArgumentError(QStringLiteral("Invalid window arguments: ") + what,
                         QStringLiteral("窗口参数无效：") + what, QStringLiteral("bad_window_args"));
}

QString requireText(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) throw bad(QLatin1String(key));
    return json::toQ(it->get<std::string>());
}

void readNote(const Json& obj, SubWindowArgs& out) {
    out.noteId = requireText(obj, "note_id");
    out.notePath = requireText(obj, "note_path");
    if (!vault_names::isSafePathPart(out.noteId)) throw bad(QStringLiteral("note_id"));
    const QString& path = out.notePath;
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path) throw bad(QStringLiteral("note_path"));
    // The file of that note: its id followed by one of the vault's note suffixes.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    bool noteFile = false;
    for (const QString& suffix : VaultLayout::noteSuffixes()) noteFile = noteFile || name == out.noteId + suffix;
    if (!noteFile) throw bad(QStringLiteral("note_path"));
}

}  // namespace detail_sub_window_args

using detail_sub_window_args::bad;

QString SubWindowArgs::typeName(Type type) {
    switch (type) {
    case Type::editor:
        return QStringLiteral("editor");
    case Type::userGuide:
        return QStringLiteral("user_guide");
    case Type::slides:
        return QStringLiteral("slides");
    }
    return {};
}

Json SubWindowArgs::toJson() const {
    Json out = Json::object();
    out["type"] = json::toStd(typeName(type));
    if (type == Type::userGuide) {
        out["locale"] = json::toStd(locale);
    } else {
        out["note_id"] = json::toStd(noteId);
        out["note_path"] = json::toStd(notePath);
        if (type == Type::slides) out["borderless"] = borderless;
    }
    return out;
}

QStringList SubWindowArgs::toArguments() const {
    return {sub_window_args::kMultiWindow, QString::number(windowId), json::dumpString(toJson())};
}

std::optional<SubWindowArgs> sub_window_args::parse(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first() != kMultiWindow) return std::nullopt;
    if (arguments.size() != 3) throw bad(QStringLiteral("expected a window id and a JSON object"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(arguments[1]).hasMatch()) throw bad(QStringLiteral("window id"));
    const qint64 id = arguments[1].toLongLong();
    if (id <= 0 || id > std::numeric_limits<int>::max()) throw bad(QStringLiteral("window id"));
    const QByteArray text = arguments[2].toUtf8();
    if (text.size() > kMaxJsonBytes) throw bad(QStringLiteral("JSON too long"));
    const std::optional<Json> obj = json::parseObject(text);
    if (!obj) throw bad(QStringLiteral("JSON object"));

    SubWindowArgs out;
    out.windowId = static_cast<int>(id);
    const QString type = detail_sub_window_args::requireText(*obj, "type");
    if (type == QLatin1String("editor")) {
        out.type = SubWindowArgs::Type::editor;
        detail_sub_window_args::readNote(*obj, out);
    } else if (type == QLatin1String("slides")) {
        out.type = SubWindowArgs::Type::slides;
        detail_sub_window_args::readNote(*obj, out);
        const auto b = obj->find("borderless");
        // Only the JSON literal true counts.
        out.borderless = b != obj->end() && b->is_boolean() && b->get<bool>();
    } else if (type == QLatin1String("user_guide")) {
        out.type = SubWindowArgs::Type::userGuide;
        const auto l = obj->find("locale");
        if (l != obj->end() && !l->is_null()) {
            if (!l->is_string()) throw bad(QStringLiteral("locale"));
            out.locale = json::toQ(l->get<std::string>());
            static const QRegularExpression tag(QStringLiteral("^(system|[A-Za-z]{2,8}([_-][A-Za-z0-9]{1,8}){0,2})?$"));
            if (!tag.match(out.locale).hasMatch()) throw bad(QStringLiteral("locale"));
        }
    } else {
        throw bad(QStringLiteral("type"));
    }
    return out;
}

std::optional<QString> sub_window_args::attachmentNoteOf(const std::optional<Json>& windowArguments) {
    if (!windowArguments || !windowArguments->is_object()) return std::nullopt;
    if (json::str(*windowArguments, "type") != SubWindowArgs::typeName(SubWindowArgs::Type::slides)) return std::nullopt;
    return json::str(*windowArguments, "note_id");
}
