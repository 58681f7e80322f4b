#include "utils/errors.h"

#include "utils/bilingual.h"

#include <cerrno>
#include <cstring>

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

QString failureTypeName(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StateError&) {
        return QStringLiteral("StateError");
    } catch (const TypeError&) {
        return QStringLiteral("TypeError");
    } catch (const ArgumentError&) {
        return QStringLiteral("ArgumentError");
    } catch (const IoError&) {
        return QStringLiteral("IoError");
    } catch (const AppError&) {
        return QStringLiteral("AppError");
    } catch (const std::exception&) {
        return QStringLiteral("Exception");
    } catch (...) {
        return QStringLiteral("Error");
    }
}

QString systemErrorText(int err) {
    switch (err) {
    case ENOENT: return bilingual(QStringLiteral("No such file or directory"), QStringLiteral("文件或文件夹不存在"));
    case EACCES:
    case EPERM: return bilingual(QStringLiteral("Permission denied"), QStringLiteral("没有权限"));
    case EROFS: return bilingual(QStringLiteral("Read-only file system"), QStringLiteral("文件系统为只读"));
    case ENOSPC: return bilingual(QStringLiteral("No space left on device"), QStringLiteral("磁盘空间不足"));
    case EDQUOT: return bilingual(QStringLiteral("Disk quota exceeded"), QStringLiteral("超出磁盘配额"));
    case ENOTDIR: return bilingual(QStringLiteral("Not a directory"), QStringLiteral("不是文件夹"));
    case EEXIST: return bilingual(QStringLiteral("File exists"), QStringLiteral("文件已存在"));
    case ENAMETOOLONG: return bilingual(QStringLiteral("File name too long"), QStringLiteral("文件名过长"));
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}
