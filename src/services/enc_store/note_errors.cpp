#include "services/enc_store/note_errors.h"

#include "services/enc_store/enc_store_errors.h"
#include "utils/bilingual.h"

namespace enc_errors {

StateError createProhibited() {
    return StateError(QStringLiteral("Vault not unlocked: create/write prohibited"),
                      QStringLiteral("仓库未解锁：禁止新建/写入操作"), kLocked);
}

StateError noteNotLocked() {
    return StateError(QStringLiteral("This note is not locked"), QStringLiteral("该笔记未锁定"), kNpNotSet);
}

StateError noDekWrap() {
    return StateError(QStringLiteral("Record missing available DEK wrap"), QStringLiteral("记录缺少可用的 DEK 包裹"),
                      kNoDekWrap);
}

StateError noMkWrapForSave() {
    return StateError(QStringLiteral("Record missing MK wrap, cannot save"),
                      QStringLiteral("记录缺少 MK 包裹，无法保存"), kNoMkWrap);
}

StateError noMkWrapForDraft() {
    return StateError(QStringLiteral("Record missing MK wrap, cannot save Draft"),
                      QStringLiteral("记录缺少 MK 包裹，无法保存 Draft"), kNoMkWrap);
}

StateError noMkWrapForNotePassword() {
    return StateError(QStringLiteral("Record missing MK wrap, cannot set note password"),
                      QStringLiteral("记录缺少 MK 包裹，无法设置二次密码"), kNoMkWrap);
}

ArgumentError emptyNotePassword() {
    return ArgumentError(QStringLiteral("The note password must not be empty"), QStringLiteral("笔记密码不能为空"),
                         QStringLiteral("np_empty"));
}

IoError noteFileNotFound(const QString& id) {
    const QString text = QStringLiteral("Note file not found: id=") + id;
    return IoError(text, text, kNoteFileMissing);
}

AppError unknownSchema(const QString& found) {
    const QString text =
        QStringLiteral("Unknown schema: ") + found + QStringLiteral(" (expected qvnote.primary or blocks_v1_primary)");
    return AppError(text, text, kUnknownSchema);
}

StateError trashFileMissing(const QString& id) {
    const QString text = QStringLiteral("Trash file missing for id=") + id;
    return StateError(text, text, kTrashFileMissing);
}

StateError notInTrash(const QString& id) {
    return StateError(QStringLiteral("Only a note in the trash can be deleted for good (id=%1)").arg(id),
                      QStringLiteral("只有回收站中的笔记才能永久删除（id=%1）").arg(id), kNotTrashed);
}

StateError noMkForDiagnosis() {
    const QString text = QStringLiteral("Vault not unlocked (no MK) — cannot diagnose.");
    return StateError(text, text, kLocked);
}

StateError noMkForPurge() {
    const QString text = QStringLiteral("Vault not unlocked (no MK) — cannot purge.");
    return StateError(text, text, kLocked);
}

StateError indexChangedDuringScan() {
    return StateError(QStringLiteral("The index changed during the scan; nothing was removed"),
                      QStringLiteral("扫描期间索引发生变化，未删除任何条目"), kIndexChanged);
}

QString reasonLockNote() {
    return bilingual(QStringLiteral("Enter vault password to lock note"), QStringLiteral("请输入库密码以锁定笔记"));
}

QString reasonViewTrash() {
    return bilingual(QStringLiteral("Enter vault password to view trash"), QStringLiteral("请输入库密码以查看回收站"));
}

}  // namespace enc_errors
