// An outside MCP client: the official TypeScript SDK's Client over its
// streamable HTTP transport with the bearer header. Prints one JSON object
// with what each step saw.
// Arguments: endpoint URL, token, mode.
//   full:   handshake, ping, the tool list checked with ajv, the note round
//           trip, every tool called once, and the client-side errors;
//   closed: the handshake only (a closed gate refuses it);
//   denied: one read tool (the read permission is off).
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import Ajv from "ajv";

const [url, token, mode] = process.argv.slice(2);
const out = {};
const timer = setTimeout(() => { console.error("timed out"); process.exit(2); }, 60000);

function connectWith(headers) {
    const client = new Client({ name: "tessik-test-client", version: "1.0.0" });
    const transport = new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers } });
    return { client, transport, ready: client.connect(transport) };
}

function failureOf(e) {
    return { code: e.code ?? null, message: String(e.message ?? e) };
}

async function call(client, name, args) {
    const r = await client.callTool({ name, arguments: args });
    const text = r.content?.[0]?.text ?? "null";
    return { isError: r.isError === true, result: JSON.parse(text) };
}

async function full() {
    const { client, transport, ready } = connectWith({ Authorization: "Bearer " + token });
    await ready;
    out.protocolVersion = transport.protocolVersion ?? null;
    out.serverInfo = client.getServerVersion();
    out.capabilities = client.getServerCapabilities();
    out.ping = await client.ping();

    const { tools } = await client.listTools();
    out.toolNames = tools.map((t) => t.name);
    const ajv = new Ajv({ strict: true, allErrors: true });
    out.schemaErrors = [];
    for (const t of tools) {
        try {
            ajv.compile(t.inputSchema);
        } catch (e) {
            out.schemaErrors.push(t.name + ": " + e.message);
        }
    }

    const target = await call(client, "create_note", { title: "Target", content: "The linked note." });
    const targetId = target.result.id;
    const rich = [
        "# Plan",
        "",
        "| Item | Cost |",
        "|------|------|",
        "| Tent | 120 |",
        "",
        "See [[Target]] and https://example.com/path... then a/b.",
    ].join("\n");
    const made = await call(client, "create_note", { title: "Rich note", content: rich, tags: ["mcp"] });
    out.created = made;
    const id = made.result.id;
    out.found = await call(client, "search_notes", { q: "example" });
    out.appended = await call(client, "update_note", { id, append: "Appended through MCP." });
    out.read = await call(client, "get_note", { id });
    const png = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex").toString("base64");
    out.uploaded = await call(client, "upload_resource", { noteId: id, data: png, filename: "pixel.png" });
    out.readBack = await call(client, "read_resource", { noteId: id, resourceId: out.uploaded.result.url ?? "" });
    out.uploadedBase64 = png;

    // Every tool once, with arguments it accepts.
    const spare = (await call(client, "create_note", { title: "Spare" })).result.id;
    const reminder = (await call(client, "create_reminder", { title: "Call", startAt: "2031-05-01T09:00:00" })).result.id;
    const canvas = { version: 1, nodes: [{ id: "a", type: "text", x: 0, y: 0, text: "A" }], edges: [] };
    const deck = { version: 1, title: "Deck", slides: [{ layout: "cover", title: "Hello", speaker_notes: "Hi." }] };
    const anchor = { rel: "free", dx: 10, dy: 10 };
    const args = {
        list_notes: {},
        get_note: { id },
        create_note: { title: "Once" },
        update_note: { id, title: "Rich note" },
        delete_note: { id: spare },
        search_notes: { q: "Plan" },
        list_tags: {},
        ensure_tags: { tags: [{ name: "mcp-made", parents: ["mcp"] }] },
        resolve_wikilinks: { dryRun: true },
        get_backlinks: { id: targetId },
        ai_chat: { userPrompt: "Hello" },
        create_notes_batch: { notes: [{ title: "Batch one" }, { title: "Batch two" }] },
        generate_canvas: { topic: "Camping" },
        inject_canvas: { noteId: id, canvasData: canvas },
        inject_slides: { noteId: id, deckData: deck },
        generate_slides: { topic: "Camping" },
        get_note_info: { noteId: id },
        get_current_note: {},
        get_sync_status: {},
        "decoration.list": { noteId: id },
        "decoration.add": { noteId: id, kind: "sticker", resourceId: "star", anchor },
        "decoration.remove": { noteId: id, decorationId: "none" },
        "decoration.update": { noteId: id, decorationId: "none", patch: { clearExtras: true } },
        "decoration.move": { noteId: id, decorationId: "none", newAnchor: anchor },
        "decoration.suggest": { noteId: id, maxN: 2 },
        upload_resource: { noteId: id, data: png, mime: "image/png" },
        semantic_search: { query: "camping" },
        update_tag: { id: "mcp", description: "Made by a client" },
        delete_tag: { id: "mcp-made" },
        list_reminders: {},
        create_reminder: { startAt: "2031-06-01T09:00:00" },
        update_reminder: { id: reminder, title: "Call back" },
        delete_reminder: { id: reminder },
        get_graph: {},
        read_resource: { noteId: id, resourceId: "pixel.png" },
        find_related: { noteId: id },
    };
    out.each = {};
    for (const name of out.toolNames) out.each[name] = await call(client, name, args[name] ?? {});

    out.unknown = await call(client, "no_such_tool", {});
    // A body no JSON parser reads, sent beside the SDK with the same header.
    const raw = await fetch(url, {
        method: "POST",
        headers: { Authorization: "Bearer " + token, "Content-Type": "application/json" },
        body: "{\"jsonrpc\":\"2.0\",",
    });
    out.malformed = { status: raw.status, body: await raw.json() };
    await client.close();

    for (const [label, headers] of [["wrongToken", { Authorization: "Bearer " + "0".repeat(64) }], ["noToken", {}]]) {
        const attempt = connectWith(headers);
        try {
            await attempt.ready;
            out[label] = { connected: true };
        } catch (e) {
            out[label] = failureOf(e);
        }
    }
}

async function closed() {
    const { ready } = connectWith({ Authorization: "Bearer " + token });
    try {
        await ready;
        out.connected = true;
    } catch (e) {
        out.refused = failureOf(e);
    }
}

async function denied() {
    const { client, ready } = connectWith({ Authorization: "Bearer " + token });
    await ready;
    out.listed = (await client.listTools()).tools.length;
    out.read = await call(client, "list_notes", {});
    await client.close();
}

try {
    await ({ full, closed, denied })[mode]();
} catch (e) {
    out.failure = failureOf(e);
}
clearTimeout(timer);
console.log(JSON.stringify(out));
