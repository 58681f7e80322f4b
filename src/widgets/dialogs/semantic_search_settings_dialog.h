#pragma once
// How strict the library's semantic search is and how many results it gives,
// and a rebuild of the embedding index. The two values change only inside
// the dialog until Save hands them back.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

class SemanticSearchSettingsDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through SemanticSearchSettingsDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // "broad", "balanced", "precise", or a stored value of none of them.
    Q_PROPERTY(QString precision READ precision NOTIFY changed)
    Q_PROPERTY(int maxResults READ maxResults NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    static constexpr int kMinResults = 5;
    static constexpr int kMaxResults = 50;
    static constexpr int kStep = 5;

    using OnSave = std::function<void(const QString& precision, int maxResults)>;
    SemanticSearchSettingsDialogState(QString precision, int maxResults, std::function<void()> onRebuild, OnSave onSave,
                                      QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QString precision() const { return precision_; }
    int maxResults() const { return maxResults_; }
    QString hint() const;
    // What the dialog hands back is through its callbacks.
    bool result() const { return true; }

    Q_INVOKABLE void selectPrecision(const QString& value);
    // The slider's value, rounded to a whole number.
    Q_INVOKABLE void setMaxResults(double value);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void save();
    Q_INVOKABLE void rebuild();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    QString precision_;
    int maxResults_;
    std::function<void()> onRebuild_;
    OnSave onSave_;
};

namespace SemanticSearchSettingsDialog {
// Modal; completes when the dialog closes.
QCoro::Task<void> show(QQuickItem* context, int maxResults, QString precision, std::function<void()> onRebuild,
                       SemanticSearchSettingsDialogState::OnSave onSave);
}
