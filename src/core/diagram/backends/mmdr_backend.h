#pragma once
// The chain's second renderer: an installed command-line program, either the
// Mermaid tool "mmdc" (PNG through a headless browser) or "mmdr" (SVG on its
// standard output). Only absolute install paths are tried, each probed with
// "--version" under a time limit; a child past its limit is killed.
#include "core/diagram/diagram_render_types.h"
#include "utils/timer_source.h"

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

class MmdrBackend final : public DiagramRenderBackend {
public:
    static constexpr std::chrono::milliseconds kProbeLimit{5000};
    static constexpr std::chrono::milliseconds kMmdrLimit{5000};
    static constexpr std::chrono::milliseconds kMmdcLimit{15000};

    struct Environment {
        // Folders searched for "mmdc" and "mmdr" (the search path); relative
        // entries are ignored.
        QStringList searchPath;
        // The home folder; empty when unset.
        QString home;
        // Browsers that "mmdc" may be pointed at, first existing one wins.
        QStringList browserCandidates;
        std::shared_ptr<TimerSource> timers;

        static Environment system();
    };

    MmdrBackend() : MmdrBackend(Environment::system()) {}
    explicit MmdrBackend(Environment env);
    ~MmdrBackend() override;

    QString name() const override { return QStringLiteral("mmdr"); }
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<DiagramRenderResult> render(QString source, Json options) override;

    // After detection: the program found and whether it is "mmdc".
    std::optional<QString> binaryPath() const { return binaryPath_; }
    bool isMmdc() const { return isMmdc_; }
    std::optional<QString> puppeteerConfigPath() const { return puppeteerConfigPath_; }

    // The candidates in the order they are probed, each with whether it is "mmdc".
    QList<QPair<QString, bool>> candidates() const;

private:
    QCoro::Task<bool> tryDetect(QString program);
    void ensurePuppeteerConfig();
    QCoro::Task<DiagramRenderResult> renderMmdr(QString program, QString source);
    QCoro::Task<DiagramRenderResult> renderMmdc(QString program, QString source, Json options);

    Environment env_;
    std::optional<QString> binaryPath_;
    std::optional<bool> available_;
    bool isMmdc_ = false;
    std::optional<QString> puppeteerConfigPath_;
    std::unique_ptr<QTemporaryDir> puppeteerDir_;
};
