#pragma once
// The about dialog: the application's icon, name, version and build, the
// channel's links, the licences page, the update section (not in a sandboxed
// build) and a hidden gesture that switches developer mode on.
#include "core/update/update_service.h"
#include "utils/tap_time.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

#include <functional>
#include <optional>

struct AboutDialogInputs {
    bool autoCheckUpdates = true;
    bool devModeEnabled = false;
    std::function<void(bool)> onAutoCheckChanged;
    std::function<void()> onDevModeEnabled;
    // Opens the open-source licences page over the dialog.
    std::function<void()> onShowLicenses;
};

class CustomAboutDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through CustomAboutDialog::show")
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString buildDateLine READ buildDateLine CONSTANT)
    Q_PROPERTY(QString legalese READ legalese CONSTANT)
    Q_PROPERTY(bool devMode READ devMode NOTIFY changed)
    Q_PROPERTY(bool autoCheck READ autoCheck NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    // "", "available", "latest" or "error".
    Q_PROPERTY(QString marker READ marker NOTIFY changed)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    Q_PROPERTY(bool showUpdates READ showUpdates CONSTANT)
    Q_PROPERTY(QVariantList links READ links CONSTANT)
    Q_PROPERTY(bool showLicenses READ showLicenses CONSTANT)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)

public:
    CustomAboutDialogState(AboutDialogInputs inputs, UpdateService& updates, QObject* parent = nullptr);

    // "v" + version + " (" + build + ")".
    QString versionLine() const;
    QString buildDateLine() const;
    QString legalese() const;
    bool devMode() const { return devMode_; }
    bool autoCheck() const { return autoCheck_; }
    bool checking() const { return checking_; }
    QString marker() const { return marker_; }
    QString latestVersion() const;
    bool showUpdates() const;
    // [{icon, label, url}] website, support, terms, privacy.
    QVariantList links() const;
    bool showLicenses() const { return static_cast<bool>(inputs_.onShowLicenses); }
    QString snackText() const { return snack_; }
    bool chinese() const { return interfaceIsChinese(); }

    Q_INVOKABLE void setAutoCheck(bool on);
    // The status row: a forced check unless one runs.
    Q_INVOKABLE void checkNow();
    QCoro::Task<void> runForcedCheck();
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void openLink(const QString& url);
    Q_INVOKABLE void openLicenses();
    // A tap on the version line (the gesture counts taps while keys are held),
    // at its event's time (0 for none).
    Q_INVOKABLE void versionTapped(qint64 timestampMs = 0);
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

    // The gesture: Ctrl and Alt held, this many taps, each within the pause.
    static constexpr int kGestureTaps = 5;
    static constexpr int kGesturePauseMs = 1500;
    void setHeldForTests(bool ctrl, bool alt) {
        ctrlHeld_ = ctrl;
        altHeld_ = alt;
    }

Q_SIGNALS:
    void changed();

protected:
    void keyObserved(const QKeyEvent& event) override;

private:
    AboutDialogInputs inputs_;
    UpdateService& updates_;
    bool devMode_ = false;
    bool autoCheck_ = true;
    bool checking_ = false;
    QString marker_;
    bool ctrlHeld_ = false;
    bool altHeld_ = false;
    int taps_ = 0;
    std::optional<TapTime> lastTap_;
    QString snack_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class CustomAboutDialog {
public:
    // Over a barrier of black at 30 %; completes when the dialog closes.
    static QCoro::Task<void> show(QQuickItem* context, AboutDialogInputs inputs);
};
