// The formula typesetter run inside the app: TeX in, SVG text out. One MathJax
// document is set up once and reused; everything a formula can change is put
// back after it, so that every formula typesets alike whatever came before.
//
// The host may define a global `TessikText` with `width(text, family, italic,
// bold)` giving the advance of the text at a 1000 px font; without it the
// widths of characters the maths fonts lack are estimated. A formula that
// runs too long is stopped by the host's engine, from outside the script.
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import TexError from 'mathjax-full/js/input/tex/TexError.js';
import {Configuration} from 'mathjax-full/js/input/tex/Configuration.js';
import {CommandMap} from 'mathjax-full/js/input/tex/SymbolMap.js';
import {SVGmo} from 'mathjax-full/js/output/svg/Wrappers/mo.js';

import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js';
import 'mathjax-full/js/input/tex/cancel/CancelConfiguration.js';
import 'mathjax-full/js/input/tex/cases/CasesConfiguration.js';
import 'mathjax-full/js/input/tex/mathtools/MathtoolsConfiguration.js';
import 'mathjax-full/js/input/tex/braket/BraketConfiguration.js';
import 'mathjax-full/js/input/tex/upgreek/UpgreekConfiguration.js';
import 'mathjax-full/js/input/tex/gensymb/GensymbConfiguration.js';
import 'mathjax-full/js/input/tex/textmacros/TextMacrosConfiguration.js';
import 'mathjax-full/js/input/tex/mhchem/MhchemConfiguration.js';
import 'mathjax-full/js/input/tex/enclose/EncloseConfiguration.js';
import 'mathjax-full/js/input/tex/extpfeil/ExtpfeilConfiguration.js';

export {setFlatAttributes} from './flat_attributes.js';

const PACKAGES = ['base', 'ams', 'newcommand', 'color', 'boldsymbol', 'cancel', 'cases', 'mathtools',
                  'braket', 'upgreek', 'gensymb', 'textmacros', 'mhchem', 'enclose', 'extpfeil',
                  'tessik-unsupported'];

// With ex = x-height * em, text in fonts other than the maths fonts is set at
// the size of the formula's em, like the maths glyphs around it.
const EM = 16;
const EX = 16 * 0.442;

// Equation numbers are the app's own: \tag would need nested SVG viewports,
// which the drawing code cannot show.
new CommandMap('tessik-unsupported-macros', {tag: 'Unsupported'}, {
  Unsupported(parser, name) {
    throw new TexError('UnsupportedTag', 'Equation tags (%1) are not supported', name);
  }
});
Configuration.create('tessik-unsupported', {handler: {macro: ['tessik-unsupported-macros']}, priority: -2});

// The arguments of the last TeX error message made, so that the host can word
// the message itself.
let lastFormatted = {message: null, args: []};
const processString = TexError.processString;
TexError.processString = function (str, args) {
  const message = processString.call(this, str, args);
  const given = (args || []).slice();
  while (given.length && given[given.length - 1] == null) given.pop();
  lastFormatted = {message, args: given.map(a => (a == null ? '???' : String(a)))};
  return message;
};

// The glyph's ink along one axis, from its path ('x' or 'y'), in font units.
function inkRange(path, axis) {
  if (!path) return null;
  const tokens = path.match(/[A-Za-z]|-?(?:\d+\.?\d*|\.\d+)/g) || [];
  let cmd = 'M';
  let wantX = true;
  let lo = Infinity;
  let hi = -Infinity;
  const take = v => {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  };
  for (const t of tokens) {
    if (/[A-Za-z]/.test(t)) {
      cmd = t.toUpperCase();
      wantX = true;
      continue;
    }
    const v = parseFloat(t);
    if (cmd === 'H') {
      if (axis === 'x') take(v);
    } else if (cmd === 'V') {
      if (axis === 'y') take(v);
    } else if (cmd !== 'Z') {
      if ((axis === 'x') === wantX) take(v);
      wantX = !wantX;
    }
  }
  return hi > lo ? [lo, hi] : null;
}

