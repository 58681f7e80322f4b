// An independent reading of the codec's text rules in the engine the
// patterns were written for. Reads one JSON request on stdin and prints one
// JSON answer:
//   {"patterns": [{name, source, ignoreCase}], "lines": [..]}
//     -> "matches": {name: [[{index, groups}] per line]}
//   {"styled": [..]}  (inline Markdown lines: styles and wiki links)
//     -> "visible": [{text, spans: [{kind, start, end, target?}]}]
'use strict';

const SENTINELS = [
  ['\u2063', /`([^`]*)`/g, 'code'],
  ['\u2064', /~~(.+?)~~/g, 'strike'],
  ['\u2065', /<u>(.+?)<\/u>/gi, 'underline'],
  ['\uE000', /<sup>(.*?)<\/sup>/gi, 'superscript'],
  ['\uE001', /<sub>(.*?)<\/sub>/gi, 'subscript'],
  ['\u2061', /\*\*(.+?)\*\*/g, 'bold'],
  ['\u2062', /(?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*)/g, 'italic'],
];
// Draft order of the span kinds this oracle produces.
const KIND_ORDER = ['bold', 'italic', 'underline', 'strike', 'superscript', 'subscript', 'code', 'wiki'];

function styledToVisible(line) {
  let text = line;
  for (const [s, re] of SENTINELS) text = text.replace(re, (m, g1) => s + g1 + s);
  const hidden = new Array(text.length).fill(false);
  const ranges = [];  // [kind, start, end] in text offsets, inclusive
  for (const [s, , kind] of SENTINELS) {
    let open = -1;
    for (let i = 0; i < text.length; i++) {
      if (text[i] !== s) continue;
      if (open < 0) { open = i; continue; }
      hidden[open] = hidden[i] = true;
      if (i - open > 1) ranges.push([kind, open + 1, i - 1, null]);
      open = -1;
    }
  }
  const wiki = /\[\[([^\]]+?)\]\]/g;
  let m;
  while ((m = wiki.exec(text)) !== null) {
    const start = m.index;
    if (start > 0 && text[start - 1] === '!') continue;
    const end = start + m[0].length;
    hidden[start] = hidden[start + 1] = hidden[end - 2] = hidden[end - 1] = true;
    const inner = m[1];
    const bar = inner.indexOf('|');
    let labelStart = start + 2;
    let target = inner;
    let label = inner;
    if (bar >= 0) {
      for (let i = start + 2; i <= start + 2 + bar; i++) hidden[i] = true;
      target = inner.slice(0, bar);
      label = inner.slice(bar + 1);
      labelStart = start + 2 + bar + 1;
    }
    if (label.length > 0) ranges.push(['wiki', labelStart, labelStart + label.length - 1, target.trim()]);
  }
  const map = [];
  let visible = '';
  for (let i = 0; i < text.length; i++) {
    map.push(hidden[i] ? -1 : visible.length);
    if (!hidden[i]) visible += text[i];
  }
  const spans = [];
  for (const kind of KIND_ORDER) {
    const ofKind = ranges.filter(r => r[0] === kind).sort((a, b) => a[1] - b[1]);
    for (const [, s, e, target] of ofKind) {
      let vs = -1, ve = -1;
      for (let i = s; i <= e && vs < 0; i++) vs = map[i];
      for (let i = e; i >= s && ve < 0; i--) ve = map[i];
      if (vs < 0 || ve < 0 || ve < vs) continue;
      const span = {kind, start: vs, end: ve};
      if (target !== null) span.target = target;
      spans.push(span);
    }
  }
  return {text: visible, spans};
}

function runPatterns(patterns, lines) {
  const out = {};
  for (const p of patterns) {
    const re = new RegExp(p.source, 'g' + (p.ignoreCase ? 'i' : ''));
    out[p.name] = lines.map(line => [...line.matchAll(re)].map(m => ({
      index: m.index,
      groups: Array.from(m, g => (g === undefined ? null : g)),
    })));
  }
  return out;
}

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', chunk => { input += chunk; });
process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const answer = {};
  if (req.patterns) answer.matches = runPatterns(req.patterns, req.lines || []);
  if (req.styled) answer.visible = req.styled.map(styledToVisible);
  process.stdout.write(JSON.stringify(answer));
});
