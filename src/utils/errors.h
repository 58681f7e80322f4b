#pragma once
// Errors that cross service boundaries. A user-facing failure carries its
// English and Chinese texts; callers that branch on a failure test `code()`.
#include <QtCore/QString>

#include <exception>
#include <string>

class AppError : public std::exception {
public:
    AppError(QString en, QString zh = {}, QString code = {})
        : en_(std::move(en)), zh_(zh.isEmpty() ? en_ : std::move(zh)), code_(std::move(code)),
          what_(en_.toStdString()) {}

    const QString& en() const { return en_; }
    const QString& zh() const { return zh_; }
    const QString& code() const { return code_; }
    // The text in the language of the interface.
    QString message() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString en_;
    QString zh_;
    QString code_;
    std::string what_;
};

// The text of a caught failure: an AppError's in the interface's language,
// otherwise what() says.
QString failureMessage(const std::exception_ptr& failure);
QString failureMessage(const std::exception& failure);
// The kind of a caught failure as a short name ("StateError", "TypeError",
// "ArgumentError", "IoError", "AppError", "Exception" or "Error").
QString failureTypeName(const std::exception_ptr& failure);

// The system's reason for an errno value in the interface's language (the
// common file-system reasons have both texts; others the system's own).
QString systemErrorText(int err);

// The repository or a service is in a state that forbids the call (locked
// vault, no repository, refused password).
class StateError : public AppError {
public:
    using AppError::AppError;
};

// A malformed argument.
class ArgumentError : public AppError {
public:
    using AppError::AppError;
};

// A stored value of the wrong JSON type.
class TypeError : public AppError {
public:
    using AppError::AppError;
};

// A file system operation failed.
class IoError : public AppError {
public:
    using AppError::AppError;
};
