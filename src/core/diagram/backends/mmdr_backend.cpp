#include "core/diagram/backends/mmdr_backend.h"

#include "core/diagram/backends/child_process.h"
#include "core/diagram/diagram_svg.h"
#include "core/diagram/diagram_themes.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>

#include <cmath>

namespace tessik::detail_mmdr_backend {

QString firstLine(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes).trimmed();
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// An executable regular file at an absolute path.
bool isRunnableFile(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

std::unique_ptr<QTemporaryDir> makeTempDir(const QString& prefix) {
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!dir->isValid()) {
        throw IoError(QStringLiteral("Could not create a temporary folder: %1").arg(dir->errorString()),
                      QStringLiteral("无法创建临时文件夹：%1").arg(dir->errorString()), QStringLiteral("write_failed"));
    }
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw IoError(QStringLiteral("Could not write %1: %2").arg(path, f.errorString()),
                      QStringLiteral("无法写入 %1：%2").arg(path, f.errorString()), QStringLiteral("write_failed"));
    }
}

std::optional<qint64> optionInt(const Json& options, const char* key) {
    if (!options.is_object()) return std::nullopt;
    auto it = options.find(key);
    if (it == options.end() || !it->is_number()) return std::nullopt;
    return static_cast<qint64>(std::trunc(it->get<double>()));
}

}  // namespace tessik::detail_mmdr_backend

MmdrBackend::Environment MmdrBackend::Environment::system() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Environment out;
    out.searchPath = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    out.home = env.value(QStringLiteral("HOME"));
    out.browserCandidates = {QStringLiteral("/usr/bin/chromium"), QStringLiteral("/usr/bin/chromium-browser"),
                             QStringLiteral("/usr/bin/google-chrome"), QStringLiteral("/usr/bin/google-chrome-stable"),
                             QStringLiteral("/usr/bin/microsoft-edge")};
    out.timers = TimerSource::system();
    return out;
}

MmdrBackend::MmdrBackend(Environment env) : env_(std::move(env)) {
    if (!env_.timers) env_.timers = TimerSource::system();
}

MmdrBackend::~MmdrBackend() = default;

QList<QPair<QString, bool>> MmdrBackend::candidates() const {
    QList<QPair<QString, bool>> out;
    const auto onPath = [this, &out](const QString& name, bool mmdc) {
        for (const QString& dir : env_.searchPath) {
            // A relative entry ("." or "bin") would run whatever the working folder holds.
            if (!QDir::isAbsolutePath(dir)) continue;
            out.append({QDir::cleanPath(dir + QLatin1Char('/') + name), mmdc});
        }
    };
    onPath(QStringLiteral("mmdc"), true);
    out.append({QStringLiteral("/usr/local/bin/mmdc"), true});
    if (QDir::isAbsolutePath(env_.home)) {
        out.append({QDir::cleanPath(env_.home + QStringLiteral("/.npm-global/bin/mmdc")), true});
        out.append({QDir::cleanPath(env_.home + QStringLiteral("/.nvm/current/bin/mmdc")), true});
    }
    onPath(QStringLiteral("mmdr"), false);
    QList<QPair<QString, bool>> unique;
    for (const auto& c : out) {
        if (!unique.contains(c)) unique.append(c);
    }
    return unique;
}

QCoro::Task<bool> MmdrBackend::isAvailable() {
    namespace d = tessik::detail_mmdr_backend;
    if (available_) co_return *available_;
    for (const auto& [path, mmdc] : candidates()) {
        if (!d::isRunnableFile(path)) continue;
        const QString program = path;
        if (co_await tryDetect(program)) {
            isMmdc_ = mmdc;
            available_ = true;
            if (mmdc) ensurePuppeteerConfig();
            co_return true;
        }
    }
    available_ = false;
    co_return false;
}

QCoro::Task<bool> MmdrBackend::tryDetect(QString program) {
    const QStringList args = {QStringLiteral("--version")};
    const ChildProcessRun run = co_await runChildProcess(program, args, kProbeLimit, env_.timers);
    if (!run.succeeded()) co_return false;
    binaryPath_ = program;
    co_return true;
}

void MmdrBackend::ensurePuppeteerConfig() {
    namespace d = tessik::detail_mmdr_backend;
    if (puppeteerConfigPath_) return;
    QString browser;
    for (const QString& c : env_.browserCandidates) {
        if (d::isRunnableFile(c)) {
            browser = c;
            break;
        }
    }
    if (browser.isEmpty()) return;
    puppeteerDir_ = d::makeTempDir(QStringLiteral("tessik_mmdc_"));
    const QString path = puppeteerDir_->filePath(QStringLiteral("puppeteer-config.json"));
    Json cfg = Json::object();
    cfg["executablePath"] = QString(browser).replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString();
    d::writeFile(path, json::dump(cfg));
    puppeteerConfigPath_ = path;
}

QCoro::Task<DiagramRenderResult> MmdrBackend::render(QString source, Json options) {
    if (!binaryPath_) co_return DiagramRenderResult::failure(name(), QStringLiteral("CLI binary not found"));
    const QString program = *binaryPath_;
    if (isMmdc_) co_return co_await renderMmdc(program, source, options);
    co_return co_await renderMmdr(program, source);
}

