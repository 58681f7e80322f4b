#include "import/import_reasons.h"

#include "utils/bilingual.h"

namespace import_reasons {

QString couldNotRead() {
    return bilingual(QStringLiteral("Could not read this file"), QStringLiteral("无法读取此文件"));
}

QString legacyOfficeFormat() {
    return bilingual(QStringLiteral("Legacy .doc/.ppt format is not supported. Please save as .docx/.pptx in Office and try again."),
                     QStringLiteral("不支持旧版 .doc/.ppt 格式，请先用 Office 另存为 .docx/.pptx 后重新导入"));
}

QString noReadableContent() {
    return bilingual(QStringLiteral("File has no readable content"), QStringLiteral("文件没有可读取的内容"));
}

QString wordUnreadable() {
    return bilingual(QStringLiteral("Word content is empty or could not be parsed"), QStringLiteral("Word 内容为空或无法解析"));
}

QString powerPointUnreadable() {
    return bilingual(QStringLiteral("PowerPoint content could not be parsed"), QStringLiteral("PowerPoint 内容无法解析"));
}

QString pdfUnreadable(const QString& error) {
    return bilingual(QStringLiteral("PDF could not be parsed: "), QStringLiteral("PDF 无法解析：")) + error;
}

QString unsupportedType() {
    return bilingual(QStringLiteral("This file type is not supported"), QStringLiteral("不支持此文件类型"));
}

QString fileTooLarge() {
    return bilingual(QStringLiteral("File is larger than 256 MiB and was not imported"),
                     QStringLiteral("文件超过 256 MiB，未导入"));
}

}  // namespace import_reasons