// MathJax draws the middle pieces of stretched delimiters inside nested <svg>
// viewports that clip an over-scaled glyph; Qt's SVG renderer skips nested
// <svg>, so brackets lost their middles. Here the glyph's ink is scaled to
// fill the gap exactly, in a plain group.
const VFUZZ = 0.1;
const HFUZZ = 0.1;

SVGmo.prototype.addExtV = function (n, v, H, D, T, B, W) {
  if (!n) return;
  T = Math.max(0, T - VFUZZ);
  B = Math.max(0, B - VFUZZ);
  const [h, d, w, data] = this.getChar(n, v);
  const Y = H + D - T - B;
  if (Y <= 0) return;
  const [lo, hi] = inkRange(data.p, 'y') || [-d * 1000, h * 1000];
  const s = (Y * 1000) / (hi - lo);
  const ty = (B - D) * 1000 - s * lo;
  const g = this.svg('g', {
    transform: `translate(${this.fixed((W - w) / 2)},${this.jax.fixed(ty, 1)}) scale(1,${this.jax.fixed(s, 4)})`
  });
  this.addGlyph(n, v, 0, 0, g);
  this.adaptor.append(this.element, g);
};

SVGmo.prototype.addExtH = function (n, v, W, L, R, x = 0) {
  if (!n) return;
  R = Math.max(0, R - HFUZZ);
  L = Math.max(0, L - HFUZZ);
  const [ , , w, data] = this.getChar(n, v);
  const X = W - L - R;
  if (X <= 0) return;
  const [lo, hi] = inkRange(data.p, 'x') || [0, w * 1000];
  const s = (X * 1000) / (hi - lo);
  const tx = (x + L) * 1000 - s * lo;
  const g = this.svg('g', {
    transform: `translate(${this.jax.fixed(tx, 1)},0) scale(${this.jax.fixed(s, 4)},1)`
  });
  this.addGlyph(n, v, 0, 0, g);
  this.adaptor.append(this.element, g);
};

let adaptor = null;
let html = null;
let tex = null;
let svg = null;
let lastError = null;
let textData = null;
let colorModel = null;
let definitionMaps = [];

// Width of text in a font the maths fonts lack, measured by the host.
function measureText(node) {
  const text = adaptor.textContent(node);
  const host = typeof TessikText === 'undefined' ? null : TessikText;
  if (host) {
    const family = adaptor.getAttribute(node, 'font-family') || adaptor.getStyle(node, 'font-family') || 'serif';
    const italic = (adaptor.getAttribute(node, 'font-style') || adaptor.getStyle(node, 'font-style')) === 'italic';
    const bold = (adaptor.getAttribute(node, 'font-weight') || adaptor.getStyle(node, 'font-weight')) === 'bold';
    const size = parseFloat(adaptor.getAttribute(node, 'font-size')) || 1000;
    const width = host.width(text, family, italic, bold);
    if (width >= 0) return [(width * size) / 1000 / 1000, 0.8];
  }
  return null;
}

function setup() {
  adaptor = liteAdaptor();
  RegisterHTMLHandler(adaptor);
  tex = new TeX({
    packages: PACKAGES,
    tags: 'none',
    formatError: (jax, err) => {
      lastError = err;
      return jax.formatError(err);
    }
  });
  svg = new SVG({fontCache: 'none'});
  html = mathjax.document('', {InputJax: tex, OutputJax: svg});

  const estimate = adaptor.nodeSize.bind(adaptor);
  adaptor.nodeSize = (node, em, local) => measureText(node) || estimate(node, em, local);
  // Text glyphs take their colour from the fill alone: Qt draws the
  // inherited zero-width stroke as a hairline, which made them look bold.
  const unknownText = svg.unknownText.bind(svg);
  svg.unknownText = (text, variant) => {
    const node = unknownText(text, variant);
    adaptor.setAttribute(node, 'stroke', 'none');
    return node;
  };

  const options = tex.parseOptions;
  textData = options.packageData.get('textmacros');
  colorModel = options.packageData.get('color').model;
  definitionMaps = ['new-Command', 'new-Environment', 'new-Delimiter']
    .map(name => options.handlers.retrieve(name))
    .filter(map => map);
}

