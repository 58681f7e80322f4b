#include "app/launch_arguments.h"

#include "utils/json.h"

namespace launch_arguments {

std::optional<SubWindowLaunch> parseSubWindow(const QStringList& arguments) {
    if (arguments.size() < 3 || arguments.first() != QLatin1String("multi_window")) return std::nullopt;
    bool ok = false;
    const qint64 windowId = arguments.at(1).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    const std::optional<Json> request = json::parseObject(arguments.at(2).toUtf8());
    if (!request || !request->is_object()) return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<QString> {
        auto it = request->find(key);
        if (it == request->end() || !it->is_string()) return std::nullopt;
        return json::toQ(it->get<std::string>());
    };
    const std::optional<QString> type = text("type");
    if (!type) return std::nullopt;

    SubWindowLaunch launch;
    launch.windowId = windowId;
    if (*type == QLatin1String("editor") || *type == QLatin1String("slides")) {
        const auto noteId = text("note_id");
        const auto notePath = text("note_path");
        if (!noteId || !notePath) return std::nullopt;
        launch.kind = *type == QLatin1String("editor") ? SubWindowLaunch::Kind::editor : SubWindowLaunch::Kind::slides;
        launch.noteId = *noteId;
        launch.notePath = *notePath;
        if (launch.kind == SubWindowLaunch::Kind::slides) {
            auto it = request->find("borderless");
            launch.borderless = it != request->end() && it->is_boolean() && it->get<bool>();
        }
        return launch;
    }
    if (*type == QLatin1String("user_guide")) {
        launch.kind = SubWindowLaunch::Kind::userGuide;
        auto it = request->find("locale");
        if (it != request->end() && !it->is_null()) {
            if (!it->is_string()) return std::nullopt;
            launch.locale = json::toQ(it->get<std::string>());
        }
        return launch;
    }
    return std::nullopt;
}

}  // namespace launch_arguments
