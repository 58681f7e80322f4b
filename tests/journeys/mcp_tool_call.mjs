// One MCP tool call as an outside AI client makes it: the official SDK's
// Client over its streamable HTTP transport with the bearer header.
// Arguments: endpoint URL, token, tool name, arguments as JSON. Prints
// {"isError", "result"}; a failure to connect prints {"failure"}.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, token, name, args] = process.argv.slice(2);
const client = new Client({ name: "journey-client", version: "1.0.0" });
const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: "Bearer " + token } },
});
// The journey's wait decides how long an answer may take: the SDK's own
// minute ended calls to an application a loaded machine held back.
const patient = { timeout: 600_000 };
try {
    await client.connect(transport, patient);
    const r = await client.callTool({ name, arguments: JSON.parse(args) }, undefined, patient);
    console.log(JSON.stringify({ isError: r.isError === true, result: JSON.parse(r.content[0].text) }));
    await client.close();
} catch (e) {
    console.log(JSON.stringify({ failure: String(e.message ?? e) }));
}
