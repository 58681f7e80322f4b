#include "core/sync/sync_client.h"

RemoteNotFound::RemoteNotFound(const QString& path)
    : AppError(QStringLiteral("Remote file not found: %1").arg(path), QStringLiteral("远端文件不存在：%1").arg(path),
               QStringLiteral("remote_not_found")) {}

namespace sync_errors {

bool isNotFound(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const RemoteNotFound&) {
        return true;
    } catch (const HttpException& e) {
        return e.en().contains(QStringLiteral("404"));
    } catch (...) {
        return false;
    }
}

bool isPreconditionFailed(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& e) {
        return e.en().contains(QStringLiteral("412"));
    } catch (...) {
        return false;
    }
}

}  // namespace sync_errors
