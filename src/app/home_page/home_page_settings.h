#pragma once
// The home page's way into the settings center and the about dialog: what
// they are opened with, and what their changes do to the rest of the app.
#include "app/home_page/home_page_part.h"
#include "app/home_page/home_page_settings_peers.h"
#include "widgets/dialogs/about_dialog/about_dialog.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class HomePageSettings : public HomePagePart {
    Q_OBJECT
    // The release check found a newer build: the help button shows a dot.
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)

public:
    // The views, replaceable so tests see what would be shown.
    struct Views {
        std::function<QCoro::Task<void>(SettingsDialogInputs)> settings;
        std::function<QCoro::Task<void>(AboutDialogInputs)> about;
        // A notice with one "OK" button.
        std::function<QCoro::Task<void>(QString title, QString text)> alert;
        std::function<QCoro::Task<std::optional<QString>>(QString hex)> colorPicker;
        // "Rebuild semantic index?": true for "Rebuild now".
        std::function<QCoro::Task<bool>(QString title, QString text)> confirmRebuild;
        // The AI data-flow consent.
        std::function<QCoro::Task<bool>()> consent;
    };

    HomePageSettings(HomePageContext& context, std::unique_ptr<HomePageSettingsPeers> peers);
    void setViews(Views views) { views_ = std::move(views); }

    // Without an open vault only the hint "Please open a vault first".
    QCoro::Task<void> openSettingsCenter(std::optional<QString> initialSection = std::nullopt);
    QCoro::Task<void> showAboutDialog();
    // The seed colour picker over the settings center: "#RRGGBB" on Apply,
    // none when closed.
    QCoro::Task<std::optional<QString>> pickColorHex(QString currentHex);
    Q_INVOKABLE void openSettings() {
        auto opening = openSettingsCenter();
        Q_UNUSED(opening)
    }
    Q_INVOKABLE void openSettingsAt(const QString& section) {
        auto opening = openSettingsCenter(section);
        Q_UNUSED(opening)
    }
    Q_INVOKABLE void openAbout() {
        auto opening = showAboutDialog();
        Q_UNUSED(opening)
    }

    // What the settings center is opened with now.
    SettingsDialogInputs settingsInputs(std::optional<QString> initialSection);
    AboutDialogInputs aboutInputs();
    // A new embedding model: the index is rebuilt at once when there was
    // none before, else after the user agrees. Gives the notes embedded.
    QCoro::Task<int> onEmbeddingModelChanged(QString previous, QString next);
    bool settingsOpen() const { return settingsOpen_; }
    bool updateAvailable() const;
    // A notice with one "OK" button.
    QCoro::Task<void> showAlert(QString title, QString text);
    // The AI data-flow consent: true only after the user confirmed.
    QCoro::Task<bool> askAgentApiConsent();
    // Stops the Agent API server and starts it with the saved settings;
    // throws when it should run and does not.
    QCoro::Task<void> restartAgentApi();

Q_SIGNALS:
    void updateAvailableChanged();

private:
    QQuickItem* dialogContext() const;
    // The settings of the root with one change, handed back to it.
    void changeSettings(const std::function<void(AppSettings&)>& edit);
    QCoro::Task<void> setupRecoveryKey();


    std::unique_ptr<HomePageSettingsPeers> peers_;
    Views views_;
    bool settingsOpen_ = false;
    bool aboutOpen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
