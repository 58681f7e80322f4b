// Bundles the typesetter into one script for the app's JavaScript engine:
//   node build.mjs OUT.js
// Kept to ECMAScript 2016 with a `globalThis` of its own, so that any engine
// of the last years runs it.
import * as esbuild from 'esbuild';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node build.mjs OUT.js');
  process.exit(2);
}

// MathJax's own modules get the flat attribute objects; ours reaches the original.
const flatAttributes = {
  name: 'flat-attributes',
  setup(build) {
    build.onResolve({filter: /(^|\/)Attributes\.js$/}, args => {
      if (!args.importer.includes(`${path.sep}mathjax-full${path.sep}`)) return undefined;
      return {path: path.join(here, 'flat_attributes.js')};
    });
  },
};

await esbuild.build({
  entryPoints: [path.join(here, 'typeset_entry.js')],
  bundle: true,
  format: 'iife',
  globalName: 'TessikMath',
  target: 'es2016',
  platform: 'neutral',
  mainFields: ['module', 'main'],
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  banner: {js: "var globalThis = typeof globalThis !== 'undefined' ? globalThis : this;"},
  outfile: out,
  plugins: [flatAttributes],
  logLevel: 'warning',
});
