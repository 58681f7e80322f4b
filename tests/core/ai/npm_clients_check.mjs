// The vendors' own JavaScript clients against the local test server: each
// must read its answers, streams, embeddings and model lists without error.
// Argument: the server's base URL (http://127.0.0.1:<port>).
import Anthropic from "@anthropic-ai/sdk";
import OpenAI from "openai";
import { Ollama } from "ollama";

const base = process.argv[2];
const out = [];

const openai = new OpenAI({ baseURL: base + "/v1", apiKey: "sk-local-test", maxRetries: 0 });
const chat = await openai.chat.completions.create({ model: "test-chat", messages: [{ role: "user", content: "hi" }] });
out.push("openai complete " + chat.choices[0].message.content + " " + chat.usage.total_tokens);
let streamed = "";
let usage = 0;
const stream = await openai.chat.completions.create({
    model: "test-chat", messages: [{ role: "user", content: "hi" }], stream: true, stream_options: { include_usage: true },
});
for await (const chunk of stream) {
    streamed += chunk.choices[0]?.delta?.content ?? "";
    if (chunk.usage) usage = chunk.usage.total_tokens;
}
out.push("openai stream " + streamed + " " + usage);
const emb = await openai.embeddings.create({ model: "test-embed", input: ["a b", "c"], encoding_format: "float" });
out.push("openai embed " + emb.data.length + "x" + emb.data[0].embedding.length);
const models = [];
for await (const m of openai.models.list()) models.push(m.id);
out.push("openai models " + models.join(","));

const anthropic = new Anthropic({ baseURL: base, apiKey: "ant-local-test", maxRetries: 0 });
const message = await anthropic.messages.create({ model: "claude-x", max_tokens: 64, messages: [{ role: "user", content: "hi" }] });
out.push("anthropic complete " + message.content[0].text + " " + message.usage.output_tokens);
let text = "";
const events = anthropic.messages.stream({ model: "claude-x", max_tokens: 64, messages: [{ role: "user", content: "hi" }] });
events.on("text", (t) => { text += t; });
const final = await events.finalMessage();
out.push("anthropic stream " + text + " " + final.usage.output_tokens);

const ollama = new Ollama({ host: base });
const reply = await ollama.chat({ model: "test-chat", messages: [{ role: "user", content: "hi" }] });
out.push("ollama complete " + reply.message.content + " " + reply.eval_count);
let pieces = "";
let evalCount = 0;
for await (const part of await ollama.chat({ model: "test-chat", messages: [{ role: "user", content: "hi" }], stream: true })) {
    pieces += part.message.content;
    if (part.done) evalCount = part.eval_count;
}
out.push("ollama stream " + pieces + " " + evalCount);
const vectors = await ollama.embed({ model: "test-embed", input: ["a b", "c"] });
out.push("ollama embed " + vectors.embeddings.length + "x" + vectors.embeddings[0].length);
const tags = await ollama.list();
out.push("ollama models " + tags.models.map((m) => m.name).join(","));

console.log(out.join("\n"));
