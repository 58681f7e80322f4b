// The editor's find read by the engine its patterns are written for. Reads
// {"cases": [{source, ignoreCase, text}]} on stdin and prints
// {"matches": [[[start, end], ...] per case]}: every match of a global,
// multi-line search, a zero-length match moving the search on by one unit.
'use strict';

let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const matches = req.cases.map(({ source, ignoreCase, text }) => {
    const re = new RegExp(source, 'gm' + (ignoreCase ? 'i' : ''));
    const out = [];
    let m;
    while ((m = re.exec(text)) !== null) {
      out.push([m.index, m.index + m[0].length]);
      if (m[0].length === 0) re.lastIndex++;
    }
    return out;
  });
  process.stdout.write(JSON.stringify({ matches }));
});
