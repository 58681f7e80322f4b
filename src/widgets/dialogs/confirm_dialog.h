#pragma once
// A question with two or three answers: a title, a text, an optional
// detail line (a path, say) and right-aligned buttons. Escape, a tap
// beside it or going away answer the cancel choice.
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>

struct ConfirmChoice {
    QString id;
    QString label;
    // "text", "filled" or "danger" (red text).
    QString kind = QStringLiteral("text");
};

struct ConfirmDialogOptions {
    QString title;
    QString text;
    QString detail;
    QString iconName;
    QList<ConfirmChoice> choices;
    // What Escape, an outside tap or a torn-down dialog answer.
    QString cancelId = QStringLiteral("cancel");
    // False for questions that must be answered by a button.
    bool dismissOnOutsideTap = true;
    double maxWidth = 400;
    // A page's paper and its ink for the panel; the application's dialog
    // colours when not given. The panel is drawn at `surfaceOpacity`.
    QColor surface;
    QColor ink;
    double surfaceOpacity = 1;
};

class ConfirmDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showConfirmDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString detail READ detail CONSTANT)
    Q_PROPERTY(QString iconName READ iconName CONSTANT)
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)
    Q_PROPERTY(double maxWidth READ maxWidth CONSTANT)
    Q_PROPERTY(QColor panelColor READ panelColor CONSTANT)
public:
    explicit ConfirmDialogState(ConfirmDialogOptions options, QObject* parent = nullptr);
    QString title() const { return options_.title; }
    QString text() const { return options_.text; }
    QString detail() const { return options_.detail; }
    QString iconName() const { return options_.iconName; }
    double maxWidth() const { return options_.maxWidth; }
    QColor panelColor() const;
    QVariantList choices() const;
    QString result() const { return result_; }

    // An id that is not one of the choices answers the cancel choice.
    Q_INVOKABLE void choose(const QString& id);
    void escapePressed() override { choose(options_.cancelId); }
    void outsideTapped() override {
        if (options_.dismissOnOutsideTap) choose(options_.cancelId);
    }

private:
    ConfirmDialogOptions options_;
    QString result_;
};

// The chosen id; the cancel id when it cannot be shown.
QCoro::Task<QString> showConfirmDialog(QQuickItem* context, ConfirmDialogOptions options);

// "Open this file?" naming the path: Cancel or Open.
ConfirmDialogOptions openLocalFileQuestion(const QString& path);
// "Delete this block?": Cancel or Delete (red), on the given surface at 98 %.
ConfirmDialogOptions deleteBlockQuestion(const QColor& surface = {}, const QColor& ink = {});
// "Discard rotation?": Cancel, Discard (red) or Save.
ConfirmDialogOptions discardRotationQuestion();
