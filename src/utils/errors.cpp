#include "utils/errors.h"

#include "utils/bilingual.h"

QString AppError::message() const { return bilingual(en_, zh_); }

QString failureMessage(const std::exception& failure) {
    if (const auto* app = dynamic_cast<const AppError*>(&failure)) return app->message();
    return QString::fromUtf8(failure.what());
}

QString failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureMessage(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
