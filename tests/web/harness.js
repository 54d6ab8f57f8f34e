// The web tests' side of the page: the page served as tools/serve-web serves
// it, Debian's Chromium at one density per browser, keys, and the pixels
// read back from the browser's own screenshots, compared with the frames the
// desktop's forms layer decodes (expectations.cpp writes them).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const env = (name) => process.env[name] || '';
const site = env('SMAYLOKHOD_WEB_SITE');
const chromium = env('SMAYLOKHOD_CHROMIUM');
const expected = env('SMAYLOKHOD_WEB_EXPECTED') && JSON.parse(fs.readFileSync(env('SMAYLOKHOD_WEB_EXPECTED')));

// Why the tests cannot run here, or '' when they can.
function missing() {
  if (!chromium || !fs.existsSync(chromium)) return `no Chromium at "${chromium}" (tools/install-deps webtest)`;
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) return `no built page in "${site}"`;
  try {
    require.resolve('puppeteer-core');
  } catch {
    return 'puppeteer-core is not installed (npm ci in the build tree)';
  }
  return '';
}

// The layout row for a devicePixelRatio, as the desktop tests check it.
const layoutAt = (ratio) => expected.layouts.find((l) => l.dpi === Math.round(96 * ratio));

// A browser of its own at one density: forced, since an emulated device
// scale factor stretches a canvas by a pixel. As root Chromium needs its
// sandbox off; otherwise it keeps it.
async function launch(ratio) {
  const puppeteer = require('puppeteer-core');
  const args = [`--force-device-scale-factor=${ratio}`, '--window-size=1000,900', '--no-first-run',
                '--disable-background-networking', '--disable-component-update'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromium, headless: true, defaultViewport: null, args,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-')),
  });
}

// Runs `body(browser)` with a browser that is closed whatever happens.
async function withBrowser(ratio, body) {
  const browser = await launch(ratio);
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// An image {width, height, pixels} of 0xRRGGBB from a PNG (8-bit RGB or RGBA).
function decodePng(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const depth = png[24], type = png[25];
  if (depth !== 8 || (type !== 2 && type !== 6) || png[28] !== 0) throw new Error(`PNG of type ${type}/${depth}`);
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8);
    if (kind === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0, b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i)
    pixels[i] = (rows[i * bpp] << 16) | (rows[i * bpp + 1] << 8) | rows[i * bpp + 2];
  return {width, height, pixels};
}

// The top-left width x height of what the browser shows (device pixels).
async function grab(page, width, height) {
  const shot = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  const out = {width: Math.min(width, shot.width), height: Math.min(height, shot.height), pixels: null};
  out.pixels = new Uint32Array(out.width * out.height);
  for (let y = 0; y < out.height; ++y)
    out.pixels.set(shot.pixels.subarray(y * shot.width, y * shot.width + out.width), y * out.width);
  return out;
}

// White, with the picture's top-left controlSize square placed at x, y.
function expectedFrame(width, height, x0, y0, controlSize) {
  const {sprite} = expected;
  const pixels = new Uint32Array(width * height).fill(0xFFFFFF);
  for (let y = 0; y < Math.min(controlSize, sprite.height); ++y)
    for (let x = 0; x < Math.min(controlSize, sprite.width); ++x) {
      const sx = x0 + x, sy = y0 + y;
      if (sx >= 0 && sy >= 0 && sx < width && sy < height) pixels[sy * width + sx] = sprite.pixels[y * sprite.width + x];
    }
  return {width, height, pixels};
}

// '' if equal; otherwise where and how they first differ.
function compare(got, want) {
  if (got.width !== want.width || got.height !== want.height)
    return `size ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
  let first = '', wrong = 0;
  for (let i = 0; i < got.pixels.length; ++i)
    if (got.pixels[i] !== want.pixels[i] && wrong++ === 0)
      first = `pixel ${i % got.width},${Math.floor(i / got.width)} is ${got.pixels[i].toString(16)} ` +
              `not ${want.pixels[i].toString(16)}`;
  return wrong ? `${first} (${wrong} pixels differ)` : '';
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the page shows the face at x, y in a client area of `layout`'s
// size; returns '' or how the last frame read differed.
async function waitForFace(page, layout, x, y, timeoutMs = 5000) {
  const want = expectedFrame(layout.width, layout.height, x, y, layout.controlSize);
  const end = Date.now() + timeoutMs;
  let why = 'nothing shown';
  do {
    why = compare(await grab(page, layout.width, layout.height), want);
    if (!why) return '';
    await sleep(20);
  } while (Date.now() < end);
  return why;
}

module.exports = {site, expected, missing, layoutAt, withBrowser, expectedFrame, compare, waitForFace, sleep};
