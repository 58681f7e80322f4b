'use strict';
// The kind rule's patterns as a script engine runs them.
let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const boxes = (b) => (b.match(/^\s*[-*]\s*\[[ xX]\]/gm) || []).length;
  const dated = (t) => /^\s*\d{4}([-/年])\d{1,2}([-/月]\d{1,2}([日号])?)?/.test(t.trim());
  const first = (b) => {
    for (const l of b.split('\n')) if (l.trim()) return l.trim();
    return '';
  };
  process.stdout.write(JSON.stringify(req.texts.map((t) => ({ boxes: boxes(t), dated: dated(t), first: first(t) }))));
});
