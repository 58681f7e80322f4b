#include "widgets/dialogs/about_dialog/about_dialog.h"

#include "config/app_config.h"
#include "core/distribution_channel/distribution_channel.h"
#include "platform/url_launcher.h"
#include "utils/bilingual.h"
#include "utils/platform_utils.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>

CustomAboutDialogState::CustomAboutDialogState(AboutDialogInputs inputs, UpdateService& updates, QObject* parent)
    : DialogController(DialogTheme::current(), parent), inputs_(std::move(inputs)), updates_(updates) {
    devMode_ = inputs_.devModeEnabled;
    autoCheck_ = inputs_.autoCheckUpdates;
    // An earlier automatic check that found a newer build shows at once.
    if (updates_.state() == UpdateState::available) marker_ = QStringLiteral("available");
}

QString CustomAboutDialogState::versionLine() const {
    return QStringLiteral("v") + AppConfig::version() + QStringLiteral(" (") + AppConfig::buildNumber() + QLatin1Char(')');
}

QString CustomAboutDialogState::buildDateLine() const { return AppConfig::buildDatePrefix() + QLatin1Char(' ') + AppConfig::buildDate(); }

QString CustomAboutDialogState::legalese() const { return AppConfig::legalese(); }

QString CustomAboutDialogState::latestVersion() const {
    return updates_.latestInfo() ? updates_.latestInfo()->version : QString();
}

bool CustomAboutDialogState::showUpdates() const { return !isMacSandbox(); }

QVariantList CustomAboutDialogState::links() const {
    const QString site = kWebsiteUrl();
    const QString mail = kSupportEmail();
    auto link = [](const char* icon, const QString& label, const QString& url) {
        return QVariantMap{{QStringLiteral("icon"), QLatin1String(icon)}, {QStringLiteral("label"), label}, {QStringLiteral("url"), url}};
    };
    return {link("public", QUrl(site).host(), site), link("mail_outline", mail, QStringLiteral("mailto:") + mail),
            link("description", bilingual(QStringLiteral("Terms of Service"), QStringLiteral("服务条款")), kTermsUrl()),
            link("shield", bilingual(QStringLiteral("Privacy Policy"), QStringLiteral("隐私政策")), kPrivacyUrl())};
}

void CustomAboutDialogState::setAutoCheck(bool on) {
    autoCheck_ = on;
    Q_EMIT changed();
    if (inputs_.onAutoCheckChanged) inputs_.onAutoCheckChanged(on);
}

void CustomAboutDialogState::checkNow() {
    if (checking_) return;
    auto running = runForcedCheck();
    Q_UNUSED(running)
}

QCoro::Task<void> CustomAboutDialogState::runForcedCheck() {
    std::weak_ptr<bool> alive = alive_;
    checking_ = true;
    marker_.clear();
    Q_EMIT changed();
    updates_.reset();
    co_await updates_.checkForUpdate(true);
    if (alive.expired() || !isOpen()) co_return;
    checking_ = false;
    switch (updates_.state()) {
    case UpdateState::available: marker_ = QStringLiteral("available"); break;
    case UpdateState::upToDate: marker_ = QStringLiteral("latest"); break;
    default: marker_ = QStringLiteral("error"); break;
    }
    Q_EMIT changed();
}

void CustomAboutDialogState::openLink(const QString& url) {
    const QUrl parsed(url);
    if (UrlLauncher::instance().canOpen(parsed)) UrlLauncher::instance().open(parsed);
}

void CustomAboutDialogState::openDownload() {
    if (!updates_.latestInfo()) return;
    const QUrl link(updates_.latestInfo()->downloadUrl());
    // Only a secure link leaves the app: the feed is not trusted to name a
    // plain one.
    if (link.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return;
    openLink(link.toString());
}

void CustomAboutDialogState::openLicenses() {
    if (inputs_.onShowLicenses) inputs_.onShowLicenses();
}

void CustomAboutDialogState::keyObserved(const QKeyEvent& event) {
    const bool down = event.type() == QEvent::KeyPress;
    if (event.key() == Qt::Key_Control) ctrlHeld_ = down;
    if (event.key() == Qt::Key_Alt) altHeld_ = down;
}

void CustomAboutDialogState::versionTapped(qint64 timestampMs) {
    if (devMode_) return;
    if (!ctrlHeld_ || !altHeld_) {
        taps_ = 0;
        return;
    }
    // By the taps' own times, so that a dialog busy between two taps still counts them.
    const TapTime at = TapTime::of(timestampMs, *Clock::system());
    const std::optional<qint64> since = lastTap_ ? at.since(*lastTap_) : std::nullopt;
    if (!since || *since > kGesturePauseMs) taps_ = 0;
    lastTap_ = at;
    if (++taps_ < kGestureTaps) return;
    taps_ = 0;
    devMode_ = true;
    if (inputs_.onDevModeEnabled) inputs_.onDevModeEnabled();
    snack_ = bilingual(QStringLiteral("Developer mode enabled"), QStringLiteral("开发者模式已启用"));
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(2000, this, [this, alive] {
        if (alive.expired()) return;
        snack_.clear();
        Q_EMIT changed();
    });
}

QCoro::Task<void> CustomAboutDialog::show(QQuickItem* context, AboutDialogInputs inputs) {
    auto* dialog = new CustomAboutDialogState(std::move(inputs), UpdateService::instance());
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 77);
    how.dismissOnOutsideTap = true;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> future = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/about_dialog/AboutDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await future;
}
