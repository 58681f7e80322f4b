// The import tests' outside readers, asked on standard input as JSON:
// {"docx": path} gives mammoth's HTML of a Word file, {"html": text} gives
// turndown's Markdown with the import's settings.
const mammoth = require("mammoth");
const TurndownService = require("turndown");

let input = "";
process.stdin.on("data", (d) => (input += d));
process.stdin.on("end", async () => {
  const request = JSON.parse(input);
  const answer = {};
  if (request.docx) answer.html = (await mammoth.convertToHtml({ path: request.docx })).value;
  if (request.html !== undefined) {
    const turndown = new TurndownService({ headingStyle: "atx", bulletListMarker: "-", codeBlockStyle: "fenced" });
    turndown.remove(["script", "style", "noscript", "template"]);
    answer.markdown = turndown.turndown(request.html);
  }
  process.stdout.write(JSON.stringify(answer));
});
