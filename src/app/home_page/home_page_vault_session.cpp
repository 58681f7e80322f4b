#include "app/home_page/home_page_vault_session.h"

#include "core/vault/vault_identity.h"

std::optional<QString> HomePageVaultSession::heldPasswordFor(const QString& vaultPath) const {
    if (sessionPassword_.isEmpty() || !sameVault(sessionPasswordVaultPath_, vaultPath)) return std::nullopt;
    return sessionPassword_;
}

void HomePageVaultSession::wipeSessionPassword() {
    sessionPassword_.fill(QChar(0));
    sessionPassword_.clear();
    sessionPasswordVaultPath_.clear();
    sessionPasswordAt_ = 0;
}

void HomePageVaultSession::clearSessionPasswordFor(const QString& vaultPath) {
    if (!sessionPasswordVaultPath_.isEmpty() && sameVault(sessionPasswordVaultPath_, vaultPath)) wipeSessionPassword();
}

void HomePageVaultSession::setSessionPassword(const QString& vaultPath, const QString& password) {
    wipeSessionPassword();
    sessionPassword_ = password;
    sessionPasswordVaultPath_ = canon(vaultPath);
    sessionPasswordAt_ = clock_->nowMs();
    sessionPasswordTaken_ = false;
}

void HomePageVaultSession::replaceSessionPassword(const QString& vaultPath, const QString& password) {
    const bool taken = sessionPasswordTaken_;
    setSessionPassword(vaultPath, password);
    sessionPasswordTaken_ = taken;
}

std::optional<QString> HomePageVaultSession::takeSessionPasswordFor(const QString& vaultPath) {
    if (sessionPasswordTaken_ || sessionPassword_.isEmpty() || sessionPasswordVaultPath_.isEmpty()) return std::nullopt;
    if (!sameVault(sessionPasswordVaultPath_, vaultPath)) return std::nullopt;
    const qint64 age = clock_->nowMs() - sessionPasswordAt_;
    if (age < 0 || age >= std::chrono::milliseconds(kSessionHandOffTime).count()) return std::nullopt;
    sessionPasswordTaken_ = true;
    return QString(sessionPassword_);
}
