// Tool definitions of both families checked outside the app: every schema
// compiles in ajv's strict mode and every name is one the vendors accept.
// Argument: a file {"openai": [...], "anthropic": [...]}.
import Ajv from "ajv";
import { readFileSync } from "node:fs";

const families = JSON.parse(readFileSync(process.argv[2], "utf8"));
const out = { errors: [], checked: 0 };
const nameForm = /^[a-zA-Z0-9_-]{1,64}$/;
const ajv = new Ajv({ strict: true, allErrors: true });
const check = (name, schema) => {
    out.checked++;
    if (!nameForm.test(name)) out.errors.push(name + ": not a valid tool name");
    if (!ajv.validateSchema(schema)) return out.errors.push(name + ": " + ajv.errorsText(ajv.errors));
    try {
        ajv.compile(schema);
    } catch (e) {
        out.errors.push(name + ": " + e.message);
    }
};
for (const t of families.openai) check(t.function.name, t.function.parameters);
for (const t of families.anthropic) check(t.name, t.input_schema);
process.stdout.write(JSON.stringify(out));
