// The web page installed and offline: a real wordslice-server serves a copy of the built site
// (--site) with its game services. The manifest is served and says what a phone's home screen
// needs, its two icons are PNGs of their size, and the service worker script comes fresh on
// every request as JavaScript. In headless Chromium the worker registers and controls the page,
// keeps every file of the build and nothing of the API; then, with the network off, a reload
// still starts the game to its menu, and the API is not answered from anything kept. Last, a
// new build's worker (the copy's sw.js changed) is announced on the page while it runs, and the
// next load is served from the new build's cache, the old one gone. A phone page checks that a
// cut and a verdict ask the device for a buzz, and that none is asked once VIBRATION is off; a
// desktop page offers no VIBRATION.
//
//   node web/test/offline_test.mjs BUILD_FOLDER SERVER_PROGRAM
//      (the web preset's build/web; a desktop build's wordslice-server, build/ci's by default)
//
// The server listens on 127.0.0.1 only, on a port it picks, with its database and the site's
// copy in a temporary folder removed at the end; it is killed when the test ends.
import { spawn } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Checks, launchBrowser, onGuide, onMenu, openGame } from "./game_page.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] || join(here, "../../build/web"));
const program = resolve(process.argv[3] || join(here, "../../build/ci/wordslice-server"));
if (!existsSync(program)) {
  console.log(`no ${program}: build the desktop's wordslice-server first (./test builds ci's)`);
  process.exit(1);
}

const checks = new Checks();
const check = checks.check.bind(checks);
const folder = mkdtempSync(join(tmpdir(), "wordslice-offline-"));
const site = join(folder, "site");
cpSync(join(build, "site"), site, { recursive: true });

function startServer() {
  const child = spawn(program, ["--site", site, "--listen", "127.0.0.1:0", "--db", join(folder, "server.db")],
                      { stdio: ["ignore", "pipe", "pipe"] });
  let out = "", log = "";
  child.stderr.on("data", (d) => { log += d; });
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`wordslice-server did not start:\n${log}`)), 20000);
    child.stdout.on("data", (d) => {
      out += d;
      const ready = /wordslice-server: listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (ready) {
        clearTimeout(timer);
        ok({ child, url: ready[1] + "/" });
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      fail(new Error(`wordslice-server ended (${code}) before it was ready:\n${out}${log}`));
    });
  });
}

// A PNG's width and height from its IHDR, or null for bytes that are not a PNG.
function pngSize(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b)) return null;
  if (bytes.toString("latin1", 12, 16) !== "IHDR") return null;
  return { w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) };
}

// What the page's caches hold: { name: [paths] }.
const cached = (page) => page.evaluate(async () => {
  const out = {};
  for (const name of await caches.keys())
    out[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
  return out;
});
const buildOf = (script) => /const BUILD = "([^"]*)"/.exec(script)?.[1];

