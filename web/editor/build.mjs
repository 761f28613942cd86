// Bundles the editor page into one self-contained HTML file with its script and
// styles inlined. Usage: node build.mjs <output.html>
import * as esbuild from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2] ?? join(here, 'dist', 'tiptap-editor.html');

const result = await esbuild.build({
  entryPoints: [join(here, 'src', 'editor.js')],
  bundle: true,
  write: false,
  outdir: 'out',
  format: 'iife',
  // The Chromium inside Qt WebEngine 6.4.
  target: 'chrome102',
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  logLevel: 'warning',
});

const file = (ext) => result.outputFiles.find((f) => f.path.endsWith(ext))?.text ?? '';
// Inline text must not end its own element early.
const js = file('.js').replace(/<\/(script)/gi, '<\\/$1');
const css = file('.css').replace(/<\/(style)/gi, '<\\/$1');

const html = readFileSync(join(here, 'src', 'index.html'), 'utf8')
  .replace('/*@EDITOR_CSS@*/', () => css)
  .replace('/*@EDITOR_JS@*/', () => js);

mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, html);
