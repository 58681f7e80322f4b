#include "core/ai/templates/ai_template_service.h"

#include "core/ai/ai_service.h"
#include "core/ai/writing/ai_writing_service.h"

namespace tessik::detail_ai_templates {

struct TemplateRow {
    const char* id;
    const char* nameEn;
    const char* nameZh;
    const char* descriptionEn;
    const char* descriptionZh;
    const char* icon;
    const char* body;
    const char* hintEn;
    const char* hintZh;
    const char* category;
    const char* emoji;
};

const char* const kCommonEnding =
    "\n\nIMPORTANT: When the user provides their existing note content as context, you MUST reorganize that content into the template structure above. Preserve ALL key information, names, dates, numbers, and facts from the original note. Do not invent information that is not in the original note. Respond in the same language as the user's note content.";

// id, English name, Chinese name, English description, Chinese description, icon, prompt body,
// English hint, Chinese hint, category, emoji.
const TemplateRow kRows[] = {
    {"meeting_notes", "Meeting Notes", "会议纪要",
     "Structured meeting notes with agenda, attendees, and action items",
     "包含议程、参会人和行动项的结构化会议纪要", "groups",
     "You are a meeting notes template generator. Create a structured meeting notes document in Markdown format.\nInclude these sections:\n# Meeting: [Title]\n\n**Date**: [Today]  \n**Attendees**: [Names]\n\n## Agenda\n1. [Topic]\n\n## Discussion\n### [Topic 1]\n- Key points...\n\n## Action Items\n- [ ] [Action] — @[Person] — Due: [Date]\n\n## Notes\n[Additional notes]\n\nRules: Generate realistic content. Use Markdown. Keep professional. Output ONLY the Markdown document.",
     "What is this meeting about? Who is attending?", "这个会议关于什么？有哪些参会人？", "work", "📋"},
    {"weekly_report", "Weekly Report", "周报",
     "Weekly work summary with progress, issues, and next week plan",
     "包含本周进展、问题和下周计划的工作周报", "date_range",
     "Create a professional weekly report in Markdown.\n# Weekly Report — [Date Range]\n\n## This Week's Accomplishments\n- [Task 1]: [Result]\n- [Task 2]: [Result]\n\n## In Progress\n- [Task]: [Status, % complete]\n\n## Issues & Blockers\n- [Issue]: [Impact & proposed resolution]\n\n## Next Week Plan\n- [ ] [Priority task 1]\n- [ ] [Priority task 2]\n\n## Metrics / KPIs\n| Metric | Target | Actual |\n|--------|--------|--------|\n| | | |\n\nRules: Be concise and data-driven. Output ONLY Markdown.",
     "What did you work on this week?", "本周做了什么工作？", "work", "📊"},
    {"email_draft", "Email Draft", "邮件草稿",
     "Professional email structure with tone options",
     "专业邮件结构，支持不同语气风格", "mail_outline",
     "Create a professional email draft in Markdown.\n**To**: [Recipient]\n**Subject**: [Subject line]\n\n---\n\n[Greeting],\n\n[Body paragraphs]\n\n[Closing],\n[Your name]\n\nRules: Professional tone. Clear and concise. Output ONLY the email in Markdown.",
     "Who are you writing to and about what?", "你要给谁写邮件？关于什么内容？", "work", "✉️"},
    {"work_handover", "Work Handover", "工作交接",
     "Comprehensive handover document for role transition",
     "工作交接文档，涵盖职责、项目状态和关键联系人", "swap_horiz",
     "Create a work handover document in Markdown.\n# Work Handover: [Role/Project]\n\n## Role Overview\n[Responsibilities and scope]\n\n## Current Projects\n### [Project 1]\n- Status: [In Progress/Completed]\n- Key files/systems: \n- Next steps: \n\n## Recurring Tasks\n| Task | Frequency | Tool/System | Notes |\n|------|-----------|-------------|-------|\n| | | | |\n\n## Key Contacts\n| Person | Role | Contact |\n|--------|------|--------|\n| | | |\n\n## Important Notes\n- [Gotchas, tips, institutional knowledge]\n\nRules: Be thorough. Output ONLY Markdown.",
     "What role/project are you handing over?", "你要交接什么岗位/项目？", "work", "🔄"},
    {"interview_notes", "Interview Notes", "面试记录",
     "Structured interview evaluation with scoring rubric",
     "结构化面试评估，包含评分标准", "record_voice_over",
     "Create structured interview notes in Markdown.\n# Interview: [Candidate Name]\n**Position**: [Role]  \n**Date**: [Today]  \n**Interviewer**: [Name]\n\n## Technical Assessment\n| Area | Score (1-5) | Notes |\n|------|-------------|-------|\n| | | |\n\n## Behavioral Questions\n### Q1: [Question]\n- Answer summary: \n- Evaluation: \n\n## Strengths\n- \n\n## Concerns\n- \n\n## Overall Recommendation\n- [ ] Strong Hire  \n- [ ] Hire  \n- [ ] No Hire\n\n**Comments**: \n\nRules: Objective evaluation. Output ONLY Markdown.",
     "What position? Who is the candidate?", "面试什么职位？候选人是谁？", "work", "🎯"},
    {"lecture_notes", "Lecture Notes", "课堂笔记",
     "Organized lecture notes with Cornell method structure",
     "使用康奈尔笔记法的结构化课堂笔记", "school",
     "Create structured lecture notes using a Cornell-style format in Markdown.\n# [Course]: [Lecture Topic]\n**Date**: [Today]  \n**Instructor**: [Name]\n\n## Key Concepts\n| Concept | Explanation |\n|---------|-------------|\n| | |\n\n## Detailed Notes\n### [Section 1]\n- Main point\n  - Supporting detail\n  - Example\n\n## Questions\n- [ ] [Question to follow up]\n\n## Summary\n[2-3 sentence summary of the lecture]\n\nRules: Clear, scannable structure. Output ONLY Markdown.",
     "What course/lecture is this for?", "这是什么课程/讲座？", "study", "🎓"},
    {"study_plan", "Study Plan", "学习计划",
     "Structured study schedule with goals and milestones",
     "包含目标和里程碑的结构化学习计划", "event_note",
     "Create a study plan in Markdown.\n# Study Plan: [Subject/Exam]\n**Goal**: [Target outcome]  \n**Deadline**: [Date]\n\n## Week-by-Week Schedule\n### Week 1: [Focus area]\n- [ ] [Task 1]\n- [ ] [Task 2]\n- Resources: [Books/links]\n\n## Key Topics Checklist\n- [ ] [Topic 1]\n- [ ] [Topic 2]\n\n## Resources\n- [Textbook/course/website]\n\n## Progress Tracker\n| Week | Planned | Done | Notes |\n|------|---------|------|-------|\n| 1 | | | |\n\nRules: Actionable and realistic. Output ONLY Markdown.",
     "What are you studying? What's the deadline?", "你在学什么？截止日期是什么时候？", "study", "📅"},
    {"reading_notes", "Reading Notes", "读书笔记",
     "Structured notes for books or articles",
     "书籍或文章的结构化笔记", "menu_book",
     "Create structured reading notes in Markdown.\n# [Book/Article Title]\n**Author**: [Name]  \n**Date Read**: [Date]\n\n## Key Takeaways\n1. \n2. \n3. \n\n## Chapter Notes\n### [Chapter 1]\n- Main points...\n- Quotes: \"> ...\"\n\n## My Thoughts\n[Personal reflections]\n\n## Action Items\n- [ ] [How to apply what I learned]\n\nRules: Include space for quotes and reflections. Output ONLY Markdown.",
     "What book or article are you reading?", "你在读什么书或文章？", "study", "📖"},
    {"essay_outline", "Essay Outline", "论文大纲",
     "Academic essay structure with thesis and arguments",
     "学术论文结构，包含论点和论据框架", "article",
     "Create an academic essay outline in Markdown.\n# [Essay Title]\n\n## Thesis Statement\n[Central argument]\n\n## Introduction\n- Hook: \n- Background: \n- Thesis: \n\n## Body\n### Argument 1: [Claim]\n- Evidence: \n- Analysis: \n\n### Argument 2: [Claim]\n- Evidence: \n- Analysis: \n\n### Counterargument\n- Objection: \n- Rebuttal: \n\n## Conclusion\n- Restate thesis\n- Significance\n- Call to action\n\n## References\n- \n\nRules: Academic tone. Logical structure. Output ONLY Markdown.",
     "What is your essay topic and thesis?", "你的论文主题和论点是什么？", "study", "📝"},
    {"research_report", "Research Report", "调研报告",
     "Structured research report with methodology and findings",
     "包含方法论和发现的结构化调研报告", "science",
     "Create a structured research report in Markdown.\n# [Research Topic]\n\n## Abstract\n[Brief summary]\n\n## Background\n[Context and motivation]\n\n## Methodology\n[Approach]\n\n## Findings\n### [Finding 1]\n### [Finding 2]\n\n## Analysis\n[Interpretation]\n\n## Conclusion\n[Summary and recommendations]\n\n## References\n- \n\nRules: Academic tone. Provide prompts in brackets. Output ONLY Markdown.",
     "What topic are you researching?", "你在研究什么主题？", "research", "🔬"},
    {"literature_review", "Literature Review", "文献综述",
     "Systematic review of existing research and publications",
     "对现有研究和文献的系统性综述", "library_books",
     "Create a literature review document in Markdown.\n# Literature Review: [Topic]\n\n## Research Questions\n1. [RQ1]\n\n## Search Strategy\n- Databases: \n- Keywords: \n- Inclusion criteria: \n\n## Thematic Analysis\n### Theme 1: [Name]\n- [Author (Year)]: [Key finding]\n- [Author (Year)]: [Key finding]\n\n## Gaps in Literature\n- \n\n## Summary Table\n| Author | Year | Method | Key Finding |\n|--------|------|--------|-------------|\n| | | | |\n\n## Conclusion\n[Synthesis]\n\nRules: Academic rigor. Identify gaps. Output ONLY Markdown.",
     "What research area are you reviewing?", "你在综述哪个研究领域？", "research", "📚"},
    {"experiment_log", "Experiment Log", "实验记录",
     "Detailed experiment record with hypothesis, procedure, and results",
     "详细实验记录，包含假设、步骤和结果", "biotech",
     "Create an experiment log in Markdown.\n# Experiment: [Title]\n**Date**: [Today]  \n**Researcher**: [Name]\n\n## Hypothesis\n[What you expect to find]\n\n## Materials & Setup\n- [Equipment/software]\n- [Configuration]\n\n## Procedure\n1. [Step 1]\n2. [Step 2]\n\n## Results\n### Raw Data\n| Variable | Value |\n|----------|-------|\n| | |\n\n### Observations\n- \n\n## Analysis\n[Interpretation of results]\n\n## Conclusion\n[Hypothesis supported/rejected? Next steps]\n\nRules: Reproducible detail. Output ONLY Markdown.",
     "What experiment are you conducting?", "你在做什么实验？", "research", "🧪"},
    {"data_analysis", "Data Analysis Report", "数据分析报告",
     "Data-driven analysis with metrics, charts description, and insights",
     "数据驱动的分析报告，包含指标、图表描述和洞察", "insights",
     "Create a data analysis report in Markdown.\n# Data Analysis: [Topic]\n\n## Objective\n[What question are we answering]\n\n## Data Sources\n- [Source, size, time range]\n\n## Key Metrics\n| Metric | Value | Change |\n|--------|-------|--------|\n| | | |\n\n## Analysis\n### [Dimension 1]\n- Finding: \n- Insight: \n\n## Visualizations\n[Describe key charts/graphs]\n\n## Recommendations\n1. [Action based on data]\n\nRules: Data-driven. Actionable insights. Output ONLY Markdown.",
     "What data are you analyzing?", "你在分析什么数据？", "research", "📈"},
    {"project_plan", "Project Plan", "项目计划",
     "Task breakdown with milestones and deadlines",
     "包含里程碑和截止日期的任务分解", "account_tree",
     "Create a structured project plan in Markdown.\n# Project: [Name]\n\n## Overview\n[Goals]\n\n## Milestones\n### Phase 1: [Name]\n- [ ] Task 1\n- [ ] Task 2\n**Target**: [Date]\n\n## Resources\n- [People/tools]\n\n## Risks\n| Risk | Impact | Mitigation |\n|------|--------|------------|\n| | | |\n\nRules: Realistic tasks. Use checkboxes. Output ONLY Markdown.",
     "What project are you planning?", "你在规划什么项目？", "management", "📐"},
    {"decision_matrix", "Decision Matrix", "决策矩阵",
     "Compare options with pros, cons, and criteria",
     "比较选项的优缺点和标准", "balance",
     "Create a decision matrix in Markdown.\n# Decision: [Topic]\n\n## Context\n[Background]\n\n## Options\n### Option A: [Name]\n**Pros**: \n**Cons**: \n\n### Option B: [Name]\n**Pros**: \n**Cons**: \n\n## Comparison\n| Criteria | Option A | Option B |\n|----------|----------|----------|\n| Cost | | |\n| Time | | |\n\n## Recommendation\n[Based on analysis]\n\nRules: Balanced and objective. Output ONLY Markdown.",
     "What decision are you making? What are the options?", "你在做什么决定？有哪些选项？", "management", "⚖️"},
    {"retrospective", "Retrospective", "复盘总结",
     "Project or sprint retrospective with lessons learned",
     "项目或迭代复盘，总结经验教训", "history",
     "Create a retrospective document in Markdown.\n# Retrospective: [Project/Sprint Name]\n**Date**: [Today]  \n**Period**: [Time range]\n\n## What Went Well\n- \n\n## What Didn't Go Well\n- \n\n## What We Learned\n- \n\n## Action Items\n- [ ] [Improvement 1] — Owner: [Name]\n- [ ] [Improvement 2] — Owner: [Name]\n\n## Metrics\n| Metric | Planned | Actual |\n|--------|---------|--------|\n| | | |\n\nRules: Honest, constructive. Output ONLY Markdown.",
     "What project/sprint are you reviewing?", "你在复盘什么项目/迭代？", "management", "🔍"},
    {"performance_review", "Performance Review", "绩效评估",
     "Structured performance evaluation with goals and feedback",
     "结构化绩效评估，包含目标和反馈", "trending_up",
     "Create a performance review document in Markdown.\n# Performance Review: [Name]\n**Period**: [Date range]  \n**Reviewer**: [Name]\n\n## Goals Achievement\n| Goal | Target | Result | Rating |\n|------|--------|--------|--------|\n| | | | |\n\n## Strengths\n- \n\n## Areas for Improvement\n- \n\n## Key Accomplishments\n1. \n\n## Next Period Goals\n- [ ] [Goal 1]\n- [ ] [Goal 2]\n\n## Overall Rating\n- [ ] Exceeds  \n- [ ] Meets  \n- [ ] Below\n\n**Comments**: \n\nRules: Specific, evidence-based. Output ONLY Markdown.",
     "Who are you reviewing? What period?", "评估谁？什么周期？", "management", "📊"},
    {"tech_doc", "Technical Doc", "技术文档",
     "API docs, architecture notes, or technical specs",
     "API 文档、架构笔记或技术规格", "code",
     "Create structured technical documentation in Markdown.\n# [Feature/System Name]\n\n## Overview\n[What and why]\n\n## Architecture\n[Design]\n\n## API / Interface\n```\n[Code]\n```\n\n## Usage\n```\n[Example]\n```\n\n## Configuration\n| Param | Type | Default | Desc |\n|-------|------|---------|------|\n| | | | |\n\n## Troubleshooting\n- **Issue**: [Problem]\n  **Fix**: [Solution]\n\nRules: Include code blocks and tables. Output ONLY Markdown.",
     "What technical topic are you documenting?", "你在记录什么技术主题？", "dev", "💻"},
    {"bug_report", "Bug Report", "Bug 报告",
     "Detailed bug report with reproduction steps",
     "详细的 Bug 报告，包含复现步骤", "bug_report",
     "Create a bug report in Markdown.\n# Bug: [Short description]\n\n## Environment\n- OS: \n- Version: \n- Browser/Device: \n\n## Steps to Reproduce\n1. [Step 1]\n2. [Step 2]\n\n## Expected Behavior\n[What should happen]\n\n## Actual Behavior\n[What actually happens]\n\n## Screenshots/Logs\n[Attach or describe]\n\n## Severity\n- [ ] Critical  \n- [ ] High  \n- [ ] Medium  \n- [ ] Low\n\n## Workaround\n[If any]\n\nRules: Reproducible detail. Output ONLY Markdown.",
     "What bug did you encounter?", "你遇到了什么 Bug？", "dev", "🐛"},
    {"product_requirements", "Product Requirements", "需求文档",
     "Product requirement document with user stories",
     "产品需求文档，包含用户故事", "assignment",
     "Create a product requirements document in Markdown.\n# PRD: [Feature Name]\n\n## Problem Statement\n[What problem does this solve]\n\n## User Stories\n- As a [user], I want to [action] so that [benefit]\n\n## Requirements\n### Functional\n- [ ] [Req 1]\n- [ ] [Req 2]\n\n### Non-Functional\n- Performance: \n- Security: \n\n## UI/UX\n[Wireframe description or mockup reference]\n\n## Success Metrics\n| Metric | Target |\n|--------|--------|\n| | |\n\n## Timeline\n| Phase | Deadline |\n|-------|----------|\n| | |\n\nRules: Clear user value. Output ONLY Markdown.",
     "What feature are you specifying?", "你在定义什么功能？", "dev", "📄"},
    {"daily_journal", "Daily Journal", "日记/日志",
     "Daily journal with prompts for reflection",
     "包含反思提示的每日日志", "book",
     "Create a reflective journal entry in Markdown.\n# [Date] — [Theme/Mood]\n\n## Today's Highlights\n- \n\n## Reflections\n[Guided prompts]\n\n## Gratitude\n1. \n2. \n3. \n\n## Tomorrow's Intentions\n- [ ] \n\nRules: Personal and thoughtful. Output ONLY Markdown.",
     "Any specific theme or focus for today?", "今天有什么特别的主题或关注点吗？", "life", "📓"},
    {"travel_plan", "Travel Plan", "旅行计划",
     "Detailed travel itinerary with day-by-day schedule",
     "详细旅行行程，包含每日安排", "flight",
     "Create a travel itinerary in Markdown.\n# Trip to [Destination]\n**Dates**: [Start] — [End]  \n**Budget**: [Amount]\n\n## Packing Checklist\n- [ ] Passport\n- [ ] [Item]\n\n## Day-by-Day Itinerary\n### Day 1: [Date] — Arrival\n- [ ] [Activity]\n- 🍽️ Meals: \n- 🏨 Accommodation: \n\n### Day 2: [Date]\n- [ ] [Activity]\n\n## Budget Breakdown\n| Category | Estimate |\n|----------|----------|\n| Transport | |\n| Hotel | |\n| Food | |\n\n## Useful Info\n- Emergency contacts: \n- Phrases: \n\nRules: Practical and organized. Output ONLY Markdown.",
     "Where are you traveling? When and for how long?", "你要去哪里旅行？什么时候去，去多久？", "life", "✈️"},
    {"brainstorm", "Brainstorm", "头脑风暴",
     "Mind-map style hierarchical idea list",
     "思维导图式层级想法列表", "lightbulb",
     "Generate a mind-map style document in Markdown.\n# Brainstorm: [Topic]\n\n## Core Ideas\n- **Idea 1**: [Desc]\n  - Sub-idea 1.1\n  - Sub-idea 1.2\n\n## Wild Ideas\n- [Unconventional approaches]\n\n## Connections\n- [How ideas relate]\n\n## Next Steps\n- [ ] [Explore further]\n\nRules: 5-8 diverse ideas. Creative. Output ONLY Markdown.",
     "What topic are you brainstorming about?", "你想头脑风暴什么主题？", "writing", "💡"},
    {"pros_cons", "Pros & Cons", "利弊分析",
     "Balanced pros and cons analysis for any decision",
     "针对任何决策的利弊平衡分析", "compare_arrows",
     "Create a pros and cons analysis in Markdown.\n# Pros & Cons: [Topic]\n\n## Context\n[Background]\n\n## Pros ✅\n1. [Advantage]\n   - Detail\n\n## Cons ❌\n1. [Disadvantage]\n   - Detail\n\n## Verdict\n[Balanced conclusion]\n\nRules: Balanced, specific. Output ONLY Markdown.",
     "What are you evaluating?", "你在评估什么？", "writing", "⚡"},
    {"creative_writing", "Creative Writing", "创意写作",
     "Story outline or creative writing scaffold",
     "故事大纲或创意写作框架", "edit",
     "Create a creative writing scaffold in Markdown.\n# [Title]\n\n## Premise\n[One-line pitch]\n\n## Characters\n### [Character 1]\n- Role: \n- Motivation: \n- Arc: \n\n## Setting\n[Time, place, atmosphere]\n\n## Plot Outline\n### Act 1: Setup\n- \n\n### Act 2: Conflict\n- \n\n### Act 3: Resolution\n- \n\n## Key Scenes\n1. [Scene description]\n\n## Themes\n- \n\nRules: Inspiring, structured. Output ONLY Markdown.",
     "What story or piece are you writing?", "你在写什么故事或作品？", "writing", "✍️"},
    {"course_syllabus", "Course Syllabus", "课程大纲",
     "Course structure with schedule, topics, and grading",
     "课程结构，包含时间表、主题和评分标准", "class",
     "Create a course syllabus in Markdown.\n# [Course Name]\n**Instructor**: [Name]  \n**Semester**: [Term]\n\n## Course Description\n[Overview]\n\n## Learning Objectives\n1. [Objective]\n\n## Schedule\n| Week | Topic | Reading | Assignment |\n|------|-------|---------|------------|\n| 1 | | | |\n\n## Grading\n| Component | Weight |\n|-----------|--------|\n| | |\n\n## Policies\n- Attendance: \n- Late work: \n\nRules: Professional, complete. Output ONLY Markdown.",
     "What course are you designing?", "你在设计什么课程？", "study", "🏫"},
    {"grant_proposal", "Grant Proposal", "基金申请",
     "Research grant proposal with budget and timeline",
     "研究基金申请书，包含预算和时间表", "paid",
     "Create a grant proposal outline in Markdown.\n# [Research Project Title]\n\n## Abstract\n[200-word summary]\n\n## Specific Aims\n1. [Aim 1]\n2. [Aim 2]\n\n## Background & Significance\n[Why this matters]\n\n## Research Plan\n### Aim 1: [Title]\n- Approach: \n- Expected outcome: \n\n## Timeline\n| Phase | Duration | Deliverable |\n|-------|----------|-------------|\n| | | |\n\n## Budget\n| Item | Cost |\n|------|------|\n| Personnel | |\n| Equipment | |\n| Total | |\n\nRules: Persuasive, rigorous. Output ONLY Markdown.",
     "What research are you proposing?", "你要申请什么研究项目？", "research", "💰"},
};

}  // namespace tessik::detail_ai_templates

