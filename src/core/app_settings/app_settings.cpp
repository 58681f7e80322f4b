#include "core/app_settings/app_settings.h"

#include "utils/errors.h"

AppSettings AppSettings::fromJson(const Json& app, SettingsReadReport* report) {
    AppSettings s;
    auto text = [&](const char* key, QString& field, const QString& def) {
        auto it = app.find(key);
        if (it == app.end() || it->is_null()) {
            field = def;
        } else if (it->is_string()) {
            field = json::toQ(it->get<std::string>());
        } else if (report) {
            report->badKeys << QString::fromLatin1(key);
            field = def;
        } else {
            throw TypeError(QStringLiteral("Setting \"%1\" has the wrong type").arg(QLatin1String(key)));
        }
    };
    text("themeMode", s.themeMode, QStringLiteral("system"));
    text("locale", s.locale, QStringLiteral("system"));
    auto g = app.find("canvasSmartGuides");
    s.canvasSmartGuides = !(g != app.end() && g->is_boolean() && !g->get<bool>());
    return s;
}

Json AppSettings::toJson() const {
    Json j = Json::object();
    j["themeMode"] = json::toStd(themeMode);
    j["locale"] = json::toStd(locale);
    j["canvasSmartGuides"] = canvasSmartGuides;
    return j;
}
