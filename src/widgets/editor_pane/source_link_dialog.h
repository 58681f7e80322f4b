#pragma once
// The source editor's link dialog: a target field that suggests note titles
// while it holds no address, a folder button for a local file, and a display
// text. Insert answers what to write; Cancel or a tap outside nothing.
#include "core/links/link_insert.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <optional>

class SourceLinkDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through SourceLinkDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QString target READ target NOTIFY changed)
    Q_PROPERTY(QString displayText READ displayText NOTIFY changed)
    Q_PROPERTY(bool isAddress READ isAddress NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QString kindLine READ kindLine NOTIFY changed)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY changed)
    Q_PROPERTY(QString targetIcon READ targetIcon NOTIFY changed)
    // Bumped when the target is set from outside the field (a suggestion, a
    // file): the field then shows `target`.
    Q_PROPERTY(int targetSerial READ targetSerial NOTIFY changed)
    Q_PROPERTY(int displaySerial READ displaySerial NOTIFY changed)
public:
    SourceLinkDialogState(links::LinkDraft draft, QStringList titles, QColor paper, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QColor paperColor() const { return paper_; }
    QColor inkColor() const { return ink_; }
    QString target() const { return target_; }
    QString displayText() const { return display_; }
    bool isAddress() const { return isAddress_; }
    QStringList suggestions() const { return suggestions_; }
    QString kindLine() const;
    QString targetLabel() const;
    QString targetIcon() const;
    int targetSerial() const { return targetSerial_; }
    int displaySerial() const { return displaySerial_; }
    std::optional<links::LinkChoice> result() const { return result_; }

    // Every edit of the target field: suggestions and the address look follow.
    Q_INVOKABLE void targetEdited(const QString& text);
    Q_INVOKABLE void displayEdited(const QString& text);
    Q_INVOKABLE void chooseSuggestion(const QString& title);
    // The platform's file dialog; a failure leaves the dialog as it was.
    Q_INVOKABLE void pickFile();
    // A chosen file: its "file:" address, the file's name as display text
    // when there is none.
    void takeFile(const QString& path);
    // Nothing with an empty target; the dialog stays open.
    Q_INVOKABLE void insert();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    QColor paper_;
    QColor ink_;
    QStringList titles_;
    QString target_;
    QString display_;
    bool isAddress_ = false;
    QStringList suggestions_;
    int targetSerial_ = 0;
    int displaySerial_ = 0;
    std::optional<links::LinkChoice> result_;
};

namespace SourceLinkDialog {
QCoro::Task<std::optional<links::LinkChoice>> show(QQuickItem* context, links::LinkDraft draft, QStringList titles,
                                                   QColor paper);
}
