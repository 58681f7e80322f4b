// The source field's context menu, its selection toolbar and the format
// painter.
#include "widgets/editor_pane/markdown_source_mode.h"

#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/clock.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

using mdsource::MdTextValue;

// ---- Context menu and selection toolbar ------------------------------------------------

QString MarkdownSourceMode::fmtDate(const QDateTime& when) { return when.toString(QStringLiteral("yyyy年MM月dd日")); }

QString MarkdownSourceMode::fmtTime(const QDateTime& when) { return when.toString(QStringLiteral("HH:mm")); }

QVariantList MarkdownSourceMode::menuRows(bool hasSelection, bool canPaste) {
    struct Row {
        const char* id;
        const char* en;
        const char16_t* zh;
        const char* icon;
    };
    static const Row rows[] = {
        {"copy", "Copy", u"复制", "content_copy"},
        {"cut", "Cut", u"剪切", "content_cut"},
        {"paste", "Paste", u"粘贴", "content_paste"},
        {"selectAll", "Select All", u"全选", "select_all"},
        {"", "", u"", ""},
        {"bold", "Bold", u"加粗", "format_bold"},
        {"italic", "Italic", u"斜体", "format_italic"},
        {"underline", "Underline", u"下划线", "format_underlined"},
        {"strike", "Strikethrough", u"删除线", "format_strikethrough"},
        {"code", "Inline Code", u"行内代码", "code"},
        {"fence", "Code Block", u"代码块", "developer_mode"},
        {"", "", u"", ""},
        {"quote", "Blockquote", u"引用", "format_quote"},
        {"bullet", "Bullet List", u"无序列表", "format_list_bulleted"},
        {"ordered", "Numbered List", u"有序列表", "format_list_numbered"},
        {"task", "Checklist", u"任务列表", "check_box_outline_blank"},
        {"link", "Link", u"超链接", "link"},
        {"", "", u"", ""},
        {"date", "Insert current date", u"插入当前日期", "today"},
        {"time", "Insert current time", u"插入当前时间", "schedule"},
    };
    QVariantList out;
    for (const Row& r : rows) {
        const QString id = QString::fromLatin1(r.id);
        if (id.isEmpty()) {
            out << QVariantMap{{QStringLiteral("divider"), true}};
            continue;
        }
        QString label = bilingual(QString::fromLatin1(r.en), QString::fromUtf16(r.zh));
        if (id == u"link") label += QChar(0x2026);
        bool enabled = true;
        if (id == u"copy" || id == u"cut") enabled = hasSelection;
        if (id == u"paste") enabled = canPaste;
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(r.icon)},
                           {QStringLiteral("enabled"), enabled}};
    }
    return out;
}

void MarkdownSourceMode::contextMenuAt(double x, double y) {
    if (!field_) return;
    toolbarShown_ = false;
    Q_EMIT selectionToolbarChanged();
    const bool canPaste = !Clipboard::instance().text().isEmpty();
    const MdTextValue v = value();
    const bool hasSelection = v.isValid() && !v.isCollapsed();
    const QVariantList rows = menuRows(hasSelection, canPaste);
    QList<FrostedMenuEntry*> entries;
    for (const QVariant& r : rows) {
        const QVariantMap m = r.toMap();
        if (m.value(QStringLiteral("divider")).toBool()) {
            entries << FrostedMenuEntry::divider();
            continue;
        }
        auto* e = new FrostedMenuEntry;
        e->value = m.value(QStringLiteral("id"));
        e->label = m.value(QStringLiteral("label")).toString();
        e->icon = m.value(QStringLiteral("icon")).toString();
        e->enabled = m.value(QStringLiteral("enabled")).toBool();
        entries << e;
    }
    const QPointF local(x, y);
    FrostedMenuController::Options options;
    options.globalPosition = field_->mapToGlobal(local);
    options.width = 260;
    options.offset = QPointF(0, 0);
    menuOpen_ = true;
    QPointer<MarkdownSourceMode> self = this;
    FrostedMenuController* menu =
        showFrostedMenu(field_, entries, menuInk(), menuPaper(), options, [self](const QVariant& chosen) {
            if (!self) return;
            self->menuOpen_ = false;
            if (chosen.isValid() && !chosen.toString().isEmpty()) self->runMenuAction(chosen.toString());
        });
    if (!menu) menuOpen_ = false;
    Q_EMIT contextMenuShown(field_->mapToScene(local), rows);
}

void MarkdownSourceMode::runMenuAction(const QString& id) {
    if (id == u"copy" || id == u"cut" || id == u"paste" || id == u"selectAll") {
        dispatchMdCommand(id);
    } else if (id == u"date") {
        insertPlainText(fmtDate(clock_->nowLocal()));
    } else if (id == u"time") {
        insertPlainText(fmtTime(clock_->nowLocal()));
    } else {
        dispatchFormat(id);
    }
}