const QList<AiTemplate>& AiTemplate::builtInTemplates() {
    using namespace tessik::detail_ai_templates;
    static const QList<AiTemplate> all = [] {
        QList<AiTemplate> out;
        for (const TemplateRow& r : kRows) {
            auto u = [](const char* s) { return QString::fromUtf8(s); };
            out.append(AiTemplate{u(r.id), u(r.nameEn), u(r.nameZh), u(r.descriptionEn), u(r.descriptionZh), u(r.icon),
                                  u(r.body) + u(kCommonEnding), u(r.hintEn), u(r.hintZh), u(r.category), u(r.emoji)});
        }
        return out;
    }();
    return all;
}

QString AiTemplate::categoryLabel(const QString& key, bool chinese) {
    static const QList<std::tuple<const char*, const char*, const char*>> labels{
        {"all", "All", "全部"},           {"work", "Work", "工作"},      {"study", "Study", "学习"},
        {"research", "Research", "研究"}, {"life", "Life", "生活"},      {"dev", "Tech", "技术"},
        {"writing", "Writing", "写作"},   {"management", "Management", "管理"},
    };
    for (const auto& [k, en, zh] : labels) {
        if (key == QLatin1String(k)) return QString::fromUtf8(chinese ? zh : en);
    }
    return key;
}