// Definitions (\newcommand, \def, \definecolor, labels) last for one formula
// only, and the text-mode parser drops the nodes it kept from this one.
function resetAfterFormula() {
  for (const map of definitionMaps) map.map.clear();
  colorModel.userColors.clear();
  tex.reset();
  if (textData && textData.parseOptions) textData.parseOptions.clear();
  // Widths of unknown text are kept per string; drop them before they pile up.
  let cached = 0;
  svg.unknownCache.forEach(m => { cached += m.size; });
  if (cached > 4000) svg.unknownCache.clear();
}

// MathJax leaves part of the look to the style sheet it puts into web pages
// (glyph weight, error colours, table rules, links). A drawing that travels
// alone carries those rules on its elements instead.
function inlineStyles(node, parentKind) {
  const kind = adaptor.kind(node);
  if (kind === '#text' || kind === '#comment') return;
  const set = (name, value) => adaptor.setAttribute(node, name, value);
  const has = name => adaptor.hasAttribute(node, name);
  if ((kind === 'path' || kind === 'use') && has('data-c')) set('stroke-width', '3');
  if (parentKind === 'merror') {
    if (kind === 'g') {
      set('fill', 'red');
      set('stroke', 'red');
    } else if (kind === 'rect' && has('data-background')) {
      set('fill', 'yellow');
      set('stroke', 'none');
    }
  }
  if (parentKind === 'mtable' && ((kind === 'line' && has('data-line')) || (kind === 'rect' && has('data-frame')))) {
    set('stroke-width', '70');
    set('fill', 'none');
    const classes = adaptor.getAttribute(node, 'class') || '';
    if (classes.includes('mjx-dashed')) set('stroke-dasharray', '140');
    if (classes.includes('mjx-dotted')) {
      set('stroke-linecap', 'round');
      set('stroke-dasharray', '0,140');
    }
  }
  if (kind === 'a') {
    set('fill', 'blue');
    set('stroke', 'blue');
  }
  const mml = kind === 'g' ? adaptor.getAttribute(node, 'data-mml-node') : null;
  for (const child of adaptor.childNodes(node)) inlineStyles(child, mml);
}

// Returns {svg, width, ascent, descent} in em, plus {errorId, errorMessage,
// errorArgs} when the TeX was rejected (the SVG then shows the error), or
// {failure} when typesetting broke down.
let underWay = false;

export function typeset(source, display) {
  if (!html) setup();
  // The last formula was stopped by the host half-way, before its own reset.
  if (underWay) resetAfterFormula();
  underWay = true;
  lastError = null;
  let container;
  let root;
  try {
    container = html.convert(String(source), {display: !!display, em: EM, ex: EX, containerWidth: 80 * EM});
    root = adaptor.firstChild(container);
    inlineStyles(root, null);
  } catch (e) {
    return {failure: String((e && e.message) || e)};
  } finally {
    resetAfterFormula();
    underWay = false;
  }
  const box = (adaptor.getAttribute(root, 'viewBox') || '').split(/\s+/).map(Number);
  const result = {svg: adaptor.outerHTML(root)};
  if (box.length === 4 && box.every(isFinite)) {
    result.width = box[2] / 1000;
    result.ascent = -box[1] / 1000;
    result.descent = (box[1] + box[3]) / 1000;
  }
  if (lastError) {
    result.errorId = lastError.id;
    result.errorMessage = lastError.message.replace(/\n.*/, '');
    result.errorArgs = lastFormatted.message === lastError.message ? lastFormatted.args : [];
  }
  return result;
}
