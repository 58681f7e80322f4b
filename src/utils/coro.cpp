#include "utils/coro.h"

namespace coro {

template void waitFor<void>(QCoro::Task<void>&&);
template bool waitFor<bool>(QCoro::Task<bool>&&);
template QString waitFor<QString>(QCoro::Task<QString>&&);
template QByteArray waitFor<QByteArray>(QCoro::Task<QByteArray>&&);

}  // namespace coro