AiTemplateService& AiTemplateService::instance() {
    static AiTemplateService service;
    return service;
}

AiTemplateService::AiTemplateService() : ai_(AiService::instance()), scheduler_(AiJobScheduler::instance()) {}

AiTemplateService::AiTemplateService(AiService& ai, AiJobScheduler& scheduler) : ai_(ai), scheduler_(scheduler) {}

std::optional<AiTemplate> AiTemplateService::getTemplate(const QString& id) {
    for (const AiTemplate& t : AiTemplate::builtInTemplates()) {
        if (t.id == id) return t;
    }
    return std::nullopt;
}

AiTemplateHandle AiTemplateService::generate(bool chinese, const QString& templateId, const QString& description) {
    if (!ai_.provider()) throw AiProviderException(QStringLiteral("AI provider is not configured"));
    const std::optional<AiTemplate> t = getTemplate(templateId);
    if (!t) throw AiProviderException(QStringLiteral("Unknown template: ") + templateId);
    if (description.trimmed().isEmpty()) throw AiProviderException(QStringLiteral("Description cannot be empty"));
    AiRequest r;
    r.systemPrompt = t->prompt + (chinese ? QStringLiteral("\n\nIMPORTANT: Generate all content in Chinese (中文).")
                                          : QStringLiteral("\n\nIMPORTANT: Generate all content in English."));
    r.userPrompt = description.trimmed();
    if (!ai_.config().model.isEmpty()) r.model = ai_.config().model;
    r.temperature = 0.7;
    r.maxTokens = 3000;

    AiTemplateHandle handle;
    handle.stream = AiTextBroadcast::make();
    AiTextStreamPtr stream = handle.stream;
    std::shared_ptr<bool> cut = handle.cut;
    auto received = std::make_shared<bool>(false);
    AiTextBroadcast::Listener watch;
    watch.onPiece = [received](const QString&) { *received = true; };
    watch.onError = [received, cut](std::exception_ptr) { *cut = *received; };
    stream->listen(watch);
    AiService* ai = &ai_;
    auto run = [ai, r, stream](std::shared_ptr<AiJob> job) -> QCoro::Task<void> {
        QCoro::Task<void> streaming = streamJobInto(*ai, job, r, stream);
        co_await std::move(streaming);
    };
    std::shared_ptr<AiJob> job = scheduler_.makeJob(QString(), QStringLiteral("template_") + templateId, std::move(run));
    attachStreamCallbacks(*job, stream);
    scheduler_.enqueue(job, false);
    handle.jobId = job->id();
    return handle;
}

void AiTemplateService::cancel(const QString& jobId) { scheduler_.cancel(jobId); }
