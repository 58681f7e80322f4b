// The tools the app offers a model, checked outside the app: every parameter
// schema must compile in ajv's strict mode, and the vendors' clients must
// send the tools as they are. Arguments: a file with the tool definitions
// (OpenAI form) and the local model server's base URL.
import Ajv from "ajv";
import Anthropic from "@anthropic-ai/sdk";
import OpenAI from "openai";
import { readFileSync } from "node:fs";

const tools = JSON.parse(readFileSync(process.argv[2], "utf8"));
const base = process.argv[3];
const out = { schemaErrors: [] };

const ajv = new Ajv({ strict: true, allErrors: true });
for (const tool of tools) {
    const parameters = tool.function.parameters;
    if (!ajv.validateSchema(parameters)) {
        out.schemaErrors.push(tool.function.name + ": " + ajv.errorsText(ajv.errors));
        continue;
    }
    try {
        ajv.compile(parameters);
    } catch (e) {
        out.schemaErrors.push(tool.function.name + ": " + e.message);
    }
}

const openai = new OpenAI({ baseURL: base + "/v1", apiKey: "sk-local-test", maxRetries: 0 });
await openai.chat.completions.create({ model: "test-chat", messages: [{ role: "user", content: "hi" }], tools });

const anthropic = new Anthropic({ baseURL: base, apiKey: "ant-local-test", maxRetries: 0 });
await anthropic.messages.create({
    model: "claude-x", max_tokens: 64, messages: [{ role: "user", content: "hi" }],
    tools: tools.map((t) => ({ name: t.function.name, description: t.function.description, input_schema: t.function.parameters })),
});
out.sent = 2;
process.stdout.write(JSON.stringify(out));
