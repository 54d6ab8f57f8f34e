// The page around the game, at a devicePixelRatio of 1: its keys against the
// browser's, sleep while idle, a density change while open, the files it is
// served with, its install and offline start, and its failures.
'use strict';
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');
const h = require('./harness');
const {serve} = require('../../tools/serve-web');

const why = h.missing();

// Counts, from before the page's own scripts run, the animation frames and
// timers that call back and the paints of a canvas, and notes whether each
// key-down's default was prevented once the page has seen it.
function instrument() {
  const calls = (window.calls = {frames: 0, timers: 0, paints: 0, keys: []});
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => (++calls.frames, cb(t)));
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name].bind(window);
    window[name] = (cb, ...rest) => original((...a) => (++calls.timers, typeof cb === 'function' && cb(...a)), ...rest);
  }
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...a) {
    ++calls.paints;
    return put.apply(this, a);
  };
  window.addEventListener('keydown', (e) => calls.keys.push([e.key, e.defaultPrevented]));
}

const calls = (page) => page.evaluate(() => ({...window.calls, keys: window.calls.keys.splice(0)}));

test('the page', {skip: why || false}, async (t) => {
  const {server, url} = await serve(h.site);
  try {
    await h.withBrowser(1, async (browser) => {
      const layout = h.layoutAt(1);
      const open = async (prepare) => {
        const page = await browser.newPage();
        if (prepare) await prepare(page);
        await page.goto(url);
        return page;
      };

      await t.test('it serves the page, one script, one wasm, the manifest and icons cut from the icon', async () => {
        const files = [];
        const walk = (dir, prefix) => {
          for (const e of fs.readdirSync(dir, {withFileTypes: true}))
            e.isDirectory() ? walk(path.join(dir, e.name), prefix + e.name + '/') : files.push(prefix + e.name);
        };
        walk(h.site, '');
        assert.deepStrictEqual(files.sort(), ['icons/16x16.png', 'icons/24x24.png', 'icons/256x256.png',
                                              'icons/32x32.png', 'icons/48x48.png', 'index.html',
                                              'manifest.webmanifest', 'smaylokhod.js', 'smaylokhod.wasm']);
        const manifest = JSON.parse(fs.readFileSync(path.join(h.site, 'manifest.webmanifest')));
        assert.strictEqual(manifest.name, 'Смайлоход');
        for (const icon of manifest.icons) {
          const png = fs.readFileSync(path.join(h.site, icon.src));
          assert.strictEqual(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
        }
      });

      await t.test('arrows move the face and never scroll; other keys keep the browser\'s meaning', async () => {
        const page = await open((p) => p.evaluateOnNewDocument(instrument));
        assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top), '');
        await page.evaluate(() => document.body.appendChild(document.createElement('div')).style.height = '5000px');
        for (const key of ['ArrowDown', 'ArrowDown', 'ArrowRight']) await page.keyboard.press(key);
        assert.strictEqual(await h.waitForFace(page, layout, layout.left + 4, layout.top + 8), '');
        assert.strictEqual(await page.evaluate(() => scrollY), 0, 'an arrow scrolled the page');
        const seen = (await calls(page)).keys;
        assert.deepStrictEqual(seen, [['ArrowDown', true], ['ArrowDown', true], ['ArrowRight', true]]);

        for (const [key, modifier] of [['F5'], ['r', 'Control'], ['w', 'Control'], ['PageDown'], ['Tab']]) {
          if (modifier) await page.keyboard.down(modifier);
          await page.keyboard.press(key);
          if (modifier) await page.keyboard.up(modifier);
        }
        const others = (await calls(page)).keys.filter(([key]) => key !== 'Control');
        assert.deepStrictEqual(others, [['F5', false], ['r', false], ['w', false], ['PageDown', false], ['Tab', false]]);
        await page.waitForFunction(() => scrollY > 0, {timeout: 2000}).catch(() => assert.fail('PageDown did not scroll'));
        assert.ok(!(await page.evaluate(() => document.activeElement.tagName === 'CANVAS')), 'Tab kept the focus');
        // A click takes the keyboard back (once the page has scrolled back).
        for (let last = -1; last !== (last = await page.evaluate(() => scrollY));) await h.sleep(100);
        await page.evaluate(() => scrollTo(0, 0));
        await page.waitForFunction(() => scrollY === 0, {timeout: 2000});
        await page.mouse.click(5, 5);
        assert.ok(await page.evaluate(() => document.activeElement.tagName === 'CANVAS'), 'a click left the focus');
        await page.keyboard.press('ArrowLeft');
        assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top + 8), '');
        await page.close();
      });

      await t.test('idle, it neither paints nor is called back', async () => {
        const page = await open((p) => p.evaluateOnNewDocument(instrument));
        assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top), '');
        await page.keyboard.press('ArrowRight');
        assert.strictEqual(await h.waitForFace(page, layout, layout.left + 4, layout.top), '');
        const before = await calls(page);
        await h.sleep(5000);
        const after = await calls(page);
        assert.deepStrictEqual([after.frames, after.timers, after.paints], [before.frames, before.timers, before.paints]);
        // One paint of one frame per key.
        await page.keyboard.press('ArrowRight');
        assert.strictEqual(await h.waitForFace(page, layout, layout.left + 8, layout.top), '');
        await h.sleep(300);
        const key = await calls(page);
        assert.deepStrictEqual([key.frames - after.frames, key.paints - after.paints], [1, 1]);
        await page.close();
      });

      await t.test('a change of the ratio lays it out again by the desktop\'s rule', async () => {
        const page = await open();
        assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top), '');
        const cdp = await page.createCDPSession();
        // The canvas's own pixels: an emulated ratio is shown stretched.
        const backing = () => page.evaluate(() => {
          const c = document.querySelector('canvas');
          const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          const pixels = [];
          for (let i = 0; i < rgba.length; i += 4) pixels.push((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
          return {width: c.width, height: c.height, pixels, css: c.getBoundingClientRect().width};
        });
        for (const ratio of [1.25, 2, 1]) {
          // As a zoom does it: the same device pixels, fewer CSS pixels.
          await cdp.send('Emulation.setDeviceMetricsOverride', {width: Math.round(1000 / ratio),
                                                                height: Math.round(800 / ratio),
                                                                deviceScaleFactor: ratio, mobile: false});
          const at = h.layoutAt(ratio);
          let got, diff = 'no relayout';
          for (let i = 0; i < 100 && diff; ++i, await h.sleep(20)) {
            got = await backing();
            diff = h.compare({...got, pixels: Uint32Array.from(got.pixels)},
                             h.expectedFrame(at.width, at.height, at.left, at.top, at.controlSize));
          }
          assert.strictEqual(diff, '', `at ${ratio}`);
          assert.ok(Math.abs(got.css * ratio - at.width) < 0.5, `shown ${got.css} CSS pixels wide at ${ratio}`);
        }
        await page.close();
      });

      await t.test('installed, it opens offline once it has been loaded', async () => {
        const page = await open();
        assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top), '');
        await page.evaluate(() => navigator.serviceWorker.ready);
        const cdp = await page.createCDPSession();
        const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
        assert.deepStrictEqual(installabilityErrors, [], 'the browser cannot install it');
        await page.setOfflineMode(true);
        try {
          await page.reload();
          assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top), '');
        } finally {
          await page.setOfflineMode(false);
        }
        await page.close();
      });

      await t.test('a failure is one line in the page, and nothing of the game', async () => {
        const cases = [
          ['the wasm cannot load', /smaylokhod\.wasm failed to load/, async (p) => {
            await p.setRequestInterception(true);
            p.on('request', (r) => (r.url().endsWith('.wasm') ? r.abort() : r.continue()));
          }],
          ['the script cannot load', /smaylokhod\.js failed to load/, async (p) => {
            await p.setRequestInterception(true);
            p.on('request', (r) => (r.url().endsWith('.js') ? r.abort() : r.continue()));
          }],
          ['no WebAssembly', /cannot run WebAssembly/, (p) => p.evaluateOnNewDocument(() => delete window.WebAssembly)],
          ['no JavaScript', /needs JavaScript/, (p) => p.setJavaScriptEnabled(false)],
        ];
        for (const [what, line, prepare] of cases) {
          // A context of its own: no worker of an earlier page serves it.
          const context = await browser.createBrowserContext();
          try {
            const page = await context.newPage();
            await prepare(page);
            await page.goto(url);
            await h.sleep(500);
            const shown = await page.evaluate(() => ({
              text: document.body.innerText.trim(), canvases: document.querySelectorAll('canvas').length}));
            assert.match(shown.text, line, what);
            assert.strictEqual(shown.text.split('\n').length, 1, `${what}: ${shown.text}`);
            assert.strictEqual(shown.canvases, 0, what);
          } finally {
            await context.close();
          }
        }
      });
    });
  } finally {
    server.close();
  }
});
