// The web page under a phone's CPU: headless Chromium with the CPU slowed four times (the
// DevTools protocol's throttling), a 390 x 844 touch screen and the store of a long-time
// player (20,000 found words). It reports how long the page took to its first frame after the
// navigation, and how long each frame of play takes the page (the game's step and the
// painting: the page's own measure, window.wordslice.timing()), as the median and the 95th
// percentile over about ten seconds of play; and the gzipped sizes of what a phone downloads.
// A benchmark, not a test: it prints its figures beside their targets and exits 0.
//
//   node bench/web_throttled.mjs [BUILD_FOLDER] [--json FILE]   (the web preset's build/web)
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { serve } from "../web/serve.mjs";
import { launchBrowser } from "../web/test/game_page.mjs";

const args = process.argv.slice(2);
const jsonAt = args.indexOf("--json");
const jsonFile = jsonAt >= 0 ? args[jsonAt + 1] : null;
const positional = args.filter((a, i) => !a.startsWith("--") && (jsonAt < 0 || i !== jsonAt + 1));
const build = resolve(positional[0] || "build/web");
const site = join(build, "site");
const kFound = 20000;
const kThrottle = 4;

const values = { firsttime: 1, guideSeen: 1, Box: 100000, Coins: 10, numberOfWords: kFound };
const stems = ["slice", "word", "tile", "blade", "letter", "box", "coin", "wheel"];
for (let i = 0; i < kFound; ++i) values[`Wordz${i}`] = stems[i % stems.length] + i.toString(36);

const browser = await launchBrowser(build);
const { server, url } = await serve(site);
const figures = {};
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
  });
  await context.addInitScript((stored) => {
    if (!localStorage.getItem("wordslice.store")) localStorage.setItem("wordslice.store", stored);
  }, JSON.stringify({ version: 1, values }));
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  // Once without the throttle, so the browser's own caches hold the files as on a second
  // visit; then the measured load.
  await page.goto(url + "?seed=3");
  await page.evaluate(() => window.wordslice.ready);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: kThrottle });
  await page.reload();
  await page.evaluate(() => window.wordslice.ready);
  await page.waitForFunction(() => window.wordslice.state().scene === "Start", null, { timeout: 60000 });
  const startup = await page.evaluate(() => window.wordslice.timing());
  const first = startup.firstFrameMs;
  figures.startSteps = startup.startSteps;
  // PLAY with a finger, then ten seconds of play.
  const r = await page.evaluate(() => window.wordslice.rect("Canvas/PlayMenu/PlayButton"));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: r.cx, y: r.cy }] });
  await page.waitForTimeout(100);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.waitForTimeout(10000);
  const t = await page.evaluate(() => window.wordslice.timing());
  const inPlay = await page.evaluate(() => window.wordslice.state().labels["Canvas/Boxestext/BoxesLeft"] ?? "");
  Object.assign(figures, {
    throttle: kThrottle, foundWords: kFound, firstFrameMs: first, frames: t.frames,
    frameMedianMs: t.workMedianMs, frameP95Ms: t.workP95Ms, fps: t.fps, inPlay: inPlay !== "",
  });
  await context.close();
} finally {
  await browser.close();
  server.close();
}

for (const name of readdirSync(site)) {
  if (!/\.(wasm|data|js|html)$/.test(name)) continue;
  figures[`gzip ${name}`] = gzipSync(readFileSync(join(site, name))).length;
}

const fixed = (v) => (typeof v === "number" ? v.toFixed(1) : String(v));
console.log(`web page, CPU ${kThrottle}x slower, ${kFound} found words, 390 x 844`);
console.log(`  first frame     ${fixed(figures.firstFrameMs)} ms after the navigation (target <= 400)`);
console.log(`  start, each step done at (ms): ${Object.entries(figures.startSteps ?? {}).map(([k, v]) => `${k} ${fixed(v)}`).join(", ")}`);
console.log(`  frame, median   ${fixed(figures.frameMedianMs)} ms`);
console.log(`  frame, p95      ${fixed(figures.frameP95Ms)} ms (target <= 8), over ${figures.frames} frames${figures.inPlay ? " of play" : " (play did not start)"}`);
for (const [k, v] of Object.entries(figures))
  if (k.startsWith("gzip ")) console.log(`  ${k.padEnd(24)} ${(v / 1024).toFixed(1)} KiB`);
if (jsonFile) writeFileSync(jsonFile, JSON.stringify(figures, null, 1) + "\n");
