#pragma once
// The feature tour: three pages (shortcuts, features, tips) with Previous /
// Next; shown only when asked for, and nothing records that it was.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

class WelcomeDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showWelcomeDialog")
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool showPrevious READ showPrevious NOTIFY pageChanged)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY pageChanged)
    // [{icon, label, shortcut}], [{icon, label}], [text].
    Q_PROPERTY(QVariantList shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(QVariantList features READ features CONSTANT)
    Q_PROPERTY(QStringList tips READ tips CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)

public:
    static constexpr int kPages = 3;

    explicit WelcomeDialogState(QObject* parent = nullptr);

    int page() const { return page_; }
    // What the pager reports after a swipe or a button's animation.
    void setPage(int page);
    bool showPrevious() const { return page_ > 0; }
    QString nextLabel() const;
    static QVariantList shortcuts();
    static QVariantList features();
    static QStringList tips();
    bool chinese() const { return interfaceIsChinese(); }

    // The page the view should move to; on the last page Next closes.
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Only "Get Started" closes the tour.
    void escapePressed() override {}
    void outsideTapped() override {}

Q_SIGNALS:
    void pageChanged();
    // The pager animates to this page; setPage follows when it arrives.
    void pageRequested(int page);

private:
    int page_ = 0;
};

QCoro::Task<void> showWelcomeDialog(QQuickItem* context);
