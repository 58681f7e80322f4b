#pragma once
// What a part of the vault that reads or changes records needs beside
// IndexStore: the repository's lookup (a copy of the record, reloading the
// file once when it is not in memory), its reload (skipped during a password
// change; what memory kept is saved soon after) and its save (which also
// records in the key guard that the vault has a sealed index). The owner of
// the parts supplies them and outlives the parts.
#include "services/enc_store/index_store.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <functional>
#include <memory>

struct IndexAccess {
    IndexStore& store;
    // "Index missing record for id=" when the reload does not bring it.
    std::function<QCoro::Task<std::shared_ptr<IndexRecord>>(QString id)> get;
    std::function<QCoro::Task<void>()> reload;
    std::function<QCoro::Task<void>()> save;
};
