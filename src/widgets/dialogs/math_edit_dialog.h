#pragma once
// The dialog in which one LaTeX formula is written or edited: an input with
// a live preview and a switch between inline and block. It closes with the
// chosen kind and the trimmed text, or with nothing when cancelled.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>

#include <optional>

struct MathEditDialogResult {
    bool isBlock = false;
    QString latex;
    bool operator==(const MathEditDialogResult&) const = default;
};

struct MathEditDialogOptions {
    QString initialLatex;
    bool isBlock = false;
    // The page the caller sits on: its paper, the ink on it and a faint ink
    // for outlines.
    QColor surfaceColor;
    QColor inkColor;
    QColor borderColor;
};

class MathEditDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showMathEditDialog")
    Q_PROPERTY(QString latex READ latex WRITE setLatex NOTIFY changed)
    Q_PROPERTY(bool isBlock READ isBlock WRITE setBlock NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString keyHint READ keyHint NOTIFY changed)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit MathEditDialogState(MathEditDialogOptions options, QObject* parent = nullptr);

    // Without zero-width spaces and surrounding white space.
    static QString cleanedLatex(QString latex);

    QString latex() const { return latex_; }
    void setLatex(const QString& latex);
    bool isBlock() const { return isBlock_; }
    void setBlock(bool block);
    bool canSubmit() const { return !latex_.trimmed().isEmpty(); }
    QString title() const;
    QString keyHint() const;
    QColor surfaceColor() const { return options_.surfaceColor; }
    QColor inkColor() const { return options_.inkColor; }
    QColor borderColor() const { return options_.borderColor; }
    QVariantMap texts() const { return texts_; }
    const std::optional<MathEditDialogResult>& result() const { return result_; }

    // Closes with the present kind and the trimmed text (empty included).
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    // Enter submits an inline formula, Control+Enter a block one (where Enter
    // breaks the line); true when the key was used.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    void escapePressed() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    MathEditDialogOptions options_;
    QString latex_;
    bool isBlock_;
    QVariantMap texts_;
    std::optional<MathEditDialogResult> result_;
};

// Shown modally over a black barrier at 26 %; none when cancelled or when
// there is no window to show it in.
QCoro::Task<std::optional<MathEditDialogResult>> showMathEditDialog(QQuickItem* context, MathEditDialogOptions options);
