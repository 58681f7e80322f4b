// The diagram page: Mermaid draws here, answers go back over the web channel
// ("bridge": ready(info), done(id, json)). The SVG is rewritten so that Qt's
// SVG renderer draws it as the browser does: computed styles become
// attributes, every text line its own positioned text element, markers plain
// shapes, rgba colours a colour and an opacity.
import mermaid from 'mermaid';

const FIXED = {
  startOnLoad: false,
  securityLevel: 'strict',
  htmlLabels: false,
  look: 'classic',
  handDrawnSeed: 1,
  deterministicIds: true,
  fontFamily: 'DejaVu Sans, sans-serif',
};

let bridge = null;
let lastConfigKey = null;
let initializeCount = 0;
let counter = 0;

function fromBase64(b64) {
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
  return new TextDecoder().decode(bytes);
}

function mermaidConfig(cfg) {
  const vars = Object.assign({}, cfg.themeVariables || {});
  const xy = {};
  for (const k of Object.keys(vars)) {
    if (k.startsWith('xyChart__')) {
      xy[k.slice('xyChart__'.length)] = vars[k];
      delete vars[k];
    }
  }
  if (Object.keys(xy).length) vars.xyChart = xy;
  const conf = Object.assign({}, FIXED, {theme: 'base', themeVariables: vars, themeCSS: cfg.themeCSS || ''});
  for (const [k, v] of Object.entries(cfg.subConfig || {})) conf[k] = Object.assign({}, v);
  // A hidden page has a 0-px viewport: gantt would be drawn 0 wide.
  conf.gantt = Object.assign({}, conf.gantt, {useWidth: 1000});
  conf.flowchart = Object.assign({}, conf.flowchart, {htmlLabels: false});
  if (typeof cfg.renderWidth === 'number' && cfg.renderWidth > 0) {
    for (const k of ['flowchart', 'sequence', 'class', 'state', 'er', 'pie', 'mindmap', 'gitGraph']) {
      conf[k] = Object.assign({}, conf[k], {useMaxWidth: false});
    }
  }
  if (cfg.sankeyFontSize) conf.themeCSS += `\n.node text { font-size: ${cfg.sankeyFontSize} !important; }`;
  if (Array.isArray(cfg.sankeyColors)) {
    cfg.sankeyColors.forEach((c, i) => {
      conf.themeCSS += `\n.nodes .node:nth-child(${i + 1}) rect { fill: ${c} !important; }`;
    });
  }
  return conf;
}

function ensureInitialized(conf) {
  const key = JSON.stringify(conf);
  if (key === lastConfigKey) return;
  mermaid.initialize(conf);
  lastConfigKey = key;
  ++initializeCount;
}

const RGBA = /^rgba\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*\)$/;

// A colour Qt reads and the opacity it carried.
function splitColour(value) {
  // Qt reads url(#id), not the quoted form the browser computes.
  const u = /^url\(\s*["']?([^"')]*)["']?\s*\)/.exec(value || '');
  if (u) return [`url(${u[1]})`, 1];
  const m = RGBA.exec(value || '');
  if (!m) return [value, 1];
  return [`rgb(${m[1]},${m[2]},${m[3]})`, parseFloat(m[4])];
}

const PROPS = ['fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'stroke-linecap', 'stroke-linejoin', 'opacity',
  'fill-opacity', 'stroke-opacity', 'font-family', 'font-size', 'font-weight', 'font-style', 'visibility'];

function inlineStyle(el) {
  const cs = getComputedStyle(el);
  if (cs.display === 'none') {
    el.setAttribute('display', 'none');
    return;
  }
  const values = {};
  for (const p of PROPS) values[p] = cs.getPropertyValue(p);
  let [fill, fillAlpha] = splitColour(values.fill);
  let [stroke, strokeAlpha] = splitColour(values.stroke);
  el.setAttribute('fill', fill);
  el.setAttribute('stroke', stroke);
  el.setAttribute('fill-opacity', String(parseFloat(values['fill-opacity'] || '1') * fillAlpha));
  el.setAttribute('stroke-opacity', String(parseFloat(values['stroke-opacity'] || '1') * strokeAlpha));
  for (const p of ['stroke-width', 'stroke-linecap', 'stroke-linejoin', 'opacity', 'font-family', 'font-size',
                   'font-weight', 'font-style', 'visibility']) {
    if (values[p]) el.setAttribute(p, values[p]);
  }
  if (el.tagName === 'stop') {
    const [stop, stopAlpha] = splitColour(cs.getPropertyValue('stop-color'));
    el.setAttribute('stop-color', stop);
    el.setAttribute('stop-opacity', String(parseFloat(cs.getPropertyValue('stop-opacity') || '1') * stopAlpha));
  }
  const dash = (values['stroke-dasharray'] || '').trim();
  // Qt drops a path whose dash array is 0 altogether.
  if (!dash || dash === 'none' || /^0(px)?(\s*,?\s*0(px)?)*$/.test(dash)) {
    el.removeAttribute('stroke-dasharray');
  } else {
    el.setAttribute('stroke-dasharray', dash.replace(/px/g, ''));
  }
  el.removeAttribute('style');
}

