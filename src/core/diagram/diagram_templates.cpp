#include "core/diagram/diagram_templates.h"

#include "utils/bilingual.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace tessik::detail_diagram_templates {

struct Label {
    const char* key;
    const char* en;
    const char* zh;
};

const Label kLabels[] = {
    {"flowchart_td", "Flowchart (Top-Down)", "流程图 (上下)"},
    {"flowchart_lr", "Flowchart (Left-Right)", "流程图 (左右)"},
    {"sequence", "Sequence Diagram", "时序图"},
    {"class", "Class Diagram", "类图"},
    {"state", "State Diagram", "状态图"},
    {"er", "ER Diagram", "ER图"},
    {"gantt", "Gantt Chart", "甘特图"},
    {"pie", "Pie Chart", "饼图"},
    {"mindmap", "Mindmap", "思维导图"},
    {"gitgraph", "Git Graph", "Git 分支图"},
    {"timeline", "Timeline", "时间线"},
    {"journey", "User Journey", "用户旅程图"},
    {"quadrant", "Quadrant Chart", "四象限图"},
    {"xychart", "XY Chart", "XY 图表"},
    {"block", "Block Diagram", "块级布局图"},
    {"sankey", "Sankey Diagram", "桑基图"},
    {"requirement", "Requirement", "需求图"},
    {"c4", "C4 Architecture", "C4 架构"},
    {"zenuml", "ZenUML", "ZenUML"},
    {"packet", "Packet", "数据包"},
    {"architecture", "Architecture", "架构图"},
};

}  // namespace tessik::detail_diagram_templates

