#include "core/ink/ink_canvas_actions.h"

#include "core/ink/ink_raster_exporter.h"
#include "core/ink/ink_svg_exporter.h"
#include "utils/bilingual.h"

#include <QtCore/QSaveFile>

namespace tessik::detail_ink_canvas_actions {

InkContextEntry entry(InkContextAction a, const char* icon, const QString& label, bool enabled) {
    InkContextEntry e;
    e.action = a;
    e.icon = QString::fromLatin1(icon);
    e.label = label;
    e.enabled = enabled;
    return e;
}

void exports(QList<InkContextEntry>& out, bool hasStrokes) {
    out << entry(InkContextAction::copyPng, "content_copy", bilingual(QStringLiteral("Copy as PNG"), QStringLiteral("复制为 PNG")),
                 hasStrokes)
        << entry(InkContextAction::exportPng, "image_outlined",
                 bilingual(QStringLiteral("Export as PNG…"), QStringLiteral("导出为 PNG…")), hasStrokes)
        << entry(InkContextAction::exportJpg, "photo_outlined",
                 bilingual(QStringLiteral("Export as JPG…"), QStringLiteral("导出为 JPG…")), hasStrokes)
        << entry(InkContextAction::exportSvg, "data_object",
                 bilingual(QStringLiteral("Export as SVG…"), QStringLiteral("导出为 SVG…")), hasStrokes);
}

}  // namespace tessik::detail_ink_canvas_actions

namespace ica_detail = tessik::detail_ink_canvas_actions;

QList<InkContextEntry> inkBlockMenuEntries(const InkContextMenuState& s) {
    using A = InkContextAction;
    QList<InkContextEntry> out;
    if (!s.readOnly)
        out << ica_detail::entry(A::toggleEditing, "edit_outlined", bilingual(QStringLiteral("Edit"), QStringLiteral("编辑")), true)
            << InkContextEntry{};
    out << ica_detail::entry(A::resetView, "center_focus_strong_outlined",
                             bilingual(QStringLiteral("Fit all"), QStringLiteral("适应全部")), s.canResetView)
        << InkContextEntry{};
    ica_detail::exports(out, s.hasStrokes);
    if (!s.readOnly) {
        InkContextEntry del =
            ica_detail::entry(A::deleteBlock, "delete_outline", bilingual(QStringLiteral("Delete"), QStringLiteral("删除")), true);
        del.destructive = true;
        out << InkContextEntry{} << del;
    }
    return out;
}

QList<InkContextEntry> inkContextMenuEntries(const InkContextMenuState& s) {
    using A = InkContextAction;
    QList<InkContextEntry> out;
    if (!s.readOnly)
        out << ica_detail::entry(A::selectionCut, "content_cut", bilingual(QStringLiteral("Cut"), QStringLiteral("剪切")),
                                 s.hasSelection)
            << ica_detail::entry(A::selectionCopy, "content_copy", bilingual(QStringLiteral("Copy"), QStringLiteral("复制")),
                                 s.hasSelection)
            << ica_detail::entry(A::selectionDelete, "delete_outline", bilingual(QStringLiteral("Delete"), QStringLiteral("删除")),
                                 s.hasSelection)
            << ica_detail::entry(A::paste, "content_paste", bilingual(QStringLiteral("Paste"), QStringLiteral("粘贴")),
                                 s.canPaste)
            << InkContextEntry{}
            << ica_detail::entry(A::undo, "undo_rounded",
                                 bilingual(QStringLiteral("Undo last stroke"), QStringLiteral("撤销上一笔")), s.canUndo)
            << ica_detail::entry(A::redo, "redo_rounded",
                                 bilingual(QStringLiteral("Redo last undone stroke"), QStringLiteral("恢复已撤销的一笔")),
                                 s.canRedo)
            << InkContextEntry{};
    InkContextEntry pan = ica_detail::entry(A::toggleNavMode, "open_with",
                                            bilingual(QStringLiteral("Pan / Zoom"), QStringLiteral("平移 / 缩放")), true);
    pan.checked = s.navMode;
    out << pan
        << ica_detail::entry(A::resetView, "center_focus_strong_outlined",
                             bilingual(QStringLiteral("Fit all"), QStringLiteral("适应全部")), s.canResetView)
        << InkContextEntry{};
    ica_detail::exports(out, s.hasStrokes);
    if (!s.readOnly)
        out << InkContextEntry{}
            << ica_detail::entry(A::clear, "delete_outline", bilingual(QStringLiteral("Clear"), QStringLiteral("清空")),
                                 s.hasStrokes);
    return out;
}

QString inkExportFileName(qint64 msSinceEpoch, const QString& format) {
    return QStringLiteral("ink_canvas_%1.%2").arg(msSinceEpoch).arg(format);
}

InkExportResult inkClipboardPng(const InkExportInput& in) {
    return InkRasterExporter::exportToPng(in.attrs, in.decorations, in.paperColor, in.strokes, in.extraEntities, true);
}

QString writeInkExportFile(const QString& path, const QString& format, const InkExportInput& in) {
    QByteArray bytes;
    if (format == u"svg") {
        bytes = InkSvgExporter::exportToSvg(in.attrs, in.strokes).toUtf8();
    } else if (format == u"png" || format == u"jpg") {
        const InkExportResult r =
            format == u"png"
                ? InkRasterExporter::exportToPng(in.attrs, in.decorations, in.paperColor, in.strokes, in.extraEntities, false)
                : InkRasterExporter::exportToJpg(in.attrs, in.decorations, in.extraEntities, in.paperColor, in.strokes);
        if (!r.ok()) return r.error;
        if (r.bytes.isEmpty()) return QStringLiteral("the encoder gave no bytes");
        bytes = r.bytes;
    } else {
        return QStringLiteral("unknown format ") + format;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return {};
}
