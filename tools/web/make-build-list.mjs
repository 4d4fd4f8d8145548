// Lists every file of the web build with its digest (build.json), and names the build by them: the
// service worker (sw.js) caches exactly these under that name, so a new build replaces the old whole.
// It then writes sw.js from its template with the build's name in it: a service worker whose bytes
// change is what a browser installs anew.
//   node tools/web/make-build-list.mjs SITE_DIR SW_TEMPLATE
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const site = process.argv[2];
const skip = new Set(['build.json', '.shell-stamp', 'sw.js', 'sw.js.in']);
const files = [];
(function walk(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path);
    else if (!skip.has(relative(site, path))) files.push(relative(site, path).split('\\').join('/'));
  }
})(site);
const whole = createHash('sha256');
const list = files.map((name) => {
  const data = readFileSync(join(site, name));
  const digest = createHash('sha256').update(data).digest('hex').slice(0, 16);
  whole.update(name + ' ' + digest + '\n');
  return { name, bytes: data.length, digest };
});
const build = whole.digest('hex').slice(0, 16);
writeFileSync(join(site, 'build.json'), JSON.stringify({ build, files: list }, null, 1) + '\n');
writeFileSync(join(site, 'sw.js'), readFileSync(process.argv[3], 'utf8').replaceAll('@BUILD@', build));
