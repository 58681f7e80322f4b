#include "widgets/dialogs/settings_dialog/sync_pane.h"

#include "core/sync/sync_keychain.h"
#include "core/sync/webdav_connection_check.h"
#include "platform/folder_picker.h"
#include "platform/url_launcher.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

namespace tessik::detail_sync_pane {
QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }
}  // namespace tessik::detail_sync_pane

SyncPaneState::SyncPaneState(SettingsPaneContext& context, QObject* parent) : QObject(parent), context_(context) {}

void SyncPaneState::setPassword(const QString& text) {
    if (password_ == text) return;
    password_ = text;
    Q_EMIT changed();
}

QString SyncPaneState::accountKeyFor(const AppSettings& s) {
    if (s.syncProvider == QLatin1String("jianguoyun")) {
        return QStringLiteral("jianguoyun|") + s.jianguoyunUser.value_or(QString()).trimmed();
    }
    if (s.syncProvider == QLatin1String("dropbox")) return QStringLiteral("dropbox_refresh_token");
    return SyncKeychain::webdavKey(s.webdavUrl.value_or(QString()), s.webdavUser.value_or(QString()));
}

QString SyncPaneState::jianguoyunDavUrl() { return QStringLiteral("https://dav.jianguoyun.com/dav/"); }

QString SyncPaneState::jianguoyunSettingsUrl() { return QStringLiteral("https://www.jianguoyun.com/d/settings"); }

QString SyncPaneState::testAddress() const {
    const AppSettings& s = context_.settings();
    if (s.syncProvider == QLatin1String("jianguoyun")) return jianguoyunDavUrl();
    return s.webdavUrl.value_or(QString()).trimmed();
}

QString SyncPaneState::untrustedFingerprint() const {
    if (untrusted_.isEmpty() || untrustedFor_ != AppSettings::webdavPinKey(testAddress())) return QString();
    return webdav_check::groupedFingerprint(untrusted_);
}

QString SyncPaneState::pinnedFingerprint() const {
    if (testAddress().isEmpty()) return QString();
    const QByteArray pin = context_.settings().webdavPinFor(testAddress());
    return pin.isEmpty() ? QString() : webdav_check::groupedFingerprint(pin);
}

void SyncPaneState::toggleObscured() {
    obscured_ = !obscured_;
    Q_EMIT changed();
}

void SyncPaneState::refreshSoon() {
    auto refreshing = refreshPasswordFlag();
    Q_UNUSED(refreshing)
}

void SyncPaneState::chooseProvider(const QString& provider) {
    if (provider.isEmpty()) return;
    AppSettings next = context_.settings();
    next.syncProvider = provider;
    context_.apply(next);
    testResult_.clear();
    untrusted_.clear();
    Q_EMIT changed();
    refreshSoon();
}

void SyncPaneState::editUrl(const QString& url) {
    AppSettings next = context_.settings();
    next.webdavUrl = url;
    context_.apply(next);
    refreshSoon();
}

void SyncPaneState::editUser(const QString& user) {
    AppSettings next = context_.settings();
    next.webdavUser = user.trimmed();
    context_.apply(next);
    refreshSoon();
}

void SyncPaneState::editJianguoyunUser(const QString& user) {
    AppSettings next = context_.settings();
    next.jianguoyunUser = user.trimmed();
    context_.apply(next);
    refreshSoon();
}

void SyncPaneState::editLocalFolder(const QString& path) {
    AppSettings next = context_.settings();
    next.localFolderPath = path.trimmed();
    context_.apply(next);
}

void SyncPaneState::browseLocalFolder() {
    auto picking = runBrowseLocalFolder();
    Q_UNUSED(picking)
}

QCoro::Task<void> SyncPaneState::runBrowseLocalFolder() {
    std::weak_ptr<bool> alive = context_.alive();
    const QString start = context_.settings().localFolderPath.value_or(QString());
    std::optional<QString> picked;
    try {
        picked = co_await FolderPicker::instance().pickFolder(start);
    } catch (const std::exception& e) {
        qWarning("[settings] folder picker failed: %s", e.what());
        co_return;
    }
    if (alive.expired() || !picked || picked->isEmpty()) co_return;
    editLocalFolder(*picked);
    Q_EMIT changed();
}

void SyncPaneState::openJianguoyunSettings() { UrlLauncher::instance().open(QUrl(jianguoyunSettingsUrl())); }

QCoro::Task<void> SyncPaneState::refreshPasswordFlag() {
    std::weak_ptr<bool> alive = context_.alive();
    const quint64 serial = ++refreshSerial_;
    const QString provider = context_.settings().syncProvider;
    const QString key = accountKey();
    bool saved = false;
    if (provider != QLatin1String("dropbox") && provider != QLatin1String("local_folder") &&
        key != QLatin1String("|")) {
        try {
            const std::optional<QString> stored = co_await SyncKeychain::instance().readPassword(key);
            saved = stored && !stored->isEmpty();
        } catch (const std::exception&) {
            saved = false;
        }
    }
    // A later refresh (another account typed meanwhile) wins.
    if (alive.expired() || serial != refreshSerial_) co_return;
    passwordSaved_ = saved;
    Q_EMIT changed();
}

