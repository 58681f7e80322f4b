#include "utils/coro.h"

namespace coro {

template void waitFor<void>(QCoro::Task<void>&&);
template bool waitFor<bool>(QCoro::Task<bool>&&);
template int waitFor<int>(QCoro::Task<int>&&);
template qint64 waitFor<qint64>(QCoro::Task<qint64>&&);
template QString waitFor<QString>(QCoro::Task<QString>&&);
template QByteArray waitFor<QByteArray>(QCoro::Task<QByteArray>&&);
template QStringList waitFor<QStringList>(QCoro::Task<QStringList>&&);
template Json waitFor<Json>(QCoro::Task<Json>&&);
template std::optional<Json> waitFor<std::optional<Json>>(QCoro::Task<std::optional<Json>>&&);
template std::optional<QString> waitFor<std::optional<QString>>(QCoro::Task<std::optional<QString>>&&);
template std::optional<QByteArray> waitFor<std::optional<QByteArray>>(QCoro::Task<std::optional<QByteArray>>&&);

}  // namespace coro
