// Serves the web edition's site on 127.0.0.1 only: the right types, compressed (brotli or gzip, as
// the browser accepts; pictures and sounds, already compressed, as they are), with validators so a
// second visit revalidates instead of downloading again. Prints the address when it listens.
//   node tools/web/serve.mjs SITE_DIR [PORT]   (PORT 0: any free port)
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';

const root = normalize(process.argv[2] || '.');
const port = Number(process.argv[3] ?? 8033);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.wasm': 'application/wasm', '.png': 'image/png',
  '.jpg': 'image/jpeg', '.mp3': 'audio/mpeg', '.otf': 'font/otf', '.pack': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
};
const compressible = new Set(['.html', '.js', '.mjs', '.json', '.webmanifest', '.wasm', '.otf', '.css', '.pack']);
// The page, its worker and the build list are asked for every time; the rest revalidates.
const alwaysAsk = new Set(['index.html', 'sw.js', 'build.json']);
const cache = new Map(); // path -> { mtimeMs, raw, br, gz }

async function load(path, info) {
  const hit = cache.get(path);
  if (hit && hit.mtimeMs === info.mtimeMs && hit.size === info.size) return hit;
  const raw = await readFile(path);
  const entry = { mtimeMs: info.mtimeMs, size: info.size, raw, br: null, gz: null };
  if (compressible.has(extname(path))) {
    entry.br = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 9 } });
    entry.gz = gzipSync(raw, { level: 9 });
  }
  cache.set(path, entry);
  return entry;
}

const server = createServer(async (request, response) => {
  try {
    const url = new URL(request.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    if (rel === '' || rel.endsWith('/')) rel += 'index.html';
    const path = normalize(join(root, rel));
    if (path !== root && !path.startsWith(root.endsWith(sep) ? root : root + sep)) {
      response.writeHead(403).end();
      return;
    }
    const info = await stat(path).catch(() => null);
    if (!info || !info.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const entry = await load(path, info);
    const etag = '"' + info.size.toString(16) + '-' + Math.floor(info.mtimeMs).toString(16) + '"';
    const headers = {
      'Content-Type': types[extname(path)] || 'application/octet-stream',
      'Cache-Control': alwaysAsk.has(rel) ? 'no-cache' : 'max-age=0, must-revalidate',
      ETag: etag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, headers).end();
      return;
    }
    const accepts = String(request.headers['accept-encoding'] || '');
    let body = entry.raw;
    if (entry.br && /\bbr\b/.test(accepts)) {
      body = entry.br;
      headers['Content-Encoding'] = 'br';
    } else if (entry.gz && /\bgzip\b/.test(accepts)) {
      body = entry.gz;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  } catch (error) {
    response.writeHead(500, { 'Content-Type': 'text/plain' }).end(String(error));
  }
});
server.listen(port, '127.0.0.1', () => {
  console.log('http://127.0.0.1:' + server.address().port + '/');
});