function markerOf(el, which) {
  const ref = el.getAttribute(which) || getComputedStyle(el).getPropertyValue(which);
  const m = /url\(["']?#([^"')]+)["']?\)/.exec(ref || '');
  return m ? document.getElementById(m[1]) : null;
}

function flattenMarkers(svg) {
  const withMarkers = Array.from(svg.querySelectorAll('path, line, polyline'));
  for (const el of withMarkers) {
    if (el.closest('marker')) continue;
    for (const which of ['marker-start', 'marker-end']) {
      const marker = markerOf(el, which);
      if (!marker || typeof el.getTotalLength !== 'function') continue;
      const length = el.getTotalLength();
      if (!(length > 0)) continue;
      const atEnd = which === 'marker-end';
      const p = el.getPointAtLength(atEnd ? length : 0);
      const q = el.getPointAtLength(atEnd ? Math.max(length - 1, 0) : Math.min(1, length));
      let angle = atEnd ? Math.atan2(p.y - q.y, p.x - q.x) : Math.atan2(q.y - p.y, q.x - p.x);
      const orient = marker.getAttribute('orient') || '0';
      if (orient === 'auto-start-reverse' && !atEnd) angle += Math.PI;
      if (orient !== 'auto' && orient !== 'auto-start-reverse') angle = (parseFloat(orient) || 0) * Math.PI / 180;
      const vb = marker.viewBox && marker.viewBox.baseVal;
      const mw = parseFloat(marker.getAttribute('markerWidth') || '3');
      const mh = parseFloat(marker.getAttribute('markerHeight') || '3');
      let sx = vb && vb.width > 0 ? mw / vb.width : 1;
      let sy = vb && vb.height > 0 ? mh / vb.height : 1;
      if ((marker.getAttribute('markerUnits') || 'strokeWidth') === 'strokeWidth') {
        const sw = parseFloat(getComputedStyle(el).strokeWidth) || 1;
        sx *= sw;
        sy *= sw;
      }
      const refX = parseFloat(marker.getAttribute('refX') || '0');
      const refY = parseFloat(marker.getAttribute('refY') || '0');
      const g = document.createElementNS('http://www.w3.org/2000/svg', 'g');
      g.setAttribute('transform', `translate(${p.x},${p.y}) rotate(${angle * 180 / Math.PI}) scale(${sx},${sy}) translate(${-refX},${-refY})`);
      for (const child of Array.from(marker.children)) {
        const copy = child.cloneNode(true);
        const parts = [child, ...child.querySelectorAll('*')];
        const copies = [copy, ...copy.querySelectorAll('*')];
        parts.forEach((orig, i) => {
          const cs = getComputedStyle(orig);
          const [fill, fa] = splitColour(cs.fill);
          const [stroke, sa] = splitColour(cs.stroke);
          copies[i].setAttribute('fill', fill);
          copies[i].setAttribute('fill-opacity', String(fa * parseFloat(cs.fillOpacity || '1')));
          copies[i].setAttribute('stroke', stroke);
          copies[i].setAttribute('stroke-opacity', String(sa * parseFloat(cs.strokeOpacity || '1')));
          copies[i].setAttribute('stroke-width', cs.strokeWidth);
          copies[i].removeAttribute('stroke-dasharray');
          copies[i].removeAttribute('style');
          copies[i].removeAttribute('class');
        });
        g.appendChild(copy);
      }
      if (el.hasAttribute('transform')) {
        const outer = document.createElementNS('http://www.w3.org/2000/svg', 'g');
        outer.setAttribute('transform', el.getAttribute('transform'));
        outer.appendChild(g);
        el.after(outer);
      } else {
        el.after(g);
      }
      el.removeAttribute(which);
    }
    el.style.removeProperty('marker-start');
    el.style.removeProperty('marker-end');
  }
  for (const m of Array.from(svg.querySelectorAll('marker'))) m.remove();
}

