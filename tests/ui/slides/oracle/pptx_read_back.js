// An outside reader of PowerPoint files (officeparser) reading back what the
// exporter wrote. Reads one JSON request on stdin and prints one answer:
//   {"file": path} -> {"slides": [{"paragraphs": [..], "bullets": [{text, level}], "notes": [..]}]}
// A file it cannot read answers {"error": message}.
'use strict';

const officeParser = require('officeparser');

function textsOf(nodes, paragraphs, bullets) {
  for (const node of nodes || []) {
    if (node.type === 'paragraph') paragraphs.push(node.text);
    else if (node.type === 'list') bullets.push({text: node.text, level: (node.metadata || {}).indentation || 0});
    else if (node.children && node.type !== 'text') textsOf(node.children, paragraphs, bullets);
  }
}

async function main() {
  let input = '';
  for await (const chunk of process.stdin) input += chunk;
  const request = JSON.parse(input);
  try {
    const ast = await officeParser.parseOffice(request.file, {ocr: false, extractAttachments: false});
    const slides = ast.content.filter((n) => n.type === 'slide').map((slide) => {
      const paragraphs = [];
      const bullets = [];
      textsOf(slide.children, paragraphs, bullets);
      const notes = [];
      for (const note of slide.notes || []) textsOf(note.children, notes, notes);
      return {paragraphs, bullets, notes: notes.map((n) => (typeof n === 'string' ? n : n.text))};
    });
    process.stdout.write(JSON.stringify({slides}));
  } catch (e) {
    process.stdout.write(JSON.stringify({error: String(e && e.message ? e.message : e)}));
  }
}

main();