QCoro::Task<DiagramRenderResult> MmdrBackend::renderMmdr(QString program, QString source) {
    namespace d = tessik::detail_mmdr_backend;
    std::unique_ptr<QTemporaryDir> dir = d::makeTempDir(QStringLiteral("tessik_diagram_"));
    const QString input = dir->filePath(QStringLiteral("input.mmd"));
    d::writeFile(input, source.toUtf8());
    const QStringList args = {QStringLiteral("--input"), input, QStringLiteral("--output"), QStringLiteral("-"),
                              QStringLiteral("--format"), QStringLiteral("svg")};
    const ChildProcessRun run = co_await runChildProcess(program, args, kMmdrLimit, env_.timers);
    dir.reset();
    if (!run.started) co_return DiagramRenderResult::failure(name(), QStringLiteral("Failed to run mmdr: ") + run.startError);
    if (run.timedOut) co_return DiagramRenderResult::failure(name(), QStringLiteral("Diagram render timed out (5s)"));
    const QString out = QString::fromUtf8(run.standardOutput);
    if (run.succeeded() && !out.trimmed().isEmpty()) {
        DiagramRenderResult r;
        r.backend = name();
        r.svg = out;
        if (const auto size = diagram_svg::parseSvgSize(out)) {
            r.width = size->width();
            r.height = size->height();
        }
        co_return r;
    }
    const QString err = d::firstLine(run.errorOutput);
    co_return DiagramRenderResult::failure(
        name(), err.isEmpty() ? QStringLiteral("mmdr exited with code %1").arg(run.exitCode) : err);
}

QCoro::Task<DiagramRenderResult> MmdrBackend::renderMmdc(QString program, QString source, Json options) {
    namespace d = tessik::detail_mmdr_backend;
    std::unique_ptr<QTemporaryDir> dir = d::makeTempDir(QStringLiteral("tessik_diagram_"));
    const MermaidRenderConfig config = diagramConfigForOptions(options);
    const Json& vars = config.themeVariables;

    QString css = config.themeCSS;
    if (source.trimmed().toLower().startsWith(QLatin1String("sankey"))) {
        const QString fontSize = vars.contains("fontSize") && vars["fontSize"].is_string()
                                     ? QString::fromStdString(vars["fontSize"].get<std::string>())
                                     : QStringLiteral("14px");
        css += QLatin1Char('\n');
        for (int i = 0; i < 12; ++i) {
            const std::string key = "cScale" + std::to_string(i);
            if (!vars.contains(key)) continue;
            const QString c = QString::fromStdString(vars[key].get<std::string>());
            css += QStringLiteral(".nodes .node:nth-child(%1) rect { fill: %2 !important; }\n").arg(i + 1).arg(c);
            css += QStringLiteral("g.node:nth-child(%1) rect { fill: %2 !important; }\n").arg(i + 1).arg(c);
        }
        css += QStringLiteral(".node text { font-size: %1 !important; }\n").arg(fontSize);
        css += QStringLiteral("g.node text { font-size: %1 !important; }\n").arg(fontSize);
    }
    Json init = Json::object();
    init["theme"] = "base";
    init["themeVariables"] = vars;
    if (!css.isEmpty()) init["themeCSS"] = css.toStdString();
    for (auto it = config.subConfig.begin(); it != config.subConfig.end(); ++it) init[it.key()] = it.value();

    const QString input = dir->filePath(QStringLiteral("input.mmd"));
    const QString output = dir->filePath(QStringLiteral("output.png"));
    const QString configFile = dir->filePath(QStringLiteral("mermaid-config.json"));
    d::writeFile(input, (QStringLiteral("%%{init: ") + json::dumpString(init) + QStringLiteral("}%%\n") + source).toUtf8());
    Json mermaidConfig = Json::object();
    mermaidConfig["theme"] = "base";
    mermaidConfig["themeVariables"] = vars;
    d::writeFile(configFile, json::dump(mermaidConfig));

    QString background = config.backgroundOrDefault();
    QStringList args = {QStringLiteral("-i"), input, QStringLiteral("-o"), output, QStringLiteral("-e"),
                        QStringLiteral("png"), QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("--quiet"),
                        QStringLiteral("-b"), background, QStringLiteral("-c"), configFile};
    if (const auto width = d::optionInt(options, "renderWidth"); width && *width > 0) {
        args << QStringLiteral("--width") << QString::number(*width);
    }
    if (puppeteerConfigPath_) args << QStringLiteral("--puppeteerConfigFile") << *puppeteerConfigPath_;
    const ChildProcessRun run = co_await runChildProcess(program, args, kMmdcLimit, env_.timers);
    QByteArray png;
    if (run.succeeded()) {
        QFile f(output);
        if (f.open(QIODevice::ReadOnly)) png = f.readAll();
    }
    dir.reset();
    if (!run.started) co_return DiagramRenderResult::failure(name(), QStringLiteral("Failed to run mmdc: ") + run.startError);
    if (run.timedOut) co_return DiagramRenderResult::failure(name(), QStringLiteral("Diagram render timed out (15s)"));
    if (!png.isEmpty()) {
        DiagramRenderResult r;
        r.backend = name();
        r.pngBytes = png;
        r.renderScale = 2.0;
        if (const auto size = diagram_svg::parsePngSize(png)) {
            r.width = size->width() / 2.0;
            r.height = size->height() / 2.0;
        }
        co_return r;
    }
    QString err = d::firstLine(run.errorOutput);
    if (err.isEmpty()) err = d::firstLine(run.standardOutput);
    if (err.isEmpty()) err = QStringLiteral("mmdc exited with code %1").arg(run.exitCode);
    co_return DiagramRenderResult::failure(name(), err);
}
