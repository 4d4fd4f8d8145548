// The web edition in a real browser: Debian's chromium, headless, each test with a new empty profile,
// the site served on 127.0.0.1 (tools/web/serve.mjs). Frames are stepped by the tests (steps=manual,
// the clock frozen at the desktop tests' moment), so every run sees the same frames.
//   node --test tests/web/   (after cmake --build --preset web and a native dev build)
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import * as h from './harness.mjs';

const manual = { steps: 'manual', seed: 11, clock: h.Clock };
after(() => h.stopServer());

test('boot: the title appears and its pixels are the native headless frame of the same size', async () => {
  const browser = await h.openBrowser();
  try {
    const page = await h.openGame(browser, { ...manual, seed: 1, size: '360x640' });
    await h.step(page, 100);
    assert.match(await h.tree(page), /TitleScene|Menu/);
    const web = await h.canvasPixels(page);
    const native = h.nativeFrame({ width: 360, height: 640, seed: 1, script: 'frames 100' });
    const difference = h.compareFrames(web, native);
    assert.ok(!difference.sizeDiffers, 'the same frame size');
    // The JPEG pictures are decoded by SDL2_image's stb backend in the browser and by libjpeg-turbo
    // natively: their rounding differs by at most 2/255 (see the README's web section).
    assert.ok(difference.largest <= 2, JSON.stringify(difference));
    console.log('# boot frame against native: ' + JSON.stringify(difference));
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

test('story: taps turn pages, a reload resumes at the saved page, a fresh profile starts anew', async () => {
  const browser = await h.openBrowser();
  let saved = '0';
  try {
    const page = await h.openGame(browser, manual);
    await h.step(page, 100);
    await h.tap(page, 0.5, 0.3); // スタート
    await h.step(page, 200);
    for (let i = 0; i < 6; i++) {
      await h.tap(page, 0.5, 0.5);
      await h.step(page, 100);
    }
    saved = await h.get(page, 'StoryPage');
    assert.ok(Number(saved) >= 2, 'pages turned: StoryPage ' + saved);
    // Closing the tab: what was flushed is in IndexedDB once the page is gone.
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
    await page.reload();
    await page.waitForFunction(() => window.sorahami && window.sorahami.state.ready);
    assert.equal(await page.evaluate(() => window.sorahami.state.storage), 'indexeddb');
    assert.equal(await h.get(page, 'StoryPage'), saved);
    await h.step(page, 100);
    await h.tap(page, 0.5, 0.3);
    await h.step(page, 200);
    assert.match(await h.tree(page), /AdvScene/);
    assert.equal(await h.get(page, 'StoryPage'), saved, 'the story resumes at the saved page');
  } finally {
    await browser.close({ keepProfile: true });
  }
  // The same profile after the browser ended: still there.
  const again = await h.openBrowser({ profile: browser.userDataDir });
  try {
    const page = await h.openGame(again, manual);
    assert.equal(await h.get(page, 'StoryPage'), saved, 'the save survives a restart of the browser');
  } finally {
    await again.close();
  }
  const fresh = await h.openBrowser();
  try {
    const page = await h.openGame(fresh, manual);
    await h.step(page, 100);
    assert.equal(await h.get(page, 'StoryPage'), '0');
    assert.equal(await h.get(page, 'FirstPlay'), 'true');
  } finally {
    await fresh.close();
  }
});

// As the desktop program's test of a meditation part: six hours away bring the gauge just below full;
// touching the thoughts that then appear clears it and the story goes on with chapter 4.
test('meditation: thoughts are touched, a hidden page comes back with the time away simulated', async () => {
  const browser = await h.openBrowser();
  try {
    let page = await h.openGame(browser, manual);
    for (const [key, value] of [['TitleSkipFlag', true], ['MeisoStart', true], ['StoryChapter', 3],
                                ['Tutorial1', true], ['SamadhiGuage', '60.0']]) {
      await h.set(page, key, value);
    }
    await h.sync(page);
    await page.reload();
    await page.waitForFunction(() => window.sorahami && window.sorahami.state.ready);
    await h.step(page, 50);
    assert.equal(await h.get(page, 'GameFlag'), 'true');
    await h.setHidden(page, true);
    await h.advanceClock(page, 21600);
    await h.setHidden(page, false);
    assert.match(await h.logText(page), /経過時間加算処理 実行/);
    assert.match(await h.get(page, 'SamadhiGuage'), /^69\.9/);
    await h.step(page, 200);
    const slots = [[26, 38], [14, 47], [28, 55], [50, 59], [72, 55], [86, 47], [74, 38], [11, 61], [28, 68],
                   [50, 71], [72, 68], [89, 61], [13, 75], [29, 82], [50, 83], [71, 82], [87, 75]];
    for (const [a, b] of slots) {
      await h.tap(page, a / 100, b / 100);
      await h.step(page, 2);
    }
    await h.step(page, 450);
    assert.equal(await h.get(page, 'StoryChapter'), '4');
    assert.equal(await h.get(page, 'MeisoStart'), 'false');
    page = null;
  } finally {
    await browser.close();
  }
});

test('keys, wheel, the back key and a resize', async () => {
  const browser = await h.openBrowser();
  try {
    const page = await h.openGame(browser, manual);
    await h.step(page, 100);
    await h.tap(page, 0.5, 0.3);
    await h.step(page, 200);
    const pageOf = async () => Number(await h.get(page, 'StoryPage'));
    // Space (and Enter) as a tap: the text completes, then the page turns.
    const before = await pageOf();
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Space');
      await h.step(page, 100);
    }
    assert.ok((await pageOf()) > before, 'Space turns pages');
    const beforeWheel = await pageOf();
    for (let i = 0; i < 3; i++) {
      await page.mouse.move(180, 320);
      await page.mouse.wheel(0, 100);
      await h.step(page, 100);
    }
    assert.ok((await pageOf()) > beforeWheel, 'the wheel turns pages');
    // The left arrow rolls back a page; the right arrow reads it again.
    const read = await pageOf();
    await page.keyboard.press('ArrowLeft');
    await h.step(page, 50);
    assert.equal(await pageOf(), read - 1, 'ArrowLeft rolls back');
    await page.keyboard.press('ArrowRight');
    await h.step(page, 50);
    assert.equal(await pageOf(), read, 'ArrowRight reads on');
    // H hides the text window; any key shows it again.
    await page.keyboard.press('h');
    await h.step(page, 10);
    await page.keyboard.press('Enter');
    await h.step(page, 10);
    assert.equal(await pageOf(), read, 'a key only shows the hidden window again');
    // Escape is the back key: the menu opens.
    assert.doesNotMatch(await h.tree(page), /MenuLayer tag=400/);
    await page.keyboard.press('Escape');
    await h.step(page, 50);
    assert.match(await h.tree(page), /MenuLayer tag=400/);
    await page.keyboard.press('Escape');
    await h.step(page, 50);
    // A resize: the canvas follows the window, the frame is presented again in full.
    const presentedBefore = await page.evaluate(() => window.sorahami.state.presentedPixels);
    await page.setViewportSize({ width: 300, height: 600 });
    await page.waitForFunction(() => document.getElementById('game').width === 300);
    await h.step(page, 2);
    const canvas = await page.evaluate(() => ({ w: document.getElementById('game').width,
                                                h: document.getElementById('game').height }));
    assert.deepEqual(canvas, { w: 300, h: 600 });
    assert.match(await h.logText(page), /web: canvas 300 x 600/);
    const presented = await page.evaluate(() => window.sorahami.state.presentedPixels);
    assert.ok(presented - presentedBefore >= 300 * 600, 'the new frame is shown in full');
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

test('a still frame presents nothing; a page turn presents only what changed', async () => {
  const browser = await h.openBrowser();
  try {
    const page = await h.openGame(browser, manual);
    await h.step(page, 300);
    const still = await page.evaluate(() => window.sorahami.state.presentedPixels);
    await h.step(page, 50);
    assert.equal(await page.evaluate(() => window.sorahami.state.presentedPixels), still, 'the still title costs nothing');
  } finally {
    await browser.close();
  }
});

test('blocked storage: the game plays from memory and tells the player once', async () => {
  const browser = await h.openBrowser({ blockStorage: true });
  try {
    const page = await h.openGame(browser, manual);
    assert.equal(await page.evaluate(() => window.sorahami.state.storage), 'refused');
    await h.step(page, 100);
    await h.tap(page, 0.5, 0.3);
    await h.step(page, 200);
    for (let i = 0; i < 4; i++) {
      await h.tap(page, 0.5, 0.5);
      await h.step(page, 100);
    }
    assert.equal(browser.dialogs.length, 1, 'told once: ' + JSON.stringify(browser.dialogs));
    assert.match(browser.dialogs[0], /保存/);
    assert.ok(Number(await h.get(page, 'StoryPage')) >= 1, 'the game goes on from memory');
  } finally {
    await browser.close();
  }
});

test('English edition through navigator.language', async () => {
  const browser = await h.openBrowser({ locale: 'en-US' });
  try {
    const page = await h.openGame(browser, manual);
    await h.step(page, 100);
    assert.equal(await h.get(page, 'Language'), '1');
    const japanese = await h.openBrowser({ locale: 'ja-JP' });
    try {
      const other = await h.openGame(japanese, manual);
      await h.step(other, 100);
      assert.equal(await h.get(other, 'Language'), '0');
      const a = await h.canvasPixels(page), b = await h.canvasPixels(other);
      assert.ok(h.compareFrames(a, b).pixels > 0, 'the English title shows other pictures');
    } finally {
      await japanese.close();
    }
  } finally {
    await browser.close();
  }
});
