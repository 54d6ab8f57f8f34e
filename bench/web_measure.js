// bench/web's measurer: the web page against the web floor in one headless
// Chromium at a devicePixelRatio of 1, run in turn (page, floor, page, floor
// ...), each run in a fresh browser context (nothing cached). Start-up is
// navigation to the first contentful paint (the browser's own paint timing:
// the first frame that shows the canvas drawn); key to frame runs from the
// key-down's time stamp to the end of the first frame that holds its draw
// (a task posted from that frame's animation callbacks runs once it is
// rendered), its median over every key of every run. Idle counts the animation frames, timers and canvas draws over
// some seconds after start.
// Usage: node web_measure.js PAGE_DIR FLOOR_DIR ROUNDS KEYS IDLE_SECONDS
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const {serve} = require('../tools/serve-web');

const [pageDir, floorDir, rounds, keys, idleSeconds] = process.argv.slice(2);
const chromium = process.env.SMAYLOKHOD_CHROMIUM || '/usr/bin/chromium';

// Injected before each page's scripts: counts and marks, alike for both.
function instrument() {
  const m = (window.bench = {frames: 0, timers: 0, draws: 0, key: null, keyFrames: []});
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => (++m.frames, cb(t)));
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name].bind(window);
    window[name] = (cb, ...rest) => original((...a) => (++m.timers, cb(...a)), ...rest);
  }
  for (const method of ['putImageData', 'drawImage']) {
    const original = CanvasRenderingContext2D.prototype[method];
    CanvasRenderingContext2D.prototype[method] = function(...a) {
      ++m.draws;
      return original.apply(this, a);
    };
  }
  const channel = new MessageChannel();
  // Each frame after a key-down until one has drawn: its end is the key's frame.
  const watch = () => raf(() => channel.port2.postMessage(null));
  channel.port1.onmessage = () => {
    if (!m.key) return;
    if (m.draws > m.key.draws) {
      m.keyFrames.push(performance.now() - m.key.at);
      m.key = null;
    } else {
      watch();
    }
  };
  addEventListener('keydown', (e) => {
    m.key = {at: e.timeStamp, draws: m.draws};
    watch();
  }, {capture: true});
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(instrument);
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
    const start = await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0].startTime);
    await sleep(300);  // settled: the first frame done, the page asleep
    const before = await page.evaluate(() => ({...window.bench}));
    await sleep(idleSeconds * 1000);
    const idle = await page.evaluate((b) => {
      const m = window.bench;
      return m.frames - b.frames + m.timers - b.timers + m.draws - b.draws;
    }, before);
    const order = ['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp'];
    for (let i = 0; i < keys; ++i) {
      await page.keyboard.press(order[i % 4]);
      await page.waitForFunction((n) => window.bench.keyFrames.length === n, {}, i + 1);
      await sleep(30 + Math.random() * 17);  // at any phase of the frames
    }
    const keyFrames = await page.evaluate(() => window.bench.keyFrames);
    return {start, idle, keys: keyFrames};
  } finally {
    await context.close();
  }
}

(async () => {
  const servers = [await serve(pageDir), await serve(floorDir)];
  const args = ['--force-device-scale-factor=1', '--window-size=800,600', '--no-first-run',
                '--disable-background-networking', '--disable-component-update'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, defaultViewport: null, args,
                                          userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'web-bench-'))});
  const results = [[], []];
  try {
    for (let r = 0; r < rounds; ++r)
      for (const i of [0, 1]) results[i].push(await run(browser, servers[i].url));
  } finally {
    await browser.close();
    for (const s of servers) s.server.close();
  }
  const gz = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
  const wasm = fs.readdirSync(pageDir).find((f) => f.endsWith('.wasm'));
  const script = fs.readdirSync(pageDir).find((f) => f.endsWith('.js'));
  // One figure per run, or every key of every run.
  const row = (what, pick, unit) => {
    const g = results[0].flatMap(pick), f = results[1].flatMap(pick);
    const ratio = median(f) ? (median(g) / median(f)).toFixed(2) : '-';
    console.log(`${what.padEnd(26)} ${(median(g).toFixed(1) + unit).padStart(10)} ${(median(f).toFixed(1) + unit).padStart(10)}` +
                `  ${ratio.padStart(6)}   page ${Math.min(...g).toFixed(1)}-${Math.max(...g).toFixed(1)}, ` +
                `floor ${Math.min(...f).toFixed(1)}-${Math.max(...f).toFixed(1)}`);
  };
  console.log(`bench/web: ${rounds} rounds, ${keys} keys each, ${idleSeconds} s idle; medians`);
  console.log(`${''.padEnd(26)} ${'page'.padStart(10)} ${'floor'.padStart(10)}  ${'ratio'.padStart(6)}   spreads`);
  row('navigation -> first frame', (x) => x.start, ' ms');
  row('key -> frame', (x) => x.keys, ' ms');
  row('idle callbacks and draws', (x) => x.idle, '');
  console.log(`${wasm}: ${fs.statSync(path.join(pageDir, wasm)).size} bytes, ${gz(path.join(pageDir, wasm))} gzip-compressed`);
  console.log(`${script}: ${fs.statSync(path.join(pageDir, script)).size} bytes, ${gz(path.join(pageDir, script))} gzip-compressed`);
})().catch((e) => {
  console.error(`bench/web: ${e.stack || e}`);
  process.exit(1);
});