QCoro::Task<void> SyncPaneState::savePassword() {
    namespace d = tessik::detail_sync_pane;
    std::weak_ptr<bool> alive = context_.alive();
    const QString key = accountKey();
    // Spaces at a password's ends are part of it.
    const QString pwd = password_;
    const bool jianguoyun = context_.settings().syncProvider == QLatin1String("jianguoyun");
    bool filled = !pwd.isEmpty();
    if (jianguoyun) {
        filled = filled && !context_.settings().jianguoyunUser.value_or(QString()).trimmed().isEmpty();
    } else {
        filled = filled && !key.section(QLatin1Char('|'), 0, 0).isEmpty() &&
                 !key.section(QLatin1Char('|'), -1, -1).isEmpty();
    }
    if (!filled) {
        context_.showSnack(d::t("Please fill in URL, username and password first", "请先填写地址、用户名和密码"));
        co_return;
    }
    try {
        co_await SyncKeychain::instance().savePassword(key, pwd);
        if (!jianguoyun) {
            const std::optional<QString> back = co_await SyncKeychain::instance().readPassword(key);
            if (!back || *back != pwd) {
                throw IoError(QStringLiteral("the keychain did not keep the password"),
                              QStringLiteral("系统安全区未保存该密码"));
            }
        }
        if (alive.expired()) co_return;
        password_.clear();
        Q_EMIT changed();
        co_await refreshPasswordFlag();
        if (alive.expired()) co_return;
        context_.showSnack(d::t("Saved to system keychain", "已保存到本机安全区"));
    } catch (const std::exception& e) {
        if (!alive.expired()) context_.showSnack(d::t("Save failed: ", "保存失败：") + failureMessage(e), 3000, true);
    }
}

QCoro::Task<void> SyncPaneState::clearPassword() {
    namespace d = tessik::detail_sync_pane;
    std::weak_ptr<bool> alive = context_.alive();
    try {
        co_await SyncKeychain::instance().deletePassword(accountKey());
        co_await refreshPasswordFlag();
        if (alive.expired()) co_return;
        context_.showSnack(d::t("Password removed from system keychain", "已从本机安全区移除密码"));
    } catch (const std::exception& e) {
        if (!alive.expired()) context_.showSnack(d::t("Clear failed: ", "清除失败：") + failureMessage(e), 3000, true);
    }
}

QCoro::Task<void> SyncPaneState::testConnection() {
    namespace d = tessik::detail_sync_pane;
    std::weak_ptr<bool> alive = context_.alive();
    const AppSettings s = context_.settings();
    const bool jianguoyun = s.syncProvider == QLatin1String("jianguoyun");
    const QString address = testAddress();
    const QString user =
        jianguoyun ? s.jianguoyunUser.value_or(QString()).trimmed() : s.webdavUser.value_or(QString()).trimmed();
    if (address.isEmpty() || user.isEmpty()) {
        testResult_ = d::t("Please fill in URL and username first", "请先填写地址和用户名");
        Q_EMIT changed();
        co_return;
    }
    // A typed password is tested before it is saved.
    QString pwd = password_;
    if (pwd.isEmpty()) {
        try {
            pwd = (co_await SyncKeychain::instance().readPassword(accountKey())).value_or(QString());
        } catch (const std::exception&) {
            pwd.clear();
        }
    }
    if (alive.expired()) co_return;
    if (pwd.isEmpty()) {
        testResult_ = d::t("Please enter or save a password first", "请先输入或保存密码");
        Q_EMIT changed();
        co_return;
    }
    testing_ = true;
    testResult_.clear();
    untrusted_.clear();
    Q_EMIT changed();

    const QByteArray pin = s.webdavPinFor(address);
    const WebDavCheck got = co_await webdav_check::check(address, user, pwd, pin);
    if (alive.expired()) co_return;
    switch (got.outcome) {
    case WebDavCheck::Outcome::ok:
        testResult_ = QStringLiteral("ok");
        break;
    case WebDavCheck::Outcome::authFailed:
        testResult_ = d::t("Authentication failed, check username and password", "认证失败，请检查用户名和密码");
        break;
    case WebDavCheck::Outcome::untrustedCertificate:
        untrusted_ = got.certSha256;
        untrustedFor_ = AppSettings::webdavPinKey(address);
        testResult_ = d::t("Connection failed: ", "连接失败：") + got.detail;
        break;
    case WebDavCheck::Outcome::certificateChanged:
    case WebDavCheck::Outcome::failed:
        testResult_ = d::t("Connection failed: ", "连接失败：") + got.detail;
        break;
    }
    testing_ = false;
    Q_EMIT changed();
}

void SyncPaneState::save() {
    auto saving = savePassword();
    Q_UNUSED(saving)
}

void SyncPaneState::clear() {
    auto clearing = clearPassword();
    Q_UNUSED(clearing)
}

void SyncPaneState::test() {
    if (testing_) return;
    auto testing = testConnection();
    Q_UNUSED(testing)
}

void SyncPaneState::trustCertificate() {
    if (untrusted_.isEmpty()) return;
    AppSettings next = context_.settings();
    next.webdavCertPins.insert(untrustedFor_, QString::fromLatin1(untrusted_));
    untrusted_.clear();
    context_.apply(next);
    Q_EMIT changed();
    test();
}

void SyncPaneState::forgetCertificate() {
    AppSettings next = context_.settings();
    if (!next.webdavCertPins.remove(AppSettings::webdavPinKey(testAddress()))) return;
    context_.apply(next);
    Q_EMIT changed();
}