QVariantList MarkdownSourceMode::selectionToolbarButtons() const {
    struct B {
        const char* id;
        const char* icon;
        const char* en;
        const char16_t* zh;
    };
    static const B buttons[] = {
        {"copy", "content_copy", "Copy", u"复制"},        {"cut", "content_cut", "Cut", u"剪切"},
        {"paste", "content_paste", "Paste", u"粘贴"},     {"", "", "", u""},
        {"bold", "format_bold", "Bold", u"加粗"},         {"italic", "format_italic", "Italic", u"斜体"},
        {"underline", "format_underlined", "Underline", u"下划线"},
        {"strike", "format_strikethrough", "Strikethrough", u"删除线"}, {"link", "link", "Link", u"链接"},
    };
    QVariantList out;
    for (const B& b : buttons) {
        const QString id = QString::fromLatin1(b.id);
        if (id.isEmpty()) {
            out << QVariantMap{{QStringLiteral("gap"), true}};
            continue;
        }
        const bool enabled = id == u"paste" ? toolbarCanPaste_ : true;
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("icon"), QString::fromLatin1(b.icon)},
                           {QStringLiteral("tooltip"), bilingual(QString::fromLatin1(b.en), QString::fromUtf16(b.zh))},
                           {QStringLiteral("enabled"), enabled}};
    }
    return out;
}

QSizeF MarkdownSourceMode::overlaySize() const {
    if (field_ && field_->window()) return field_->window()->size();
    return {800, 600};
}

QRectF MarkdownSourceMode::caretRectInScene(int offset) const {
    if (!field_) return {};
    QRectF local;
    QMetaObject::invokeMethod(field_, "positionToRectangle", Q_RETURN_ARG(QRectF, local), Q_ARG(int, offset));
    return QRectF(field_->mapToScene(local.topLeft()), local.size());
}

void MarkdownSourceMode::updateSelectionToolbar() {
    if (menuOpen_) {
        if (toolbarShown_) {
            toolbarShown_ = false;
            Q_EMIT selectionToolbarChanged();
        }
        return;
    }
    if (suppressToolbarUpdate_) return;
    const MdTextValue v = value();
    if (!field_ || !v.isValid() || v.isCollapsed()) {
        if (toolbarShown_) {
            toolbarShown_ = false;
            Q_EMIT selectionToolbarChanged();
        }
        return;
    }
    const QRectF a = caretRectInScene(v.start());
    const QRectF b = caretRectInScene(v.end());
    const double left = std::min(a.left(), b.left());
    const double right = std::max(a.right(), b.right());
    const double top = std::min(a.top(), b.top());
    const double bottom = std::max(a.bottom(), b.bottom());
    const QSizeF screen = overlaySize();
    const mdsource::ToolbarPlacement p =
        mdsource::placeSelectionToolbar(screen.width(), screen.height(), left, top, right, bottom);
    toolbarCanPaste_ = !Clipboard::instance().text().isEmpty();
    toolbarRect_ = QRectF(p.left, p.top, p.width, 44);
    toolbarShown_ = true;
    Q_EMIT selectionToolbarChanged();
}

void MarkdownSourceMode::selectionToolbarAction(const QString& id) {
    {
        // The action's own change leaves the toolbar where it is.
        QScopedValueRollback still(suppressToolbarUpdate_, true);
        if (id == u"copy" || id == u"cut" || id == u"paste") {
            dispatchMdCommand(id);
        } else {
            dispatchFormat(id);
        }
    }
    Q_EMIT selectionToolbarChanged();
}

// ---- Format painter ------------------------------------------------------------------

void MarkdownSourceMode::painterPress(qint64 pressedAtMs) {
    const bool rich = host_.isRich && host_.isRich();
    if (rich) {
        const TapTime at = TapTime::of(pressedAtMs, clock_->nowMs());
        const std::optional<qint64> since = lastBrushTap_ ? at.since(*lastBrushTap_) : std::nullopt;
        const bool locked = since && *since < kPainterLockMs;
        lastBrushTap_ = at;
        const bool armed = host_.toggleRichPainter ? host_.toggleRichPainter(locked) : false;
        brushOn_ = armed;
        brushLocked_ = armed && host_.richPainterLocked && host_.richPainterLocked();
        Q_EMIT painterChanged();
        return;
    }
    const MdTextValue v = value();
    if (!v.isValid()) return;
    if (brushOn_ && brushPrefix_ && brushSuffix_) {
        const QString p = *brushPrefix_;
        const QString s = *brushSuffix_;
        apply([p, s](const MdTextValue& in) { return mdsource::formatPaintApply(in, p, s); });
        brushOn_ = false;
        brushPrefix_.reset();
        brushSuffix_.reset();
    } else {
        const auto copied = mdsource::formatPaintCopy(v);
        brushPrefix_ = copied ? copied->first : QStringLiteral("**");
        brushSuffix_ = copied ? copied->second : QStringLiteral("**");
        brushOn_ = true;
        if (host_.postStatus)
            host_.postStatus(copied ? bilingual(QStringLiteral("Format copied"), QStringLiteral("格式已复制"))
                                    : bilingual(QStringLiteral("Default copied bold"), QStringLiteral("默认复制粗体")));
    }
    Q_EMIT painterChanged();
    focusField();
}

void MarkdownSourceMode::richPainterDisarmed() {
    brushOn_ = false;
    brushLocked_ = false;
    Q_EMIT painterChanged();
}
