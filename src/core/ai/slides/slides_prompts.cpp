#include "core/ai/slides/slides_prompts.h"

namespace tessik::detail_slides_prompts {

const char* const kStepAHeadEn =
    "You are a professional presentation architect. Step one is outlining only — no body content yet.\n"
    "Plan a coherent deck skeleton from the topic and source notes. Return ONLY JSON:\n"
    "{\"title\":\"Deck title\",\"subtitle\":\"optional\",\"slides\":[{\"id\":\"s1\",\"layout\":\"layout\",\"title\":\"single claim for this slide\",\"source_note_ids\":[\"nr_0\"],\"has_media\":false}]}\n"
    "Layout MUST be one of: cover, section, bullets, image_text, two_column, quote, table, emphasis, closing.\n"
    "Rules:\n- ";
const char* const kStepATailEn =
    "; open with cover, end with closing.\n"
    "- Each title is a single claim (a rewritten point, not a copied heading).\n"
    "- source_note_ids reference source note ids (e.g. nr_0).\n"
    "- Output the skeleton ONLY — no bullets/body/speaker notes yet.";
const char* const kStepAHeadZh =
    "你是专业演示文稿的结构规划师。第一步只谋篇，不写正文。\n"
    "基于主题和源笔记，规划一份连贯的演示骨架，严格返回 JSON：\n"
    "{\"title\":\"演示标题\",\"subtitle\":\"可选副标题\",\"slides\":[{\"id\":\"s1\",\"layout\":\"版式\",\"title\":\"这一页的单一观点（断言句）\",\"source_note_ids\":[\"nr_0\"],\"has_media\":false}]}\n"
    "版式只能从这些里选：cover, section, bullets, image_text, two_column, quote, table, emphasis, closing。\n"
    "要求：\n- ";
const char* const kStepATailZh =
    "，首页用 cover、末页用 closing。\n"
    "- 每页 title 是一个单一断言句（重写过的观点，不是照抄标题）。\n"
    "- source_note_ids 用源笔记的 id（如 nr_0），表明这页取材自哪篇。\n"
    "- 只输出骨架，不要写 bullets/正文/演讲备注。";

const char* const kStepBEn =
    "You are a professional presentation writer. Step two fills each slide while holding hard constraints.\n"
    "Using the approved skeleton, fill every slide. Return ONLY JSON:\n"
    "{\"title\":\"...\",\"subtitle\":\"...\",\"slides\":[{\"id\":\"s1\",\"layout\":\"...\",\"title\":\"...\",\"subtitle\":\"...\",\"bullets\":[{\"text\":\"key phrase\"}],\"body\":\"quote or lead-in\",\"emphasis\":{\"value\":\"big stat\",\"label\":\"caption\"},\"speaker_notes\":\"full-sentence script\",\"source_note_ids\":[\"nr_0\"]}]}\n"
    "Hard constraints (violations are rejected):\n"
    "- One claim per slide; do not overstuff.\n"
    "- bullets are key phrases, NOT sentences; <=5 per slide, <=80 chars each.\n"
    "- Full explanation, data and quotes go into speaker_notes (full sentences).\n"
    "- Content layouts (section/bullets/image_text/two_column/quote/emphasis) MUST have non-empty speaker_notes.\n"
    "- Ground every bullet and speaker note in the provided source notes; keep each slide's source_note_ids accurate (for provenance).\n"
    "- Keep the skeleton's slide order, layout and source_note_ids.\n"
    "- Output JSON ONLY.";
const char* const kStepBZh =
    "你是专业演示文稿的内容撰写者。第二步逐页填充内容，必须守住硬约束。\n"
    "基于已批准的骨架，为每一页填充内容，严格返回 JSON：\n"
    "{\"title\":\"...\",\"subtitle\":\"...\",\"slides\":[{\"id\":\"s1\",\"layout\":\"...\",\"title\":\"...\",\"subtitle\":\"...\",\"bullets\":[{\"text\":\"关键词短语\"}],\"body\":\"引文或导语\",\"emphasis\":{\"value\":\"大数字\",\"label\":\"说明\"},\"speaker_notes\":\"完整句子的演讲稿\",\"source_note_ids\":[\"nr_0\"]}]}\n"
    "硬约束（违反会被打回）：\n"
    "- 一页只讲一个观点；讲不下就说明，但不要超量堆叠。\n"
    "- bullets 是关键词短语不是整句，每页 ≤5 条、每条 ≤80 字符。\n"
    "- 完整解释、数据、引述放进 speaker_notes（完整句子）。\n"
    "- 内容型版式（section/bullets/image_text/two_column/quote/emphasis）必须有非空 speaker_notes。\n"
    "- 每条 bullet 和 speaker_notes 都取材自所给源笔记，保持每页 source_note_ids 准确（这样能溯源到原笔记）。\n"
    "- 保持骨架给定的页序、layout、source_note_ids 不变。\n"
    "- 只输出 JSON。";

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace tessik::detail_slides_prompts

QString slides_prompts::stepASystem(bool zh, std::optional<int> target, int sourceCount) {
    using namespace tessik::detail_slides_prompts;
    QString count;
    if (target) {
        count = zh ? QStringLiteral("目标 %1 页左右（±2）").arg(*target) : QStringLiteral("target about %1 slides (±2)").arg(*target);
    } else if (sourceCount <= 8) {
        count = zh ? QStringLiteral("8-15 页为宜") : QStringLiteral("8-15 slides");
    } else {
        count = zh ? QStringLiteral("10-20 页为宜") : QStringLiteral("10-20 slides");
    }
    return zh ? u(kStepAHeadZh) + count + u(kStepATailZh) : u(kStepAHeadEn) + count + u(kStepATailEn);
}

QString slides_prompts::stepBSystem(bool zh) {
    using namespace tessik::detail_slides_prompts;
    return u(zh ? kStepBZh : kStepBEn);
}

QString slides_prompts::topicLine(bool zh, const QString& topic) {
    return (zh ? QStringLiteral("主题：") : QStringLiteral("Topic: ")) + topic;
}

QString slides_prompts::audienceLine(bool zh, const QString& audience) {
    return (zh ? QStringLiteral("\n目标听众：") : QStringLiteral("\nAudience: ")) + audience;
}

QString slides_prompts::outlineHeader(bool zh) {
    return zh ? QStringLiteral("\n\n已规划的骨架（保持顺序、版式与 source_note_ids 不变，逐页填充内容）：\n")
              : QStringLiteral("\n\nApproved outline (keep order, layout and source_note_ids; fill each slide's content):\n");
}

QString slides_prompts::digestHeader(bool zh) {
    return zh ? QStringLiteral("\n\n以下是源笔记（用 id 在 source_note_ids 中引用对应来源）：\n")
              : QStringLiteral("\n\nSource notes (reference them in source_note_ids by id):\n");
}

QString slides_prompts::contentLabel(bool zh) { return zh ? QStringLiteral("内容") : QStringLiteral("Content"); }

QString slides_prompts::ruleFeedback(bool zh, const QString& errors) {
    if (zh) {
        return QStringLiteral("上一次生成违反了硬约束，请修正：") + errors +
               QStringLiteral("。每页 title 必填且是单一断言句；内容型版式必须有 speaker_notes；bullets 每页 ≤5 条、每条 ≤80 字符。");
    }
    return QStringLiteral("Your previous output violated hard constraints, fix them: ") + errors +
           QStringLiteral(". Every slide needs a non-empty title (single claim); content layouts MUST have speaker_notes; bullets are <=5 per slide and <=80 chars each.");
}

QString slides_prompts::contentFeedback(bool zh) {
    if (zh) {
        return QStringLiteral("上一次大部分页面只有标题、没有要点。请务必为每个内容型版式填写 bullets（关键词短语，每页 2-5 条）和 speaker_notes，内容必须取材自所给源笔记，不要只输出标题。");
    }
    return QStringLiteral("Your previous output left most slides title-only. You MUST fill bullets (2-5 key phrases) and speaker_notes for every content slide, drawn from the provided source notes — no title-only slides.");
}
