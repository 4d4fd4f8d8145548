// What the web edition's tests share: the site served on 127.0.0.1, Debian's chromium started headless
// with a new empty profile, the page opened and stepped through its testing hooks (page.js), taps at
// screen points like the desktop's scripts, and the native program's headless frames to compare with.
import { chromium } from 'playwright-core';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, '../..');
export const site = process.env.SORAHAMI_WEB_SITE || join(sourceDir, 'build/web/site');
export const nativeProgram = process.env.SORAHAMI_NATIVE_PROGRAM || join(sourceDir, 'build/dev/host/desktop/sorahami');
export const chromiumPath = process.env.SORAHAMI_CHROMIUM || '/usr/bin/chromium';
// The clock and seed of the desktop program's tests.
export const Clock = 1767225600;

let server = null;
export async function startServer() {
  if (server) return server.address;
  const child = spawn(process.execPath, [join(sourceDir, 'tools/web/serve.mjs'), site, '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((ok, fail) => {
    child.stdout.setEncoding('utf8');
    child.stdout.once('data', (line) => ok(line.trim()));
    child.once('exit', (code) => fail(new Error('the server ended: ' + code)));
  });
  server = { child, address };
  return address;
}
export function stopServer() {
  if (server) server.child.kill();
  server = null;
}

// A browser with a profile of its own (a new empty directory unless one is handed in, to reopen).
export async function openBrowser({ profile, locale = 'ja-JP', width = 360, height = 640, blockStorage = false } = {}) {
  const userDataDir = profile || mkdtempSync(join(tmpdir(), 'sorahami-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport: { width, height },
    deviceScaleFactor: 1,
    locale,
  });
  if (blockStorage) {
    // As a browser that refuses the site's storage: IndexedDB throws on use.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', {
        configurable: true,
        get() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); },
      });
    });
  }
  const page = context.pages()[0] || (await context.newPage());
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.accept().catch(() => {}); });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return {
    context, page, dialogs, errors, userDataDir,
    async close({ keepProfile = false } = {}) {
      await context.close();
      if (!keepProfile) rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Opens the game and waits for it to run. `query` adds URL parameters (page.js lists them).
export async function openGame(browser, query = {}) {
  const address = await startServer();
  const params = new URLSearchParams({ sw: 'off', ...query });
  await browser.page.goto(address + '?' + params);
  await browser.page.waitForFunction(() => window.sorahami && window.sorahami.state.ready, null, { timeout: 30000 });
  return browser.page;
}

export const step = (page, frames) => page.evaluate((n) => window.sorahami.testing.step(n), frames);
export const get = (page, key) => page.evaluate((k) => window.sorahami.testing.get(k), key);
export const set = (page, key, value) => page.evaluate(([k, v]) => window.sorahami.testing.set(k, v), [key, value]);
export const sync = (page) => page.evaluate(() => window.sorahami.testing.sync());
export const logText = (page) => page.evaluate(() => window.sorahami.state.log.join('\n'));
export const tree = (page) => page.evaluate(() => window.sorahami.testing.tree());

// A tap at the screen point (a, b): fractions of the canvas from its bottom left, as `tap A B` in a
// desktop script. Pressed and released through real pointer events.
export async function tap(page, a, b) {
  const box = await page.locator('#game').boundingBox();
  const x = box.x + a * box.width, y = box.y + (1 - b) * box.height;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.up();
}

// The page hidden and shown again, as a tab switched away and back: document.visibilityState and the
// visibilitychange event, which is all the page listens to.
export async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The canvas's pixels, R, G, B, A.
export async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('game');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, data: Array.from(pixels.data) };
  });
  return { width, height, data: Uint8Array.from(data) };
}

// The native program's headless frame after a script (the desktop's `--script`), read back from its PNG.
export function nativeFrame({ width, height, seed, script }) {
  const dir = mkdtempSync(join(tmpdir(), 'sorahami-native-'));
  try {
    const scriptFile = join(dir, 'script.txt');
    const shot = join(dir, 'frame.png');
    const text = script + '\nscreenshot ' + shot + '\nquit\n';
    spawnSync('sh', ['-c', 'cat > "$0"', scriptFile], { input: text });
    const run = spawnSync(nativeProgram, ['--headless', '--frame-size', width + 'x' + height, '--seed', String(seed),
                                          '--clock', String(Clock), '--data-dir', join(dir, 'data'), '--script', scriptFile],
                          { encoding: 'utf8', env: { ...process.env, LANG: 'ja_JP.UTF-8' } });
    if (run.status !== 0) throw new Error('sorahami failed: ' + run.stdout + run.stderr);
    return decodePng(readFileSync(shot));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// 8-bit RGB or RGBA PNG, not interlaced (what the program writes), to RGBA.
export function decodePng(bytes) {
  let at = 8, width = 0, height = 0, colourType = 0;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('PNG: only 8-bit, non-interlaced');
      colourType = body[9];
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!channels) throw new Error('PNG: colour type ' + colourType);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = new Uint8Array(width * height * 4);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? line[i - channels] : 0, up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      out.set([line[x * channels], line[x * channels + 1], line[x * channels + 2], channels === 4 ? line[x * channels + 3] : 255],
              (y * width + x) * 4);
    }
    previous = line;
  }
  return { width, height, data: out };
}

// How two frames differ: the largest channel difference, and how many pixels differ at all.
export function compareFrames(a, b) {
  if (a.width !== b.width || a.height !== b.height) return { sizeDiffers: true };
  let largest = 0, pixels = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let any = false;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      if (d > largest) largest = d;
      if (d) any = true;
    }
    if (any) pixels++;
  }
  return { largest, pixels, share: pixels / (a.width * a.height) };
}
export const advanceClock = (page, seconds) => page.evaluate((s) => window.sorahami.testing.advanceClock(s), seconds);
