// The game in the page at one devicePixelRatio (SMAYLOKHOD_WEB_RATIO): the
// desktop's layout for that density, the desktop's pixels, the face moved 4
// device pixels by each arrow and by each repeat of a held one.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const h = require('./harness');
const {serve} = require('../../tools/serve-web');

const ratio = Number(process.env.SMAYLOKHOD_WEB_RATIO || 1);
const why = h.missing();

test(`the game at a devicePixelRatio of ${ratio}`, {skip: why || false}, async (t) => {
  const {server, url} = await serve(h.site);
  try {
    await h.withBrowser(ratio, async (browser) => {
      const page = await browser.newPage();
      const said = [];
      page.on('console', (m) => said.push(`${m.type()}: ${m.text()}`));
      page.on('pageerror', (e) => said.push(`error: ${e.message}`));
      await page.goto(url);
      const layout = h.layoutAt(ratio);

      await t.test('it opens with the face at its place, the canvas unscaled', async () => {
        assert.strictEqual(await h.waitForFace(page, layout, layout.left, layout.top), '');
        const canvas = await page.$eval('canvas', (c) => {
          const r = c.getBoundingClientRect();
          return {width: c.width, height: c.height, css: [r.width * devicePixelRatio, r.height * devicePixelRatio],
                  focused: document.activeElement === c, title: document.title};
        });
        assert.deepStrictEqual([canvas.width, canvas.height], [layout.width, layout.height]);
        // Shown at its backing size over the ratio: each device pixel one of its pixels.
        assert.ok(Math.abs(canvas.css[0] - layout.width) < 0.5 && Math.abs(canvas.css[1] - layout.height) < 0.5,
                  `shown as ${canvas.css} device pixels`);
        assert.ok(canvas.focused, 'the game has the keyboard when the page opens');
        assert.strictEqual(canvas.title, 'Смайлоход');
      });

      await t.test('each arrow moves it 4 pixels, past the edge too', async () => {
        let x = layout.left, y = layout.top;
        for (const [key, dx, dy] of [['ArrowRight', 4, 0], ['ArrowDown', 0, 4], ['ArrowLeft', -4, 0],
                                     ['ArrowUp', 0, -4], ['ArrowUp', 0, -4]]) {
          await page.keyboard.press(key);
          x += dx;
          y += dy;
          assert.strictEqual(await h.waitForFace(page, layout, x, y), '', `after ${key}`);
        }
        // No bounds: far off the top-left and back.
        const steps = Math.ceil((y + layout.controlSize) / 4) + 1;
        for (let i = 0; i < steps; ++i) await page.keyboard.press('ArrowUp');
        assert.strictEqual(await h.waitForFace(page, layout, x, y - 4 * steps), '', 'off the top');
        for (let i = 0; i < steps; ++i) await page.keyboard.press('ArrowDown');
        assert.strictEqual(await h.waitForFace(page, layout, x, y), '', 'back again');
      });

      await t.test('a held arrow moves it once per repeat the browser sends', async () => {
        // From where the last test left it; the key-downs after the first are
        // the browser's repeats (autoRepeat).
        for (let i = 0; i < 10; ++i) await page.keyboard.down('ArrowRight');
        await page.keyboard.up('ArrowRight');
        assert.strictEqual(await h.waitForFace(page, layout, layout.left + 40, layout.top - 4), '');
      });

      // Where the desktop prints a line on stderr, the page writes one on the console.
      await t.test('a sound run says nothing on the console', () => assert.deepStrictEqual(said, []));
    });
  } finally {
    server.close();
  }
});
