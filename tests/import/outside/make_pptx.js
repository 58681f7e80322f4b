// Writes the import tests' PowerPoint file with pptxgenjs: a title slide,
// a slide of runs and a break, a table, a picture and speaker notes.
// Usage: node make_pptx.js OUT.pptx PICTURE.png
const fs = require("fs");
const PptxGenJS = require("pptxgenjs");

const [out, picture] = process.argv.slice(2);
const pptx = new PptxGenJS();
pptx.defineSlideMaster({
  title: "TITLED",
  objects: [{ placeholder: { options: { name: "title", type: "title", x: 0.5, y: 0.3, w: 9, h: 1 }, text: "" } }],
});
const first = pptx.addSlide({ masterName: "TITLED" });
first.addText("Launch Plan", { placeholder: "title" });
first.addText("Hello world", { x: 0.5, y: 2, w: 9, h: 1 });

const second = pptx.addSlide();
second.addText([
  { text: "Hello ", options: { bold: true } },
  { text: "world", options: { breakLine: true } },
  { text: "Next line" },
], { x: 0.5, y: 0.5, w: 9, h: 2 });
second.addTable([["Region", "Sales"], ["North", "120"], ["South", "95"]], { x: 0.5, y: 3, w: 6 });
second.addImage({ data: "image/png;base64," + fs.readFileSync(picture).toString("base64"), x: 7, y: 3, w: 1, h: 1 });
second.addNotes("Remember the numbers");

pptx.writeFile({ fileName: out }).then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
