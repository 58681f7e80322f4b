#pragma once
// What one opening of a vault folder has learnt, shared by the files of the
// vault part that open, unlock and lock it.
#include "app/home_page/home_page_vault.h"

#include <QtCore/QPromise>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct HomePageVault::Opening {
    QString folder;
    QString name;
    bool launch = false;  // the launch opening (20 s cache, launch unlock form)
    bool brandNew = false;
    QString fingerprint;
    std::optional<QString> password;
    qint64 passwordAt = 0;
    std::shared_ptr<QPromise<std::optional<QString>>> pending;
    bool cancelled = false;
    bool fromKeychain = false;
    bool typed = false;
};
