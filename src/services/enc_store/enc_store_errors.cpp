#include "services/enc_store/enc_store_errors.h"

#include "utils/bilingual.h"

namespace enc_errors {

StateError notInitialized() {
    return StateError(QStringLiteral("EncryptedRepo not initialized! Create instance in main first."),
                      QStringLiteral("EncryptedRepo尚未初始化！请先在main中创建实例。"), kNoRepository);
}

StateError passwordNotProvided() {
    return StateError(QStringLiteral("Vault password not provided or incorrect"),
                      QStringLiteral("未提供库密码或口令错误"), kRefused);
}

StateError passwordIncorrectOrCancelled() {
    return StateError(QStringLiteral("Password incorrect or cancelled"), QStringLiteral("口令错误或已取消"), kRefused);
}

StateError vaultNotUnlocked() {
    return StateError(QStringLiteral("Vault not unlocked"), QStringLiteral("笔记库未解锁"), kLocked);
}

StateError modificationsProhibited() {
    return StateError(QStringLiteral("Vault not unlocked: modifications prohibited"),
                      QStringLiteral("仓库未解锁：禁止修改操作"), kLocked);
}

StateError mkNotUnlocked() {
    return StateError(QStringLiteral("MK not unlocked"), QStringLiteral("主密钥未解锁"), kLocked);
}

StateError masterKeyIncorrect() {
    return StateError(QStringLiteral("Master key incorrect, cannot unlock index"),
                      QStringLiteral("主口令不正确，无法解锁索引"), kRefused);
}

StateError recordMissing(const QString& id) {
    const QString text = QStringLiteral("Index missing record for id=") + id;
    return StateError(text, text, kRecordMissing);
}

StateError indexMissing() {
    return StateError(
        QStringLiteral("The vault's index file is missing, but the vault still holds notes. Restore the index "
                       "from a snapshot to open it."),
        QStringLiteral("笔记库的索引文件丢失，但库中仍有笔记。请从快照恢复索引后再打开。"), kIndexMissing);
}

StateError indexNotSealed() {
    return StateError(
        QStringLiteral("The vault's index is damaged or not encrypted, although this vault already used an "
                       "encrypted index. Restore the index from a snapshot."),
        QStringLiteral("笔记库索引已损坏或未加密，而此库此前已使用加密索引。请从快照恢复索引。"), kIndexNotSealed);
}

AppError mkJsonInvalid(const QString& detail) {
    return AppError(QStringLiteral("mk.json is damaged: %1").arg(detail),
                    QStringLiteral("mk.json 已损坏：%1").arg(detail), kMkJsonInvalid);
}

StateError initCalledTwice() {
    return StateError(QStringLiteral("The vault repository was already opened"),
                      QStringLiteral("笔记库仓库已经打开过"));
}

StateError notOpened() {
    return StateError(QStringLiteral("No vault folder is open in this repository"),
                      QStringLiteral("此仓库尚未打开笔记库文件夹"));
}

// ---- Attachments and vault blobs ----

StateError writeProhibited() {
    return StateError(QStringLiteral("Vault not unlocked: write prohibited"), QStringLiteral("仓库未解锁：禁止写入操作"),
                      kLocked);
}

StateError readProhibited() {
    return StateError(QStringLiteral("Vault not unlocked: read prohibited"), QStringLiteral("仓库未解锁：禁止读取操作"),
                      kLocked);
}

StateError recordMissingMkWrap() {
    return StateError(QStringLiteral("Record missing MK wrap, cannot save"),
                      QStringLiteral("记录缺少 MK 包裹，无法保存"), QStringLiteral("record_missing_mk_wrap"));
}

StateError attachmentNotFound(const QString& name) {
    return StateError(QStringLiteral("Attachment not found: ") + name, QStringLiteral("附件不存在: ") + name,
                      kAttachmentNotFound);
}

StateError notePasswordRequired() {
    return StateError(QStringLiteral("Note password required"), QStringLiteral("需要笔记密码"), kNpRequired);
}

StateError notePasswordParamsMissing() {
    return StateError(QStringLiteral("Note password parameters missing (salt/iter)"),
                      QStringLiteral("笔记密码参数缺失（salt/iter）"), QStringLiteral("np_params_missing"));
}

StateError npBadPassword() { return StateError(kNpBadPassword, kNpBadPassword, kNpBadPassword); }

StateError attachmentAliasTooDeep(const QString& name, const QString& target) {
    const QString tail = name + QStringLiteral(" -> ") + target;
    return StateError(QStringLiteral("Attachment alias chain too deep: ") + tail,
                      QStringLiteral("附件 alias 链过深: ") + tail, kAliasChainTooDeep);
}

StateError attachmentAliasLoop(const QString& name, const QString& target) {
    const QString tail = name + QStringLiteral(" -> ") + target;
    return StateError(QStringLiteral("Attachment alias loop: ") + tail, QStringLiteral("附件 alias 环: ") + tail,
                      kAliasLoop);
}

ArgumentError invalidVaultBlobKey(const QString& key) {
    return ArgumentError(QStringLiteral("Invalid vault blob key: ") + key, QStringLiteral("无效的库数据块键: ") + key,
                         kInvalidBlobKey);
}

ArgumentError invalidDecorationBlobKey(const QString& key) {
    return ArgumentError(QStringLiteral("Invalid decoration blob key: ") + key,
                         QStringLiteral("无效的装饰数据块键: ") + key, kInvalidBlobKey);
}

ArgumentError decorationHashMalformed() {
    return ArgumentError(QStringLiteral("sha256Hex must be 64-char lowercase hex"),
                         QStringLiteral("sha256Hex 必须是 64 位小写十六进制"), kBadContentHash);
}

ArgumentError decorationHashMismatch() {
    return ArgumentError(QStringLiteral("sha256Hex does not match the bytes"),
                         QStringLiteral("sha256Hex 与数据内容不符"), kBadContentHash);
}

QString reasonUnlock() {
    return bilingual(QStringLiteral("Enter vault password to unlock"), QStringLiteral("请输入库密码（解锁笔记库）"));
}

QString reasonNewVault() {
    return bilingual(QStringLiteral("Set vault password for new vault"), QStringLiteral("为新笔记库设置库密码"));
}

QString reasonViewNotes() {
    return bilingual(QStringLiteral("Enter vault password to view notes"), QStringLiteral("请输入库密码以查看笔记"));
}

QString reasonModifyCreated() {
    return bilingual(QStringLiteral("Enter vault password to modify creation date"),
                     QStringLiteral("请输入库密码以修改创建日期"));
}

QString reasonRestoreIndex() {
    return bilingual(QStringLiteral("Enter vault password to restore the index from a snapshot"),
                     QStringLiteral("请输入库密码以从快照恢复索引"));
}

}  // namespace enc_errors
