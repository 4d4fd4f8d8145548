// The page of the web edition: loads the module and the game's files with a progress bar, sizes the
// canvas to the window, presents the damaged rectangles of each frame, turns the pointer, keys, wheel
// and the page's visibility into the game's input and lifecycle, keeps the save in the browser's
// storage (IndexedDB), and answers the game's host requests (the other half of WebHostServices.cpp).
//
// URL parameters, for tests and bug reports: seed=N (fixed random seed), clock=EPOCH (the game clock
// starts there), steps=manual (frames run only through sorahami.testing.step, the clock stands still),
// platform=NAME (the game's platform branches; "linux" by default), size=WxH (a fixed canvas).
'use strict';

(() => {
  const FrameMs = 20; // the game's fixed step: 50 a second
  const MaxStepsPerTick = 12; // a longer stall (a busy tab) drops time rather than catching up
  const SaveDir = '/save';
  const params = new URLSearchParams(location.search);
  const manual = params.get('steps') === 'manual';
  const canvas = document.getElementById('game');
  const loading = document.getElementById('loading');
  const bar = document.querySelector('#bar > div');
  const message = document.getElementById('message');
  const japanese = /^ja\b/i.test(navigator.language || '');
  const say = (ja, en) => (japanese ? ja : en);

  // What the page tells the tests and the console.
  const state = {
    ready: false, ended: false, frames: 0, presented: 0, presentedPixels: 0, log: [], storage: 'pending',
    syncs: 0, syncFailures: 0, firstFrameMs: 0, audio: 'waiting', notifications: 'unknown', shares: 0,
    dialogs: [],
  };
  window.sorahami = { state };

  function log(line) {
    state.log.push(line);
    if (state.log.length > 5000) state.log.splice(0, 1000);
  }

  // ---- The canvas's size: the window times the device pixel ratio, fitted to the game's shapes.
  // The game fits its design to any frame (it fills it and crops the overflow); a window wider than a tablet (3:4) or
  // narrower than a tall phone (9:21) gets bars instead, as a phone turned sideways would not do.
  function canvasSize() {
    const fixed = /^(\d+)x(\d+)$/.exec(params.get('size') || '');
    const dpr = window.devicePixelRatio || 1;
    let cssW = window.innerWidth, cssH = window.innerHeight;
    if (fixed) {
      return { width: +fixed[1], height: +fixed[2], cssWidth: +fixed[1] / dpr, cssHeight: +fixed[2] / dpr };
    }
    const widest = 3 / 4, narrowest = 9 / 21;
    if (cssW / cssH > widest) cssW = cssH * widest;
    else if (cssW / cssH < narrowest) cssH = cssW / narrowest;
    const width = Math.max(1, Math.round(cssW * dpr)), height = Math.max(1, Math.round(cssH * dpr));
    return { width, height, cssWidth: width / dpr, cssHeight: height / dpr };
  }

  // ---- Loading: the packs of files, each fetched with its progress.
  async function fetchWithProgress(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    if (!response.body || !onBytes) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      total += value.length;
      onBytes(value.length);
    }
    const all = new Uint8Array(total);
    let at = 0;
    for (const part of parts) { all.set(part, at); at += part.length; }
    return all;
  }

  async function fetchPack(name, onBytes) {
    const index = await (await fetch('pack/' + name + '.json')).json();
    const data = await fetchWithProgress('pack/' + name + '.pack', onBytes);
    return { index, data };
  }

  function writePack(FS, pack, root) {
    for (const [path, offset, size] of pack.index.files) {
      const full = root + '/' + path;
      const dir = full.slice(0, full.lastIndexOf('/'));
      FS.mkdirTree(dir);
      FS.writeFile(full, pack.data.subarray(offset, offset + size), { canOwn: false });
    }
  }

  // ---- The save: the toolchain's IndexedDB file system mounted at /save and read back first. A
  // storage the browser refuses (blocked, a private window without it) leaves /save unwritable: the
  // store plays from memory and tells the player once.
  function mountSave(Module) {
    const FS = Module.FS;
    return new Promise((resolve) => {
      let usable = true;
      try {
        if (!window.indexedDB) usable = false;
      } catch (e) {
        usable = false;
      }
      const refuse = (why) => {
        log('web: the browser refuses its storage (' + why + '); the game plays from memory');
        state.storage = 'refused';
        try { FS.unmount(SaveDir); } catch (e) { /* not mounted */ }
        try { FS.mkdir(SaveDir); } catch (e) { /* exists */ }
        FS.chmod(SaveDir, 0o555);
        resolve(false);
      };
      if (!usable) { refuse('no IndexedDB'); return; }
      try {
        FS.mkdir(SaveDir);
        FS.mount(Module.IDBFS, {}, SaveDir);
        FS.syncfs(true, (error) => {
          if (error) { refuse(String(error && (error.message || error.name || error))); return; }
          state.storage = 'indexeddb';
          resolve(true);
        });
      } catch (e) {
        refuse(String(e && (e.message || e)));
      }
    });
  }

  // One copy to IndexedDB at a time; one asked for meanwhile runs right after.
  let syncing = false, syncAgain = false;
  function syncSave(Module, why) {
    if (state.storage !== 'indexeddb') return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    Module.FS.syncfs(false, (error) => {
      syncing = false;
      state.syncs++;
      if (error) state.syncFailures++;
      const cause = error ? String(error.message || error.name || error) : '';
      Module.ccall('sorahami_sync_result', null, ['number', 'string'], [error ? 0 : 1, cause]);
      if (error) log('web: copy of the save failed (' + why + '): ' + cause);
      if (syncAgain) {
        syncAgain = false;
        syncSave(Module, 'queued');
      }
    });
  }

  // ---- Host services (WebHostServices.cpp calls these through Module.sorahamiHost).
  function installHost(Module) {
    const timers = new Map();
    let reportedNoNotifications = false;
    Module.sorahamiHost = {
      confirm(title, text) {
        state.dialogs.push({ kind: 'confirm', title, text });
        return window.confirm(title ? title + '\n\n' + text : text);
      },
      alert(title, text) {
        state.dialogs.push({ kind: 'alert', title, text });
        window.alert(title ? title + '\n\n' + text : text);
      },
      openUrl(url) {
        if (!/^https?:\/\//i.test(url)) return;
        window.open(url, '_blank', 'noopener,noreferrer');
      },
      share(text, hashtag, links, imagePath) {
        const words = [text, hashtag, links].filter(Boolean).join('\n');
        let file = null;
        try {
          const bytes = Module.FS.readFile(imagePath);
          file = new File([bytes], 'sorahami.jpg', { type: 'image/jpeg' });
        } catch (e) {
          log('web: the share picture cannot be read: ' + imagePath);
        }
        const posted = () => { state.shares++; Module._sorahami_posted_social(); };
        const data = file ? { text: words, files: [file] } : { text: words };
        if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
          navigator.share(data).then(posted, (e) => log('web: the share was not sent: ' + e));
          return;
        }
        // No share sheet: the picture is downloaded and the text copied; posted once both are done.
        if (!file || !navigator.clipboard) { log('web: nothing to share with'); return; }
        navigator.clipboard.writeText(words).then(() => {
          const a = document.createElement('a');
          a.href = URL.createObjectURL(file);
          a.download = 'sorahami-share.jpg';
          document.body.appendChild(a);
          a.click();
          a.remove();
          setTimeout(() => URL.revokeObjectURL(a.href), 10000);
          posted();
        }, (e) => log('web: the text could not be copied: ' + e));
      },
      // Reminders fire while the page lives (in the background too), where the player granted them.
      scheduleNotification(text, delaySeconds, id) {
        this.cancelNotification(id);
        const granted = typeof Notification !== 'undefined' && Notification.permission === 'granted';
        state.notifications = granted ? 'granted' : 'unavailable';
        if (!granted) {
          if (!reportedNoNotifications) {
            reportedNoNotifications = true;
            Module.printErr('web: reminders are unavailable (notifications not granted); the game goes on without them');
          }
          return;
        }
        timers.set(id, setTimeout(() => {
          timers.delete(id);
          try { new Notification('Sorahami', { body: text, icon: 'icon-256.png', tag: 'sorahami-' + id }); }
          catch (e) { log('web: notification failed: ' + e); }
        }, Math.max(0, delaySeconds) * 1000));
      },
      cancelNotification(id) {
        const timer = timers.get(id);
        if (timer !== undefined) { clearTimeout(timer); timers.delete(id); }
      },
    };
  }

  // ---- Presenting: only the damaged rectangles of the buffer go to the canvas.
  let context = null, image = null, imageFor = null;
  function present(Module) {
    const count = Module._sorahami_take_damage();
    if (count === 0) return;
    const rects = Module._sorahami_damage_rects() >> 2;
    const pixels = Module._sorahami_pixels();
    const heap = Module.HEAPU8.buffer;
    const key = heap + ':' + pixels + ':' + canvas.width + 'x' + canvas.height;
    if (!image || imageFor !== key || image.data.buffer !== heap) {
      image = new ImageData(new Uint8ClampedArray(heap, pixels, canvas.width * canvas.height * 4),
                            canvas.width, canvas.height);
      imageFor = key;
    }
    const ints = Module.HEAP32;
    for (let i = 0; i < count; i++) {
      const x = ints[rects + i * 4], y = ints[rects + i * 4 + 1];
      const w = ints[rects + i * 4 + 2], h = ints[rects + i * 4 + 3];
      context.putImageData(image, 0, 0, x, y, w, h);
      state.presentedPixels += w * h;
    }
    state.presented++;
    if (!canvas.classList.contains('shown')) {
      canvas.classList.add('shown');
      loading.style.display = 'none';
      state.firstFrameMs = performance.now();
    }
  }

  function resize(Module) {
    const size = canvasSize();
    if (canvas.width !== size.width || canvas.height !== size.height) {
      canvas.width = size.width;
      canvas.height = size.height;
      image = null;
    }
    canvas.style.width = size.cssWidth + 'px';
    canvas.style.height = size.cssHeight + 'px';
    Module._sorahami_resize(size.width, size.height);
  }

  async function main() {
    const size0 = canvasSize();
    const platform = params.get('platform') || 'linux';
    const set = size0.height > 1024 && platform !== 'android' ? 'xlarge' : 'large';
    const english = !japanese;
    const wanted = ['pictures-' + set].concat(english ? ['pictures-' + set + '-en'] : []);
    let expected = 0, received = 0;
    const progress = (n) => {
      received += n;
      const share = expected ? Math.min(1, received / expected) : 0;
      bar.style.width = (share * 100).toFixed(1) + '%';
      loading.setAttribute('aria-valuenow', String(Math.round(share * 100)));
    };
    const sizes = await Promise.all(wanted.map((n) => fetch('pack/' + n + '.json').then((r) => r.json())));
    expected = sizes.reduce((sum, s) => sum + s.bytes, 0);
    const packs = Promise.all(wanted.map((n) => fetchPack(n, progress)));
    const font = fetchWithProgress('fonts/sorahami.otf', null);
    const Module = await createSorahami({
      print: (line) => { log(line); console.log(line); },
      printErr: (line) => { log(line); console.warn(line); },
      locateFile: (path) => path,
    });
    window.sorahami.module = Module;
    const FS = Module.FS;
    FS.mkdirTree('/assets/resources-' + set);
    FS.mkdirTree('/fonts');
    FS.writeFile('/fonts/sorahami.otf', await font);
    const [pictures, picturesEnglish] = await packs;
    writePack(FS, pictures, '/assets/resources-' + set);
    if (picturesEnglish) writePack(FS, picturesEnglish, '/assets/resources-' + set);
    await mountSave(Module);
    installHost(Module);
    const seed = parseInt(params.get('seed') || '0', 10) || 0;
    const clock = parseInt(params.get('clock') || '0', 10) || 0;
    const started = Module.ccall('sorahami_start', 'number',
                                 ['string', 'string', 'string', 'number', 'number', 'number'],
                                 [navigator.language || '', platform, SaveDir, seed, clock, manual ? 1 : 0]);
    if (!started) { message.textContent = say('起動できませんでした', 'The game could not start'); return; }
    context = canvas.getContext('2d', { alpha: false });
    resize(Module);
    state.ready = true;
    wireInput(Module);
    wireLifecycle(Module);
    startLoop(Module);
    // After the first picture: the sounds, and the other language's pictures for a switch in the options.
    loadLater(Module, set, english);
  }

  function loadLater(Module, set, english) {
    const FS = Module.FS;
    const sounds = fetchPack('sounds').then((pack) => {
      writePack(FS, pack, '/assets/resources-' + set);
      state.audio = 'loaded';
    });
    const other = english ? Promise.resolve() : fetchPack('pictures-' + set + '-en').then((pack) => {
      writePack(FS, pack, '/assets/resources-' + set);
    });
    window.sorahami.loadedLater = Promise.all([sounds, other]).catch((e) => log('web: loading failed: ' + e));
    sounds.then(() => { if (gestured) gesture(Module); });
  }

  // Sound opens at the first tap or key (a browser starts audio only after one), once the sounds are there.
  let gestured = false;
  function startAudio(Module) {
    if (state.audio === 'loaded') {
      state.audio = Module._sorahami_start_audio() ? 'playing' : 'failed';
    }
    const audioContext = Module.SDL2 && Module.SDL2.audioContext;
    if (audioContext && audioContext.state === 'suspended') audioContext.resume();
  }
  function gesture(Module) {
    if (gestured && state.audio !== 'loaded') return;
    gestured = true;
    // Sound never stands in the way of input.
    try { startAudio(Module); } catch (e) { state.audio = 'failed'; log('web: no sound: ' + e); }
  }

  function wireInput(Module) {
    // One pointer is the finger; others are ignored until it is up.
    let finger = null;
    const point = (e) => {
      const r = canvas.getBoundingClientRect();
      return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
    };
    canvas.addEventListener('pointerdown', (e) => {
      gesture(Module);
      canvas.focus({ preventScroll: true });
      if (finger !== null || (e.pointerType === 'mouse' && e.button !== 0)) {
        if (e.pointerType === 'mouse' && e.button === 2) {
          Module.ccall('sorahami_key', null, ['string', 'number', 'number'], ['Escape', 1, 0]);
          Module.ccall('sorahami_key', null, ['string', 'number', 'number'], ['Escape', 0, 0]);
        } else if (e.pointerType === 'mouse' && e.button === 1) {
          Module.ccall('sorahami_key', null, ['string', 'number', 'number'], ['h', 1, 0]);
        }
        return;
      }
      finger = e.pointerId;
      canvas.setPointerCapture(e.pointerId);
      const [x, y] = point(e);
      Module._sorahami_pointer(0, x, y);
      e.preventDefault();
    });
    canvas.addEventListener('pointermove', (e) => {
      if (e.pointerId !== finger) return;
      const [x, y] = point(e);
      Module._sorahami_pointer(1, x, y);
    });
    const up = (e, phase) => {
      if (e.pointerId !== finger) return;
      finger = null;
      const [x, y] = point(e);
      Module._sorahami_pointer(phase, x, y);
    };
    canvas.addEventListener('pointerup', (e) => up(e, 2));
    canvas.addEventListener('pointercancel', (e) => up(e, 3));
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    let wheelDelta = 0;
    canvas.addEventListener('wheel', (e) => {
      e.preventDefault();
      // One page a notch: a touchpad's many small deltas add up to one.
      wheelDelta += e.deltaMode === 0 ? e.deltaY : e.deltaY * 40;
      if (Math.abs(wheelDelta) >= 40) {
        Module._sorahami_wheel(wheelDelta, e.shiftKey ? 1 : 0);
        wheelDelta = 0;
      }
    }, { passive: false });
    const reading = new Set([' ', 'Enter', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown']);
    const key = (e, down) => {
      if (down && (e.key === 'F11' || (e.key === 'Enter' && e.altKey))) {
        e.preventDefault();
        if (!e.repeat) toggleFullscreen();
        return;
      }
      if (down) gesture(Module);
      if (reading.has(e.key)) e.preventDefault();
      Module.ccall('sorahami_key', null, ['string', 'number', 'number'], [e.key, down ? 1 : 0, e.repeat ? 1 : 0]);
    };
    window.addEventListener('keydown', (e) => key(e, true));
    window.addEventListener('keyup', (e) => key(e, false));
    window.addEventListener('blur', () => Module._sorahami_focus_lost());
    document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
    window.addEventListener('resize', () => resize(Module));
    // A change of the device pixel ratio (the window moved to another screen, a zoom) is a resize too.
    const watchRatio = () => {
      const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', () => { resize(Module); watchRatio(); }, { once: true });
    };
    watchRatio();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  // ---- The lifecycle: a hidden page is an app in the background, exactly as on a phone.
  function wireLifecycle(Module) {
    const away = (why) => {
      Module._sorahami_background();
      Module._sorahami_prepare_sync(1);
      syncSave(Module, why);
    };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') away('hidden');
      else { Module._sorahami_foreground(); resetClock(); }
    });
    window.addEventListener('pagehide', () => away('pagehide'));
    window.addEventListener('pageshow', (e) => {
      if (e.persisted && document.visibilityState === 'visible') { Module._sorahami_foreground(); resetClock(); }
    });
  }

  // ---- The loop: fixed 0.02 s steps paced by the display's frames.
  let last = 0, carried = 0;
  function resetClock() { last = performance.now(); carried = 0; }

  function runSteps(Module, count) {
    for (let i = 0; i < count; i++) {
      const result = Module._sorahami_frame();
      state.frames++;
      if (result < 0) { ended(Module); return false; }
    }
    return true;
  }

  function afterSteps(Module) {
    present(Module);
    if (Module._sorahami_prepare_sync(0)) syncSave(Module, 'flush');
  }

  function ended(Module) {
    state.ended = true;
    present(Module);
    const box = document.getElementById('ended');
    box.textContent = say('ゲームを終了しました。タップでもう一度始めます。', 'The game has ended. Tap to start again.');
    box.style.display = 'flex';
    box.addEventListener('click', () => location.reload(), { once: true });
    Module._sorahami_prepare_sync(1);
    syncSave(Module, 'end');
  }

  function startLoop(Module) {
    window.sorahami.testing = {
      // Runs n steps at once and presents them (with steps=manual, the only way frames run).
      step(n) { const ok = runSteps(Module, n); afterSteps(Module); return ok; },
      get: (key) => Module.ccall('sorahami_get', 'string', ['string'], [key]),
      set: (key, value) => Module.ccall('sorahami_set', null, ['string', 'string'], [key, String(value)]),
      advanceClock: (seconds) => Module._sorahami_advance_clock(seconds),
      tree: () => Module.ccall('sorahami_tree', 'string', [], []),
      sync: () => new Promise((resolve) => {
        Module._sorahami_prepare_sync(1);
        syncSave(Module, 'test');
        const wait = () => (syncing ? setTimeout(wait, 10) : resolve(state.syncFailures));
        wait();
      }),
    };
    if (manual) { afterSteps(Module); return; }
    resetClock();
    const tick = (now) => {
      if (state.ended) return;
      if (document.visibilityState === 'visible') {
        carried += Math.min(now - last, FrameMs * MaxStepsPerTick);
        let steps = 0;
        while (carried >= FrameMs && steps < MaxStepsPerTick) { carried -= FrameMs; steps++; }
        if (steps > 0 && !runSteps(Module, steps)) return;
        afterSteps(Module);
      }
      last = now;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  // ---- Offline play: the service worker keeps this build.
  if ('serviceWorker' in navigator && params.get('sw') !== 'off') {
    navigator.serviceWorker.register('sw.js').catch((e) => log('web: no service worker: ' + e));
  }

  main().catch((e) => {
    message.textContent = say('読み込みに失敗しました: ', 'Loading failed: ') + e;
    log('web: ' + e);
    console.error(e);
  });
})();
