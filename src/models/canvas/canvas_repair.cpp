#include "models/canvas/canvas_repair.h"

#include "utils/bilingual.h"

CanvasRepairGate::CanvasRepairGate(Json stored) : stored_(std::move(stored)) {
    CanvasData::LenientRead read = CanvasData::readLeniently(stored_);
    data_ = std::move(read.data);
    dropped_ = std::move(read.dropped);
}

QString CanvasRepairGate::banner() const {
    if (!readOnly()) return {};
    const QString n = QString::number(dropped_.size());
    return bilingual(QStringLiteral("Part of this board could not be read (%1). It is shown read-only and kept as stored "
                                    "until you repair it.")
                         .arg(n),
                     QStringLiteral("此白板有部分内容无法读取（%1 处），现以只读方式显示，并在修复前保持原样。").arg(n));
}

QString CanvasRepairGate::repairLabel() { return bilingual(QStringLiteral("Repair"), QStringLiteral("修复")); }

QString CanvasRepairGate::repairQuestion() const {
    QStringList lines;
    lines << bilingual(QStringLiteral("Repairing removes what could not be read and saves the rest of the board:"),
                       QStringLiteral("修复将移除无法读取的内容，并保存白板的其余部分："));
    for (const CanvasDropped& d : dropped_) lines << QStringLiteral("• ") + d.describe();
    return lines.join(u'\n');
}

std::optional<Json> CanvasRepairGate::jsonForChange(const CanvasData& changed) const {
    if (readOnly()) return std::nullopt;
    return changed.toJson();
}

std::optional<Json> CanvasRepairGate::repair(bool confirmed) {
    if (!confirmed || !readOnly()) return std::nullopt;
    stored_ = data_.toJson();
    dropped_.clear();
    return stored_;
}
