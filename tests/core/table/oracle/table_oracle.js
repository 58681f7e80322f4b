// Lengths and the fill series pattern as an ECMAScript engine reads them.
// One JSON request on stdin, one JSON answer on stdout.
let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  const request = JSON.parse(input);
  const pattern = /^(.*?)(\d+)(\D*)$/;
  const series = request.series.map(([text, step]) => {
    const m = pattern.exec(text);
    if (!m) return text;
    const n = Number.parseInt(m[2], 10);
    if (!Number.isSafeInteger(n)) return text;
    return m[1] + String(n + step) + m[3];
  });
  const lengths = request.lengths.map((t) => t.length);
  process.stdout.write(JSON.stringify({ series, lengths }));
});
