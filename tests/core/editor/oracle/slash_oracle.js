// The slash trigger read by the engine its pattern is written for. Reads
// {"prefixes": [...]} on stdin and prints {"queries": [word or null, ...]}.
'use strict';

let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const queries = req.prefixes.map((p) => {
    const m = /^\/(\w*)$/.exec(p);
    return m ? m[1] : null;
  });
  process.stdout.write(JSON.stringify({ queries }));
});
