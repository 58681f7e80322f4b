#include "widgets/url_input_field.h"

#include "utils/bilingual.h"
#include "utils/url_input_rules.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QVariantMap>

#include <utility>

UrlInputFieldState::UrlInputFieldState(QObject* parent) : QObject(parent) {}

UrlInputFieldState::~UrlInputFieldState() { QObject::disconnect(controllerConnection_); }

QString UrlInputFieldState::startingAddress() const {
    if (controller_) return controller_->text();
    return initialValue_.value_or(QString());
}

void UrlInputFieldState::componentComplete() {
    started_ = true;
    initFromFullUrl(startingAddress());
    listenTo(controller_);
}

void UrlInputFieldState::listenTo(TextController* controller) {
    QObject::disconnect(controllerConnection_);
    if (controller) {
        controllerConnection_ = connect(controller, &TextController::textChanged, this,
                                        &UrlInputFieldState::onExternalControllerChanged);
    }
}

void UrlInputFieldState::setController(TextController* controller) {
    if (controller == controller_) return;
    controller_ = controller;
    Q_EMIT inputsChanged();
    if (!started_) return;
    listenTo(controller);
    const QString full = startingAddress();
    if (full != fullUrl()) {
        syncing_ = true;
        const auto done = qScopeGuard([this] { syncing_ = false; });
        initFromFullUrl(full);
    }
}

void UrlInputFieldState::setInitialValueFromView(const QVariant& value) {
    setInitialValue(value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt);
}

void UrlInputFieldState::setInitialValue(std::optional<QString> value) {
    if (value == initialValue_) return;
    initialValue_ = std::move(value);
    Q_EMIT inputsChanged();
    // With a controller the initial value is not followed.
    if (!started_ || controller_) return;
    const QString full = initialValue_.value_or(QString());
    if (full != fullUrl()) {
        syncing_ = true;
        const auto done = qScopeGuard([this] { syncing_ = false; });
        initFromFullUrl(full);
    }
}

QString UrlInputFieldState::fullUrl() const {
    return hostPath_.isEmpty() ? QString() : scheme_ + QStringLiteral("://") + hostPath_;
}

QString UrlInputFieldState::message() const {
    if (error_) return *error_;
    if (scheme_ == u"http" && insecureWarning_ && !url_input::isLocalhostHost(hostPath_)) {
        return bilingual(QStringLiteral("Unencrypted protocol; use only on local or trusted networks"),
                         QStringLiteral("非加密协议，仅建议在本地或受信网络使用"));
    }
    return {};
}

// An address applied from outside never shows the warning.
void UrlInputFieldState::initFromFullUrl(const QString& full) {
    const url_input::SplitUrl split = url_input::splitUrl(full);
    scheme_ = split.scheme;
    if (split.rest != hostPath_) setHostPathQuietly(split.rest);
    insecureWarning_ = false;
    error_.reset();
    Q_EMIT changed();
}

void UrlInputFieldState::setHostPathQuietly(const QString& text) {
    const bool was = std::exchange(syncing_, true);
    hostPath_ = text;
    syncing_ = was;
}

void UrlInputFieldState::edit(const QString& text) {
    if (syncing_) return;
    hostPath_ = text;
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("https://"))) {
        setHostPathQuietly(text.mid(8));
        scheme_ = QStringLiteral("https");
        insecureWarning_ = false;
    } else if (lower.startsWith(QLatin1String("http://"))) {
        setHostPathQuietly(text.mid(7));
        scheme_ = QStringLiteral("http");
        insecureWarning_ = !url_input::isLocalhostHost(hostPath_);
    } else if (error_) {
        // A further edit takes the message away until the next focus loss.
        error_.reset();
    }
    Q_EMIT changed();
    emitChange();
}

void UrlInputFieldState::focusChanged(bool hasFocus) {
    if (hasFocus) return;
    const QString stripped = url_input::stripTrailingSlashes(hostPath_);
    if (stripped != hostPath_) {
        setHostPathQuietly(stripped);
        Q_EMIT changed();
    }
    validate();
    emitChange();
}

void UrlInputFieldState::validate() {
    std::optional<QString> next;
    if (!hostPath_.trimmed().isEmpty() && !url_input::isValidFullUrl(fullUrl())) {
        next = bilingual(QStringLiteral("Invalid URL format"), QStringLiteral("URL 格式无效"));
    }
    if (next == error_) return;
    error_ = std::move(next);
    Q_EMIT changed();
}

void UrlInputFieldState::pickScheme(const QString& scheme) {
    if (scheme.isEmpty() || scheme == scheme_) return;
    scheme_ = scheme;
    insecureWarning_ = scheme == u"http" && !url_input::isLocalhostHost(hostPath_);
    Q_EMIT changed();
    emitChange();
}

void UrlInputFieldState::emitChange() {
    const QString full = fullUrl();
    if (controller_ && controller_->text() != full) {
        syncing_ = true;
        const auto done = qScopeGuard([this] { syncing_ = false; });
        controller_->setText(full);
    }
    Q_EMIT urlChanged(full);
}

void UrlInputFieldState::onExternalControllerChanged() {
    if (syncing_ || !controller_) return;
    const QString text = controller_->text();
    if (text == fullUrl()) return;
    syncing_ = true;
    const auto done = qScopeGuard([this] { syncing_ = false; });
    initFromFullUrl(text);
}

QString UrlInputFieldState::switchTooltip() { return bilingual(QStringLiteral("Switch protocol"), QStringLiteral("切换协议")); }

QVariantList UrlInputFieldState::schemeEntries() {
    return {
        QVariantMap{{QStringLiteral("value"), QStringLiteral("https")},
                    {QStringLiteral("label"), bilingual(QStringLiteral("HTTPS (Secure)"), QStringLiteral("HTTPS（加密）"))},
                    {QStringLiteral("icon"), QStringLiteral("lock")},
                    {QStringLiteral("insecure"), false}},
        QVariantMap{{QStringLiteral("value"), QStringLiteral("http")},
                    {QStringLiteral("label"), bilingual(QStringLiteral("HTTP (Insecure)"), QStringLiteral("HTTP（未加密）"))},
                    {QStringLiteral("icon"), QStringLiteral("lock_open")},
                    {QStringLiteral("insecure"), true}},
    };
}
