#pragma once
// The password the open vault was opened with, held in memory only: handed
// on once within 5 minutes to the same vault (a sync set-up, a clone's first
// open), and wiped on lock, close and at the end.
#include "utils/clock.h"

#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

class HomePageVaultSession {
public:
    static constexpr std::chrono::minutes kSessionHandOffTime{5};

    explicit HomePageVaultSession(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}
    ~HomePageVaultSession() { wipeSessionPassword(); }
    HomePageVaultSession(const HomePageVaultSession&) = delete;
    HomePageVaultSession& operator=(const HomePageVaultSession&) = delete;

    // The password, once, within 5 minutes, for the same vault.
    std::optional<QString> takeSessionPasswordFor(const QString& vaultPath);
    void setSessionPassword(const QString& vaultPath, const QString& password);
    // The vault's new password after a change; whether it was handed on stays.
    void replaceSessionPassword(const QString& vaultPath, const QString& password);
    bool hasSessionPassword() const { return !sessionPassword_.isEmpty(); }
    // Forgets the held password when it belongs to that vault.
    void clearSessionPasswordFor(const QString& vaultPath);
    // The password without taking it; none for another vault or when none is held.
    std::optional<QString> heldPasswordFor(const QString& vaultPath) const;
    // Overwritten before it is let go.
    void wipeSessionPassword();

private:
    std::shared_ptr<const Clock> clock_;
    QString sessionPassword_;
    QString sessionPasswordVaultPath_;
    qint64 sessionPasswordAt_ = 0;
    bool sessionPasswordTaken_ = false;
};
