// JSON Canvas files checked outside the app: against the schema transcribed
// from the format's published 1.0 text (ajv, strict), and for what that
// text says in words: node ids unique, edges joining nodes of the
// file. Argument: a file holding an object of named documents. Prints
// {"errors": {name: [text]}, "compiled": true}.
import Ajv from "ajv";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const schema = JSON.parse(readFileSync(join(here, "json_canvas_1_0.schema.json"), "utf8"));
const documents = JSON.parse(readFileSync(process.argv[2], "utf8"));
const ajv = new Ajv({ strict: true, allErrors: true });
const validate = ajv.compile(schema);
const errors = {};
for (const [name, doc] of Object.entries(documents)) {
    const found = [];
    if (!validate(doc)) found.push(...validate.errors.map((e) => `${e.instancePath} ${e.message}`));
    const ids = new Set();
    for (const n of doc.nodes ?? []) {
        if (ids.has(n.id)) found.push(`node id ${n.id} repeats`);
        ids.add(n.id);
    }
    const edgeIds = new Set();
    for (const e of doc.edges ?? []) {
        if (edgeIds.has(e.id)) found.push(`edge id ${e.id} repeats`);
        edgeIds.add(e.id);
        if (!ids.has(e.fromNode) || !ids.has(e.toNode)) found.push(`edge ${e.id} joins a node the file lacks`);
    }
    errors[name] = found;
}
process.stdout.write(JSON.stringify({ errors, compiled: true }));
