#pragma once
// The note list's search settings: the highlight colour of matched words,
// from a palette of eight, and the weights of title, tags, body and the pin
// bonus. Nothing is applied until Save, which hands both to the callbacks.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>

struct SearchWeights {
    double title = 5.0;
    double tag = 3.0;
    double body = 1.0;
    double pin = 0.5;
    bool operator==(const SearchWeights&) const = default;
};

class SearchHighlightDialog : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through SearchHighlightDialog::show")
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY changed)
    Q_PROPERTY(QVariantList palette READ palette NOTIFY changed)
    Q_PROPERTY(QVariantList weightRows READ weightRows NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    using ColorCallback = std::function<void(const QColor&)>;
    using WeightsCallback = std::function<void(double title, double tag, double body, double pin)>;

    struct Option {
        const char* hex;
        const char* en;
        const char* zh;
    };
    static const QList<Option>& colorOptions();
    // "#RRGGBB" as an opaque colour; the default grey when it does not parse.
    static QColor parseHex(const QString& hex);
    // Black at 87 % on colours whose relative luminance is above 0.5, else white.
    static QColor contrastColor(const QColor& color);
    // A slider's value: a multiple of 0.5 within 0..max.
    static double snapWeight(double value, double max);

    SearchHighlightDialog(QColor current, SearchWeights weights, ColorCallback onColor, WeightsCallback onWeights,
                          QObject* parent = nullptr);

    QColor highlightColor() const { return color_; }
    void setHighlightColor(const QColor& color);
    const SearchWeights& weights() const { return weights_; }
    // "title", "tag", "body" or "pin".
    Q_INVOKABLE void setWeight(const QString& key, double value);
    QVariantList palette() const;
    QVariantList weightRows() const;
    QVariantMap texts() const { return texts_; }
    bool result() const { return true; }

    // The weights only; the colour stays.
    Q_INVOKABLE void resetToDefaults();
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

    // Completes when the dialog closes; every effect goes through the callbacks.
    static QCoro::Task<> show(QQuickItem* context, QColor current, ColorCallback onColor, WeightsCallback onWeights,
                              SearchWeights weights);

Q_SIGNALS:
    void changed();

private:
    QColor color_;
    SearchWeights weights_;
    ColorCallback onColor_;
    WeightsCallback onWeights_;
    QVariantMap texts_;
};