let server = null, browser = null;
try {
  server = await startServer();
  const { url } = server;

  // --- what the server sends ------------------------------------------------------------------
  const manifestAnswer = await fetch(url + "manifest.webmanifest");
  check("the manifest is served as a web app manifest",
        manifestAnswer.status === 200 && manifestAnswer.headers.get("content-type") === "application/manifest+json",
        `${manifestAnswer.status} ${manifestAnswer.headers.get("content-type")}`);
  let manifest = {};
  try {
    manifest = JSON.parse(await manifestAnswer.text());
  } catch (e) {
    check("the manifest is JSON", false, e.message);
  }
  const relative = (u) => typeof u === "string" && !/^([a-z]+:|\/)/i.test(u);
  const required = {
    "it is named wordslice": manifest.name === "wordslice" && typeof manifest.short_name === "string" && manifest.short_name.length > 0,
    "it opens standalone, in portrait": manifest.display === "standalone" && manifest.orientation === "portrait",
    "its colours are the game's navy": manifest.theme_color === "#1b1f3b" && manifest.background_color === "#1b1f3b",
    "its start and scope are relative, so any path works": relative(manifest.start_url) && relative(manifest.scope),
  };
  for (const [what, ok] of Object.entries(required)) check(`the manifest: ${what}`, ok, JSON.stringify(manifest));
  for (const size of [192, 512]) {
    const icon = (manifest.icons || []).find((i) => i.sizes === `${size}x${size}`);
    if (!check(`the manifest names an icon of ${size} px`, icon && icon.type === "image/png", JSON.stringify(manifest.icons)))
      continue;
    const answer = await fetch(new URL(icon.src, url + "manifest.webmanifest"));
    const got = pngSize(Buffer.from(await answer.arrayBuffer()));
    check(`the ${size} px icon is a PNG of that size`,
          answer.status === 200 && answer.headers.get("content-type") === "image/png" && got?.w === size && got?.h === size,
          `${answer.status} ${answer.headers.get("content-type")} ${JSON.stringify(got)}`);
  }
  const worker = await fetch(url + "sw.js");
  const workerScript = await worker.text();
  check("the worker script is JavaScript that the browser asks for afresh every time",
        worker.status === 200 && /^text\/javascript/.test(worker.headers.get("content-type")) &&
        worker.headers.get("cache-control") === "no-cache",
        `${worker.status} ${worker.headers.get("content-type")} ${worker.headers.get("cache-control")}`);
  const firstBuild = buildOf(workerScript);
  check("the worker is named by its build", /^[0-9a-f]{16}$/.test(firstBuild || ""), firstBuild);
  const files = JSON.parse(/const FILES = (\[[^\]]*\])/.exec(workerScript)?.[1] || "[]");
  for (const f of ["index.html", "page.js", "wordslice.js", "wordslice.wasm", "wordslice.data", "font.ttf",
                   "manifest.webmanifest", "icon-192.png", "icon-512.png"])
    check(`the worker keeps ${f}, which the site has`, files.includes(f) && existsSync(join(site, f)), JSON.stringify(files));

  // --- the first visit: the worker takes the page ------------------------------------------------
  browser = await launchBrowser(build);
  console.log("first visit, 390 x 844, touch");
  const game = await openGame(browser, url + "?seed=4&manual", { viewport: { width: 390, height: 844 }, touch: true });
  const { page, context } = game;
  const links = await page.evaluate(() => ({
    manifest: document.querySelector('link[rel="manifest"]')?.getAttribute("href"),
    theme: document.querySelector('meta[name="theme-color"]')?.content,
    apple: document.querySelector('link[rel="apple-touch-icon"]')?.getAttribute("href"),
  }));
  check("the page links the manifest, the theme colour and the home-screen icon",
        links.manifest === "manifest.webmanifest" && links.theme === "#1b1f3b" && links.apple === "icon-192.png",
        JSON.stringify(links));
  let s = await game.until((t) => onMenu(t) || onGuide(t));
  check("the game starts", onMenu(s) || onGuide(s), `scene ${s.scene}`);
  const controlled = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !navigator.serviceWorker.controller; ++i) await new Promise((r) => setTimeout(r, 100));
    return navigator.serviceWorker.controller?.scriptURL ?? null;
  });
  check("the service worker registers and controls the page", controlled === url + "sw.js", String(controlled));
  // The game services answer on the same origin: asked now, they must still not be kept.
  const api = await page.evaluate(async () => {
    const a = await fetch("/v1/leaderboards/none/top?limit=1");
    const h = await fetch("/healthz", { cache: "no-store" });
    return [a.status, h.status];
  });
  check("the game services answer online", api[1] === 200 && api[0] > 0, JSON.stringify(api));
  let kept = await cached(page);
  check("one cache, named by the build", Object.keys(kept).join() === `wordslice-${firstBuild}`, JSON.stringify(Object.keys(kept)));
  const keptPaths = Object.values(kept).flat();
  check("every file of the build is kept", files.every((f) => keptPaths.includes("/" + f)), JSON.stringify(keptPaths));
  check("nothing of the game services is kept",
        !keptPaths.some((p) => p.startsWith("/v1/") || p === "/healthz" || p === "/metrics"), JSON.stringify(keptPaths));

  // --- a second visit with the network off --------------------------------------------------------
  await context.setOffline(true);
  await game.reload();
  s = await game.until((t) => onMenu(t) || onGuide(t));
  check("with the network off, a reload starts the game to its menu", onMenu(s) || onGuide(s), `scene ${s.scene}`);
  if (onGuide(s)) s = await game.tap("Canvas/Guide/Skip");
  check("offline, the menu shows", onMenu(s), `scene ${s.scene}`);
  check("offline, the page plays the local profile", s.services.server === "", JSON.stringify(s.services));
  await page.screenshot({ path: join(build, "artefacts", "offline-menu-390x844.png") });
  const offlineApi = await page.evaluate(async () => {
    try {
      const a = await fetch("/v1/leaderboards/none/top?limit=1");
      return `answered ${a.status}`;
    } catch (e) {
      return "no answer";
    }
  });
  check("offline, the game services are not answered from the cache", offlineApi === "no answer", offlineApi);
  await context.setOffline(false);

  // --- a new build while the game runs ------------------------------------------------------------
  const nextBuild = "0123456789abcdef";
  writeFileSync(join(site, "sw.js"), workerScript.replace(`const BUILD = "${firstBuild}"`, `const BUILD = "${nextBuild}"`));
  check("the page says nothing of an update before there is one", (await page.evaluate(() => window.wordslice.update())) === null);
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  let said = null;
  for (let i = 0; i < 100 && !said; ++i) {
    said = await page.evaluate(() => window.wordslice.update());
    if (!said) await page.waitForTimeout(100);
  }
  check("a new version is announced on the page while it runs", /new version is ready.*next time/i.test(said || ""), String(said));
  await page.screenshot({ path: join(build, "artefacts", "update-390x844.png") });
  const box = await page.evaluate(() => {
    const b = document.getElementById("update");
    return b ? b.getBoundingClientRect().toJSON() : null;
  });
  if (box) await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  check("a tap puts the message away", (await page.evaluate(() => window.wordslice.update())) === null);
  await game.reload();
  s = await game.until((t) => onMenu(t) || onGuide(t));
  check("the next load starts the game", onMenu(s) || onGuide(s), `scene ${s.scene}`);
  kept = await cached(page);
  check("the next load is served from the new build's cache, the old one gone",
        Object.keys(kept).join() === `wordslice-${nextBuild}`, JSON.stringify(Object.keys(kept)));
  await context.close();

  // --- a buzz at a cut and at a verdict, and none once VIBRATION is off ---------------------------
  console.log("vibration, 390 x 844, touch");
  const phoneContext = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                                  hasTouch: true, isMobile: true });
  await phoneContext.addInitScript(() => { navigator.vibrate = () => true; });
  const phone = await openGame(browser, url + "?seed=3&manual", { context: phoneContext });
  s = await phone.until((t) => onMenu(t) || onGuide(t));
  if (onGuide(s)) s = await phone.tap("Canvas/Guide/Skip");
  s = await phone.tap("Canvas/PlayMenu/PlayButton");
  const word = await phone.sliceAWord(844);
  await phone.page.keyboard.press("Enter");
  // A frame painted at a time, as the page runs: each paint hands over that frame's sounds.
  for (let i = 0; i < 60; ++i) await phone.step(1);
  const buzzes = await phone.page.evaluate(() => window.wordslice.buzzes());
  check("a cut buzzes", buzzes.includes(12), `word "${word}", ${JSON.stringify(buzzes)}`);
  check("the verdict buzzes otherwise than a cut", buzzes.some((b) => b !== 12), JSON.stringify(buzzes));
  check("the phone page threw nothing", phone.errors.length === 0, phone.errors.join("; "));
  await phone.page.close();
  // The settings screen offers VIBRATION on a device that has it; off, nothing more buzzes.
  const next = await openGame(browser, url + "?seed=3&manual", { context: phoneContext });
  s = await next.until(onMenu);
  s = await next.tap("Canvas/PlayMenu/SettingsButton");
  s = await next.until((t) => t.scene === "Settings");
  check("the settings screen offers VIBRATION: ON where the device buzzes",
        s.labels["Canvas/VibrationButton/Label"] === "VIBRATION: ON", JSON.stringify(s.labels));
  s = await next.tap("Canvas/VibrationButton");
  s = await next.step(2);
  check("VIBRATION turns off and the store keeps it",
        s.labels["Canvas/VibrationButton/Label"] === "VIBRATION: OFF" && s.store.vibrationOff === 1,
        `${s.labels["Canvas/VibrationButton/Label"]} ${JSON.stringify(s.store)}`);
  await next.page.screenshot({ path: join(build, "artefacts", "settings-vibration-390x844.png") });
  s = await next.tap("Canvas/BackButton");
  s = await next.until(onMenu);
  s = await next.tap("Canvas/PlayMenu/PlayButton");
  const second = await next.sliceAWord(844);
  await next.page.keyboard.press("Enter");
  for (let i = 0; i < 60; ++i) await next.step(1);
  const none = await next.page.evaluate(() => window.wordslice.buzzes());
  check("with VIBRATION off neither a cut nor a verdict asks for a buzz", second.length > 0 && none.length === 0,
        `word "${second}", ${JSON.stringify(none)}`);
  check("the settings page threw nothing", next.errors.length === 0, next.errors.join("; "));
  await phoneContext.close();
  // A desktop browser has navigator.vibrate too, and nothing to buzz: no VIBRATION there.
  const desk = await openGame(browser, url + "?seed=3&manual", { viewport: { width: 1280, height: 800 } });
  s = await desk.until((t) => onMenu(t) || onGuide(t));
  if (onGuide(s)) s = await desk.tap("Canvas/Guide/Skip");
  await desk.click("Canvas/PlayMenu/SettingsButton");
  s = await desk.until((t) => t.scene === "Settings");
  check("a desktop browser's settings offer no VIBRATION", s.scene === "Settings" &&
        !("Canvas/VibrationButton/Label" in s.labels) && s.labels["Canvas/MuteButton/Label"] === "SOUND: ON",
        JSON.stringify(s.labels));
  await desk.context.close();
} catch (e) {
  check("the offline test ran to its end", false, e.stack || String(e));
} finally {
  if (browser) await browser.close();
  if (server) server.child.kill("SIGKILL");
  rmSync(folder, { recursive: true, force: true });
}

const { passed, failed } = checks;
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
