// Reads {"titles": [...], "lower": [...]} on stdin and answers what a script
// engine makes of them: the title rule's regexes and trimming, and
// lower-casing with UTF-16 lengths.
'use strict';
let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const cut = (s) => (s.length <= 60 ? s : s.substring(0, 60));
  const title = (c) => {
    const lines = c.split('\n').map((l) => l.trim());
    for (let i = 0; i < Math.min(15, lines.length); i++) {
      const l = lines[i];
      if (!l || !/^#{1,6}\s+/.test(l)) continue;
      const r = l.replace(/^#+\s*/, '').trim();
      if (r) return cut(r);
    }
    for (const l0 of lines) {
      if (!l0) continue;
      if (/^(`{3,}|~{3,}|[-*_=]{3,}|[>\s#*\-+`_~|\\]+)$/.test(l0)) continue;
      if (/^(`{3,}[^`]*|~{3,}.*)$/.test(l0)) continue;
      if (/^(当然|好的|以下是|下面是|如下是|根据您|为您|我为您|这是|以下为|下面为)/.test(l0)) continue;
      if (/^(sure|certainly|of course|here (is|are)|below (is|are)|as requested|as asked|i have (created|generated|written|drafted|prepared)|the following (is|are)|please find)/i.test(l0)) continue;
      const l = l0.replace(/^#+\s*/g, '').replace(/^>\s*/g, '').replace(/^\d+\.\s+/g, '')
        .replace(/^[-*+]\s+/g, '').replace(/^\*{1,3}|_{1,3}/g, '').trim();
      if (l) return cut(l);
    }
    return null;
  };
  const out = {
    titles: req.titles.map(title),
    lower: req.lower.map((s) => ({ text: s.toLowerCase(), length: s.length, lowerLength: s.toLowerCase().length,
                                   trimmed: s.trim() })),
  };
  process.stdout.write(JSON.stringify(out));
});