// One text element per line at the position the browser laid it out.
function flattenText(svg) {
  for (const text of Array.from(svg.querySelectorAll('text'))) {
    const n = text.getNumberOfChars();
    const content = (text.textContent || '').replace(/\s+/g, ' ').trim();
    if (n === 0 || content.length !== n) continue;
    const lines = [];
    let current = null;
    for (let i = 0; i < n; ++i) {
      let pos;
      try {
        pos = text.getStartPositionOfChar(i);
      } catch (e) {
        pos = null;
      }
      if (!pos) continue;
      if (!current || Math.abs(pos.y - current.y) > 0.5) {
        current = {x: pos.x, y: pos.y, chars: ''};
        lines.push(current);
      }
      current.chars += content[i];
    }
    const cs = getComputedStyle(text);
    const [fill, alpha] = splitColour(cs.fill);
    const g = document.createElementNS('http://www.w3.org/2000/svg', 'g');
    if (text.hasAttribute('transform')) g.setAttribute('transform', text.getAttribute('transform'));
    for (const line of lines) {
      if (!line.chars.trim()) continue;
      const t = document.createElementNS('http://www.w3.org/2000/svg', 'text');
      t.setAttribute('x', String(line.x));
      t.setAttribute('y', String(line.y));
      t.setAttribute('fill', fill);
      t.setAttribute('fill-opacity', String(alpha * parseFloat(cs.fillOpacity || '1')));
      t.setAttribute('font-family', cs.fontFamily);
      t.setAttribute('font-size', cs.fontSize);
      t.setAttribute('font-weight', cs.fontWeight);
      t.setAttribute('font-style', cs.fontStyle);
      t.setAttribute('text-anchor', 'start');
      t.textContent = line.chars;
      g.appendChild(t);
    }
    text.replaceWith(g);
  }
}

function normalize(svg, background) {
  const all = Array.from(svg.querySelectorAll('*')).filter(el => !el.closest('marker') && el.tagName !== 'style');
  flattenMarkers(svg);
  for (const el of all) if (el.isConnected && el.tagName !== 'text' && el.tagName !== 'tspan') inlineStyle(el);
  flattenText(svg);
  for (const s of Array.from(svg.querySelectorAll('style'))) s.remove();
  for (const f of Array.from(svg.querySelectorAll('filter'))) f.remove();
  for (const el of Array.from(svg.querySelectorAll('[filter]'))) el.removeAttribute('filter');
  const vb = svg.viewBox.baseVal;
  if (background) {
    const rect = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
    rect.setAttribute('x', String(vb.x));
    rect.setAttribute('y', String(vb.y));
    rect.setAttribute('width', String(vb.width));
    rect.setAttribute('height', String(vb.height));
    const [fill, alpha] = splitColour(background);
    rect.setAttribute('fill', fill);
    rect.setAttribute('fill-opacity', String(alpha));
    svg.insertBefore(rect, svg.firstChild);
  }
  svg.removeAttribute('style');
  svg.setAttribute('width', String(vb.width));
  svg.setAttribute('height', String(vb.height));
}

function applyPatches(svg, patches) {
  for (const p of patches || []) {
    let nodes = [];
    try {
      nodes = svg.querySelectorAll(p.s);
    } catch (e) {
      continue;
    }
    for (const node of nodes) {
      if (p.t && node.tagName.toLowerCase() !== p.t) continue;
      for (const [k, v] of Object.entries(p.a || {})) node.setAttribute(k, v);
    }
  }
}

function answer(id, value) {
  if (bridge) bridge.done(id, JSON.stringify(value));
}

async function draw(id, source, cfg, bare) {
  const host = document.getElementById('host');
  try {
    const conf = mermaidConfig(cfg);
    ensureInitialized(conf);
    const {svg} = await mermaid.render(`tessik-d${++counter}`, source);
    host.innerHTML = svg;
    const el = host.querySelector('svg');
    if (bare) {
      host.innerHTML = '';
      return {success: true, svg: '', width: 1, height: 1};
    }
    applyPatches(el, cfg.domPatches);
    normalize(el, cfg.effectiveBackground);
    const vb = el.viewBox.baseVal;
    const out = new XMLSerializer().serializeToString(el);
    host.innerHTML = '';
    return {success: true, svg: out, width: vb.width, height: vb.height, _diag: {initializeCount}};
  } catch (e) {
    host.innerHTML = '';
    return {success: false, error: String(e && e.message ? e.message : e)};
  }
}

window.tessikRender = function (id, sourceB64, configB64, scale, bare) {
  const source = fromBase64(sourceB64);
  let cfg = {};
  try {
    cfg = JSON.parse(fromBase64(configB64));
  } catch (e) {
    answer(id, {success: false, error: 'Bad diagram configuration'});
    return;
  }
  draw(id, source, cfg, !!bare).then(value => answer(id, value));
};

// The browser's own drawing of an SVG, as PNG base64 (for comparisons).
window.tessikRasterize = function (id, svgB64, width, height) {
  const img = new Image();
  img.onload = () => {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0, width, height);
    answer(id, {success: true, png: canvas.toDataURL('image/png').split(',')[1]});
  };
  img.onerror = () => answer(id, {success: false, error: 'image did not load'});
  img.src = 'data:image/svg+xml;base64,' + svgB64;
};

window.bridge_answerCount = id => answer(id, initializeCount);

function connect() {
  new QWebChannel(qt.webChannelTransport, channel => {
    bridge = channel.objects.bridge;
    bridge.ready(typeof mermaid.render);
  });
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', connect);
else connect();