const QList<DiagramTemplate>& kDiagramTemplates() {
    static const QList<DiagramTemplate> templates = {
        {QStringLiteral("flowchart_td"),
         QStringLiteral("graph TD\n"
         "    A[Start] --> B{Decision}\n"
         "    B -->|Yes| C[Process]\n"
         "    B -->|No| D[End]\n"
         "    C --> D"),
         QStringLiteral("schema")},
        {QStringLiteral("flowchart_lr"),
         QStringLiteral("graph LR\n"
         "    A[Input] --> B[Process]\n"
         "    B --> C[Output]\n"
         "    B --> D[Log]"),
         QStringLiteral("arrow_forward")},
        {QStringLiteral("sequence"),
         QStringLiteral("sequenceDiagram\n"
         "    participant A as Alice\n"
         "    participant B as Bob\n"
         "    A->>B: Hello Bob\n"
         "    B-->>A: Hi Alice\n"
         "    A->>B: How are you?\n"
         "    B-->>A: Great!"),
         QStringLiteral("swap_horiz")},
        {QStringLiteral("class"),
         QStringLiteral("classDiagram\n"
         "    class Animal {\n"
         "        +String name\n"
         "        +int age\n"
         "        +makeSound()\n"
         "    }\n"
         "    class Dog {\n"
         "        +fetch()\n"
         "    }\n"
         "    class Cat {\n"
         "        +purr()\n"
         "    }\n"
         "    Animal <|-- Dog\n"
         "    Animal <|-- Cat"),
         QStringLiteral("class_")},
        {QStringLiteral("state"),
         QStringLiteral("stateDiagram-v2\n"
         "    [*] --> Idle\n"
         "    Idle --> Processing : Start\n"
         "    Processing --> Success : Done\n"
         "    Processing --> Error : Fail\n"
         "    Success --> [*]\n"
         "    Error --> Idle : Retry"),
         QStringLiteral("circle")},
        {QStringLiteral("er"),
         QStringLiteral("erDiagram\n"
         "    USER ||--o{ ORDER : places\n"
         "    ORDER ||--|{ LINE_ITEM : contains\n"
         "    PRODUCT ||--o{ LINE_ITEM : \"ordered in\"\n"
         "    USER {\n"
         "        int id PK\n"
         "        string name\n"
         "        string email\n"
         "    }\n"
         "    ORDER {\n"
         "        int id PK\n"
         "        date created\n"
         "    }"),
         QStringLiteral("storage")},
        {QStringLiteral("gantt"),
         QStringLiteral("gantt\n"
         "    title Project Plan\n"
         "    dateFormat YYYY-MM-DD\n"
         "    section Phase 1\n"
         "        Design     :a1, 2024-01-01, 10d\n"
         "        Develop    :a2, after a1, 20d\n"
         "    section Phase 2\n"
         "        Testing    :b1, after a2, 10d\n"
         "        Deploy     :b2, after b1, 5d"),
         QStringLiteral("view_timeline")},
        {QStringLiteral("pie"),
         QStringLiteral("pie title Distribution\n"
         "    \"Category A\" : 40\n"
         "    \"Category B\" : 30\n"
         "    \"Category C\" : 20\n"
         "    \"Category D\" : 10"),
         QStringLiteral("pie_chart")},
        {QStringLiteral("mindmap"),
         QStringLiteral("mindmap\n"
         "  root((Central Topic))\n"
         "    Branch A\n"
         "      Leaf A1\n"
         "      Leaf A2\n"
         "    Branch B\n"
         "      Leaf B1\n"
         "      Leaf B2\n"
         "    Branch C"),
         QStringLiteral("hub")},
        {QStringLiteral("gitgraph"),
         QStringLiteral("gitGraph\n"
         "    commit\n"
         "    commit\n"
         "    branch develop\n"
         "    checkout develop\n"
         "    commit\n"
         "    commit\n"
         "    checkout main\n"
         "    merge develop\n"
         "    commit"),
         QStringLiteral("fork_right")},
        {QStringLiteral("timeline"),
         QStringLiteral("timeline\n"
         "    title Project Milestones\n"
         "    2024-Q1 : Research\n"
         "            : Requirements\n"
         "    2024-Q2 : Design\n"
         "            : Prototype\n"
         "    2024-Q3 : Development\n"
         "            : Testing\n"
         "    2024-Q4 : Launch"),
         QStringLiteral("linear_scale")},
        {QStringLiteral("journey"),
         QStringLiteral("journey\n"
         "    title User Journey\n"
         "    section Sign Up\n"
         "      Visit homepage: 5: User\n"
         "      Click register: 3: User\n"
         "      Fill form: 2: User\n"
         "      Verify email: 3: User\n"
         "    section First Use\n"
         "      Create note: 5: User\n"
         "      Add tags: 4: User\n"
         "      Sync data: 4: User, System"),
         QStringLiteral("route")},
        {QStringLiteral("quadrant"),
         QStringLiteral("quadrantChart\n"
         "    title Priority Matrix\n"
         "    x-axis Low Effort --> High Effort\n"
         "    y-axis Low Impact --> High Impact\n"
         "    quadrant-1 Do First\n"
         "    quadrant-2 Schedule\n"
         "    quadrant-3 Delegate\n"
         "    quadrant-4 Eliminate\n"
         "    Task A: [0.3, 0.8]\n"
         "    Task B: [0.7, 0.9]\n"
         "    Task C: [0.2, 0.3]\n"
         "    Task D: [0.8, 0.2]"),
         QStringLiteral("grid_view")},
        {QStringLiteral("xychart"),
         QStringLiteral("xychart-beta\n"
         "    title \"Monthly Sales\"\n"
         "    x-axis [Jan, Feb, Mar, Apr, May, Jun]\n"
         "    y-axis \"Revenue (k)\" 0 --> 100\n"
         "    bar [30, 45, 60, 50, 70, 85]\n"
         "    line [28, 42, 55, 48, 65, 80]"),
         QStringLiteral("bar_chart")},
        {QStringLiteral("block"),
         QStringLiteral("block-beta\n"
         "    columns 3\n"
         "    a[\"Frontend\"]:1\n"
         "    b[\"API Gateway\"]:1\n"
         "    c[\"Auth Service\"]:1\n"
         "    space:1\n"
         "    d[\"Backend\"]:2\n"
         "    space:1\n"
         "    space:1\n"
         "    e[\"Database\"]:1\n"
         "    space:1\n"
         "\n"
         "    a --> b\n"
         "    b --> c\n"
         "    b --> d\n"
         "    d --> e"),
         QStringLiteral("dashboard")},
        {QStringLiteral("sankey"),
         QStringLiteral("sankey-beta\n"
         "\n"
         "Energy,Electricity,120\n"
         "Energy,Heating,80\n"
         "Energy,Transport,60\n"
         "Electricity,Residential,50\n"
         "Electricity,Commercial,40\n"
         "Electricity,Industry,30\n"
         "Heating,Residential,50\n"
         "Heating,Commercial,30\n"
         "Transport,Road,40\n"
         "Transport,Rail,20"),
         QStringLiteral("waterfall_chart")},
        {QStringLiteral("requirement"),
         QStringLiteral("requirementDiagram\n"
         "\n"
         "requirement system_req {\n"
         "    id: 1\n"
         "    text: The system shall respond within 200ms\n"
         "    risk: medium\n"
         "    verifymethod: test\n"
         "}\n"
         "\n"
         "functionalRequirement func_req {\n"
         "    id: 1.1\n"
         "    text: API latency under 100ms\n"
         "    risk: low\n"
         "    verifymethod: inspection\n"
         "}\n"
         "\n"
         "element test_suite {\n"
         "    type: simulation\n"
         "}\n"
         "\n"
         "test_suite - satisfies -> system_req\n"
         "func_req - derives -> system_req"),
         QStringLiteral("checklist")},
        {QStringLiteral("c4"),
         QStringLiteral("C4Context\n"
         "    title System Context Diagram\n"
         "\n"
         "    Person(user, \"User\", \"End user of the system\")\n"
         "    System(app, \"Application\", \"Core application\")\n"
         "    System_Ext(email, \"Email Service\", \"Sends notifications\")\n"
         "    System_Ext(payment, \"Payment Gateway\", \"Processes payments\")\n"
         "\n"
         "    Rel(user, app, \"Uses\")\n"
         "    Rel(app, email, \"Sends emails\")\n"
         "    Rel(app, payment, \"Processes payments\")"),
         QStringLiteral("layers")},
        {QStringLiteral("zenuml"),
         QStringLiteral("zenuml\n"
         "    title Order Service\n"
         "    @Actor Client\n"
         "    @Boundary OrderService\n"
         "    @Database OrderDB\n"
         "\n"
         "    Client->OrderService.placeOrder(items) {\n"
         "        OrderService->OrderDB.save(order) {\n"
         "            return orderId\n"
         "        }\n"
         "        return confirmation\n"
         "    }"),
         QStringLiteral("swap_vert")},
        {QStringLiteral("packet"),
         QStringLiteral("packet-beta\n"
         "    0-15: \"Source Port\"\n"
         "    16-31: \"Destination Port\"\n"
         "    32-63: \"Sequence Number\"\n"
         "    64-95: \"Acknowledgment Number\"\n"
         "    96-99: \"Offset\"\n"
         "    100-105: \"Reserved\"\n"
         "    106-111: \"Flags\"\n"
         "    112-127: \"Window Size\"\n"
         "    128-143: \"Checksum\"\n"
         "    144-159: \"Urgent Pointer\""),
         QStringLiteral("dns")},
        {QStringLiteral("architecture"),
         QStringLiteral("architecture-beta\n"
         "    group api(cloud)[API Layer]\n"
         "\n"
         "    service db(database)[Database] in api\n"
         "    service server(server)[Server] in api\n"
         "    service disk(disk)[Storage] in api\n"
         "\n"
         "    db:L -- R:server\n"
         "    server:L -- R:disk"),
         QStringLiteral("account_tree")},
    };
    return templates;
}

QString diagramTemplateLabel(const QString& key) {
    for (const auto& l : tessik::detail_diagram_templates::kLabels) {
        if (key == QLatin1String(l.key)) return bilingual(QString::fromUtf8(l.en), QString::fromUtf8(l.zh));
    }
    return key;
}

QString diagramTemplatePreview(const DiagramTemplate& t) {
    return t.code.split(QLatin1Char('\n')).mid(0, 3).join(QLatin1Char('\n'));
}

QString diagramTemplateIcon(const QString& icon) {
    static const QSet<QString> known = [] {
        QSet<QString> s;
        for (const auto& t : kDiagramTemplates()) s.insert(t.icon);
        return s;
    }();
    if (!known.contains(icon)) return QStringLiteral("schema");
    // The icon font names the class symbol without the trailing underscore.
    return icon == u"class_" ? QStringLiteral("class") : icon;
}
