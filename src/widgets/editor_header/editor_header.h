#pragma once
// The slim bar above a note in the classic layout: title (read or edit),
// backlink chip, tags, and the actions on its right. Everything it shows is
// derived here from the pane's inputs; the pane acts on the chosen actions.
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

class EditorHeaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY changed)
    Q_PROPERTY(QStringList tags READ tags WRITE setTags NOTIFY changed)
    Q_PROPERTY(qreal createdMs READ createdMsValue WRITE setCreatedMsValue NOTIFY changed)
    Q_PROPERTY(QDateTime updated READ updated WRITE setUpdated NOTIFY changed)
    Q_PROPERTY(int backlinkCount READ backlinkCount WRITE setBacklinkCount NOTIFY changed)
    Q_PROPERTY(bool isLocked READ isLocked WRITE setLocked NOTIFY changed)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY changed)
    Q_PROPERTY(bool isWysiwyg READ isWysiwyg WRITE setWysiwyg NOTIFY changed)
    Q_PROPERTY(bool isPreview READ isPreview WRITE setPreview NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(QString canvasColorHex READ canvasColorHex WRITE setCanvasColorHex NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    // The host can print the note: the menu offers it.
    Q_PROPERTY(bool canPrint READ canPrint WRITE setCanPrint NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString titleDisplay READ titleDisplay NOTIFY changed)
    Q_PROPERTY(bool titleEmpty READ titleEmpty NOTIFY changed)
    Q_PROPERTY(QString titleTooltip READ titleTooltip NOTIFY changed)
    Q_PROPERTY(QString backlinkTooltip READ backlinkTooltip NOTIFY changed)
    Q_PROPERTY(QVariantList tagChips READ tagChips NOTIFY changed)
    Q_PROPERTY(QString moreTagsLabel READ moreTagsLabel NOTIFY changed)
    Q_PROPERTY(QString moreTagsTooltip READ moreTagsTooltip NOTIFY changed)
    Q_PROPERTY(QString createdTooltip READ createdTooltip NOTIFY changed)
    Q_PROPERTY(bool showPin READ showPin NOTIFY changed)
    Q_PROPERTY(QString pinTooltip READ pinTooltip NOTIFY changed)
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)

public:
    using QObject::QObject;

    // The header shows only above this window width.
    static constexpr qreal kMinWidth = 500;
    static QString formatCreated(const QDateTime& when);

    QString titleText() const { return title_; }
    void setTitleText(const QString& t);
    QStringList tags() const { return tags_; }
    void setTags(const QStringList& t);
    std::optional<qint64> createdMs() const { return createdMs_; }
    void setCreatedMs(std::optional<qint64> ms);
    // QML: a negative value means none.
    qreal createdMsValue() const { return createdMs_ ? qreal(*createdMs_) : -1; }
    void setCreatedMsValue(qreal ms) { setCreatedMs(ms < 0 ? std::nullopt : std::optional<qint64>(qint64(ms))); }
    QDateTime updated() const { return updated_; }
    void setUpdated(const QDateTime& when);
    int backlinkCount() const { return backlinks_; }
    void setBacklinkCount(int n);
    bool isLocked() const { return locked_; }
    void setLocked(bool v);
    bool isPinned() const { return pinned_; }
    void setPinned(bool v);
    bool isWysiwyg() const { return wysiwyg_; }
    void setWysiwyg(bool v);
    bool isPreview() const { return preview_; }
    void setPreview(bool v);
    qreal windowWidth() const { return width_; }
    void setWindowWidth(qreal w);
    QString canvasColorHex() const { return canvas_; }
    void setCanvasColorHex(const QString& hex);
    bool hovered() const { return hovered_; }
    void setHovered(bool h);
    bool canPrint() const { return canPrint_; }
    void setCanPrint(bool v);

    bool shown() const { return width_ > kMinWidth; }
    QString titleDisplay() const;
    bool titleEmpty() const { return title_.trimmed().isEmpty(); }
    QString titleTooltip() const;
    QString backlinkTooltip() const;
    // The first two tags: {name, color}.
    QVariantList tagChips() const;
    // "+N" for the tags after the second; empty with two or fewer.
    QString moreTagsLabel() const;
    QString moreTagsTooltip() const;
    QString createdTooltip() const;
    bool showPin() const { return pinned_ || hovered_; }
    QString pinTooltip() const;
    // {value, label, icon, divider}, in menu order.
    QVariantList menuItems() const;
    QColor ink() const;

Q_SIGNALS:
    void changed();

private:
    QString title_;
    QStringList tags_;
    std::optional<qint64> createdMs_;
    QDateTime updated_;
    int backlinks_ = 0;
    bool locked_ = false;
    bool pinned_ = false;
    bool wysiwyg_ = true;
    bool preview_ = false;
    qreal width_ = 1000;
    QString canvas_;
    bool hovered_ = false;
    bool canPrint_ = false;
};
