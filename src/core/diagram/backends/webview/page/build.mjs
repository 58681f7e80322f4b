// Bundles the diagram page's script with Mermaid into one file:
//   node build.mjs OUT.js
import * as esbuild from 'esbuild';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node build.mjs OUT.js');
  process.exit(2);
}
await esbuild.build({
  entryPoints: [path.join(here, 'render_page.js')],
  bundle: true,
  format: 'iife',
  target: 'chrome102',
  platform: 'browser',
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  outfile: out,
  logLevel: 'warning',
});
