// Figures of the web edition (a benchmark, not a timed test), in Debian's chromium headless:
//   - a meditation frame with a full field, in the browser against the native one-thread frame
//     (a native build with SORAHAMI_THREADS=OFF, given as SORAHAMI_NATIVE_1T, --draw-every-frame);
//   - the steps a second a live page holds with that field;
//   - the first picture after navigation on 127.0.0.1, first visit and cached visit (service worker);
//   - the bytes of the module compressed, and of the first load in all;
//   - the tab's memory over a chapter and a meditation.
//   node bench/web/bench.mjs        (after cmake --build --preset web; see the README's web section)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from '../../tests/web/harness.mjs';

const fullField = [['TitleSkipFlag', true], ['MeisoStart', true], ['StoryChapter', 3], ['Tutorial1', true],
                   ['Tutorial2', true], ['MaraBornFlag', true], ['SamadhiGuage', '80.0']];
for (let slot = 0; slot < 17; slot++) {
  fullField.push(['SatiSpawnFlag' + slot, true], ['SatiType' + slot, slot % 4], ['SatiLabel' + slot, slot % 4],
                 ['SatiLife' + slot, 0]);
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const figures = {};

async function fieldPage(query) {
  const browser = await h.openBrowser({ width: 640, height: 1136 });
  let page = await h.openGame(browser, { ...query, size: '640x1136' });
  for (const [key, value] of fullField) await h.set(page, key, value);
  await h.sync(page);
  await page.reload();
  await page.waitForFunction(() => window.sorahami && window.sorahami.state.ready);
  return { browser, page };
}

// The browser's frame: the step and its drawing, then the copy of the damaged part into the canvas.
{
  const { browser, page } = await fieldPage({ steps: 'manual', seed: 11, clock: h.Clock });
  await h.step(page, 200);
  const times = await page.evaluate(() => {
    const Module = window.sorahami.module;
    const step = [], whole = [];
    for (let i = 0; i < 500; i++) {
      const t0 = performance.now();
      Module._sorahami_frame();
      const t1 = performance.now();
      window.sorahami.testing.step(0);
      const t2 = performance.now();
      step.push(t1 - t0);
      whole.push(t2 - t0);
    }
    return { step, whole };
  });
  figures.browserFrameMs = +median(times.step).toFixed(3);
  figures.browserFramePresentedMs = +median(times.whole).toFixed(3);
  await browser.close();
}

// The native one-thread frame: the same save, the same frames, the desktop program headless drawing
// every frame; two runs of different length, so that start-up cancels out.
if (process.env.SORAHAMI_NATIVE_1T) {
  const dir = mkdtempSync(join(tmpdir(), 'sorahami-bench-'));
  const setup = fullField.map(([k, v]) => 'set ' + k + ' ' + v).join('\n') + '\nquit\n';
  writeFileSync(join(dir, 'setup.txt'), setup);
  const base = ['--headless', '--draw-every-frame', '--frame-size', '640x1136', '--seed', '11', '--clock', String(h.Clock)];
  const run = (frames) => {
    const data = join(dir, 'data-' + frames);
    spawnSync(process.env.SORAHAMI_NATIVE_1T, [...base, '--data-dir', data, '--script', join(dir, 'setup.txt')]);
    writeFileSync(join(dir, 'play.txt'), 'frames 200\nframes ' + frames + '\nquit\n');
    const t0 = process.hrtime.bigint();
    spawnSync(process.env.SORAHAMI_NATIVE_1T, [...base, '--data-dir', data, '--script', join(dir, 'play.txt')]);
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  const per = [];
  for (let i = 0; i < 5; i++) per.push((run(1500) - run(500)) / 1000);
  figures.nativeOneThreadFrameMs = +median(per).toFixed(3);
  figures.browserOverNative = +(figures.browserFrameMs / figures.nativeOneThreadFrameMs).toFixed(2);
  rmSync(dir, { recursive: true, force: true });
}

// A live page with the full field: the steps it holds over ten seconds of real time.
{
  const { browser, page } = await fieldPage({ seed: 11 });
  await page.waitForTimeout(1000);
  const before = await page.evaluate(() => window.sorahami.state.frames);
  await page.waitForTimeout(10000);
  const after = await page.evaluate(() => window.sorahami.state.frames);
  figures.liveStepsPerSecond = +((after - before) / 10).toFixed(1);
  await browser.close();
}

// The first picture after navigation, and what the first load fetched (encoded bytes on the wire).
{
  const browser = await h.openBrowser({ width: 360, height: 640 });
  const address = await h.startServer();
  const firstPicture = async () => {
    await browser.page.goto(address);
    await browser.page.waitForFunction(() => window.sorahami && window.sorahami.state.firstFrameMs > 0, null, { timeout: 30000 });
    return browser.page.evaluate(() => window.sorahami.state.firstFrameMs);
  };
  figures.firstPictureMs = +(await firstPicture()).toFixed(0);
  const wire = await browser.page.evaluate(async () => {
    await window.sorahami.loadedLater;
    const entries = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
    const sum = (test) => entries.filter((e) => test(e.name)).reduce((s, e) => s + e.encodedBodySize, 0);
    return { module: sum((n) => /sorahami\.(wasm|js)$/.test(n)), all: sum(() => true),
             sounds: sum((n) => /sounds\.pack$/.test(n)), english: sum((n) => /-en\.pack$/.test(n)) };
  });
  figures.moduleCompressed = mb(wire.module);
  figures.firstLoadAll = mb(wire.all - wire.sounds - wire.english);
  figures.laterLoads = mb(wire.sounds + wire.english) + ' (sounds and the other language, after the first picture)';
  // The service worker has the build now: a second visit in the same profile.
  await browser.page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 30000 })
    .catch(() => {});
  await browser.page.waitForTimeout(2000);
  figures.firstPictureCachedMs = +(await firstPicture()).toFixed(0);
  await browser.close();
}

// The tab's memory: the module's memory and the script heap, over a chapter and a meditation.
{
  const browser = await h.openBrowser({ width: 360, height: 640 });
  const page = await h.openGame(browser, { steps: 'manual', seed: 11, clock: h.Clock });
  const memory = () => page.evaluate(() => ({
    wasm: window.sorahami.module.HEAPU8.length,
    js: performance.memory ? performance.memory.usedJSHeapSize : 0,
  }));
  const samples = [];
  await h.step(page, 100);
  await h.tap(page, 0.5, 0.3);
  await h.step(page, 200);
  samples.push(await memory());
  for (let i = 0; i < 80; i++) {
    await h.tap(page, 0.5, 0.5);
    await h.step(page, 60);
    if (i % 20 === 19) samples.push(await memory());
  }
  for (const [key, value] of fullField) await h.set(page, key, value);
  await h.sync(page);
  await page.reload();
  await page.waitForFunction(() => window.sorahami && window.sorahami.state.ready);
  for (let i = 0; i < 5; i++) {
    await h.step(page, 1000);
    samples.push(await memory());
  }
  figures.memoryMB = samples.map((s) => ((s.wasm + s.js) / 1e6).toFixed(1)).join(' → ');
  await browser.close();
}
h.stopServer();
console.log(JSON.stringify(figures, null, 2));
