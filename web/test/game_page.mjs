// What the browser tests share: headless Chromium, a page of the game with the helpers a test
// drives it by, slicing a word out of the tiles, and the test's tally of checks.
//
// The page runs its frames itself; a test stops that (the page's test hook,
// window.wordslice.manual, or ?manual) and steps frames of 1/60 s between its touches, so that
// the same seed always deals the same tiles. Chromium is found on PATH, or at
// $WORDSLICE_CHROMIUM.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

function chromiumPath() {
  if (process.env.WORDSLICE_CHROMIUM) return process.env.WORDSLICE_CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
  } catch {
    throw new Error("no chromium on PATH (tools/setup.sh installs it); or set WORDSLICE_CHROMIUM");
  }
}

// Headless Chromium from the build folder's playwright-core, without the browser's own calls
// home.
export async function launchBrowser(build) {
  const { chromium } = createRequire(join(build, "node_modules/"))("playwright-core");
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run", "--disable-quic"],
  });
}

// The word list the game judges by, and every start of a word in it.
export const words = new Set(readFileSync(join(here, "../../assets/dictionary"), "utf8").split("\n").filter(Boolean));
const prefixes = new Set();
for (const w of words) for (let i = 1; i <= w.length; ++i) prefixes.add(w.slice(0, i));

// The checks of one test program: each failure is said at once, and all of them at the end.
export class Checks {
  passed = 0;
  failed = 0;
  problems = [];
  check(what, ok, detail = "") {
    if (ok) {
      ++this.passed;
      return true;
    }
    ++this.failed;
    const line = `${what}${detail ? ": " + detail : ""}`;
    this.problems.push(line);
    console.log(`  FAILED ${line}`);
    return false;
  }
}

export const onMenu = (s) => s.scene === "Start" && s.labels["Canvas/PlayMenu/PlayButton/Label"] === "PLAY";
// The first-run guide over the field, which a fresh page's storage shows before the menu.
export const onGuide = (s) => s.scene === "Start" && s.labels["Canvas/Guide/Skip/Label"] === "SKIP";

// A page of the game at `address` in a context of its own (its own storage: another player's
// browser), with the helpers the tests drive it by. `errors` collects what the page threw and
// what it logged as an error.
export async function openGame(browser, address, { viewport, touch = false, context = null } = {}) {
  context ??= await browser.newContext({
    viewport, deviceScaleFactor: touch ? 3 : 1, hasTouch: touch, isMobile: touch,
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(address);
  await page.evaluate(() => window.wordslice.ready);
  const cdp = await context.newCDPSession(page);
  const game = {
    page, context, errors,
    step: (n = 1) => page.evaluate((n) => window.wordslice.step(n), n),
    state: () => page.evaluate(() => window.wordslice.state()),
    rect: (path) => page.evaluate((p) => window.wordslice.rect(p), path),
    tiles: () => page.evaluate(() => window.wordslice.tiles()),
    saved: () => page.evaluate(() => window.wordslice.saved()),
    texts: () => page.evaluate(() => window.wordslice.texts()),
    async reload() {
      await page.reload();
      await page.evaluate(() => window.wordslice.ready);
    },
    // A finger: down, moves, up, with one frame after each.
    async finger(points) {
      for (let i = 0; i < points.length; ++i) {
        const [x, y] = points[i];
        await cdp.send("Input.dispatchTouchEvent", { type: i ? "touchMove" : "touchStart", touchPoints: [{ x, y }] });
        await game.step(1);
      }
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      return game.step(1);
    },
    // Keys pressed one by one for the characters of `text`, then a frame: as a keyboard whose
    // layout has them sends them (a key event whose key is the character).
    async typeKeys(text) {
      for (const c of text) {
        if (/^[\x20-\x7e]$/.test(c)) await page.keyboard.press(c);
        else {
          await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: c, text: c, unmodifiedText: c });
          await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: c });
        }
      }
      return game.step(1);
    },
    // A mouse click on a UI element: press, a frame, release, a frame.
    async click(path) {
      const r = await game.rect(path);
      if (!r) throw new Error(`no active ${path} to click`);
      await page.mouse.move(r.cx, r.cy);
      await page.mouse.down();
      await game.step(1);
      await page.mouse.up();
      return game.step(1);
    },
    async tap(path) {
      const r = await game.rect(path);
      if (!r) throw new Error(`no active ${path} to tap`);
      return game.finger([[r.cx, r.cy]]);
    },
    // Plays the field out: frames until its last box has gone and the menu is back (a tile every
    // 3 s and one every 4 s: 100 boxes in under three minutes), at most `frames` frames.
    async playOut(frames = 24000) {
      let s = await game.state();
      for (let i = 0; i < frames && !onMenu(s); i += 600) s = await game.step(600);
      return s;
    },
    // Frames and real time until the server has told the outcome of a run other than `before`
    // (the number of the last run told until then) and nothing waits to go.
    runTold(before, seconds = 60) {
      return game.settle((t) => t.services.lastRun && t.services.lastRun.run !== before &&
                                !t.services.runChecking && t.services.waiting === 0, seconds);
    },
    // Steps until `ready(state)` holds, at most `frames` frames.
    async until(ready, frames = 600) {
      let s = await game.state();
      for (let i = 0; i < frames && !ready(s); i += 5) s = await game.step(5);
      return s;
    },
    // Steps frames while real time passes too, for what waits on the network: until
    // `ready(state)` holds or `seconds` have gone by. Each round is `frames` frames, then a
    // short real pause so that the browser's answers come in.
    async settle(ready, seconds = 20, frames = 6) {
      const end = Date.now() + seconds * 1000;
      let s = await game.state();
      while (!ready(s) && Date.now() < end) {
        await page.waitForTimeout(25);
        s = await game.step(frames);
      }
      return s;
    },
    // Slices tiles of the field in play with a finger, each keeping the word a start of some
    // word of the list, until it is one (and not one of `found`, which would score nothing) or
    // two minutes of game time have passed; returns what the word is then. A tile near the top
    // of its flight moves slowly: it is cut there. A start that no tile has carried on for 15 s
    // is submitted (a wrong word, which clears it) and the slicing begins again.
    async sliceAWord(screenHeight, found = new Set()) {
      let word = "";
      let grown = 0;  // the frame the word last grew at
      const cut = new Set();
      const done = () => word.length >= 2 && words.has(word) && !found.has(word);
      for (let frame = 0; frame < 120 * 60 && !done(); frame += 2) {
        await game.step(2);
        if (word && frame - grown > 15 * 60) {
          await page.keyboard.press("Enter");
          const s = await game.step(2);
          word = (s.labels["Canvas/Hud/Word"] || "").toLowerCase();
          grown = frame;
        }
        for (const t of await game.tiles()) {
          const key = `${t.letter}@${Math.round(t.gameX)}`;
          const next = word + t.letter.toLowerCase();
          if (cut.has(key) || !t.letter || !prefixes.has(next) || t.depth <= 0) continue;
          const previous = (await game.tiles()).find((u) => u.letter === t.letter);
          if (!previous || previous.y > screenHeight * 0.55 || previous.y < 120) continue;
          const y = previous.y;
          const s = await game.finger([[previous.x - 70, y], [previous.x - 20, y], [previous.x + 20, y], [previous.x + 70, y]]);
          cut.add(key);
          const shown = (s.labels["Canvas/Hud/Word"] || "").toLowerCase();
          if (shown !== word) grown = frame;
          if (shown === next) word = next;
          else if (shown !== word) word = shown;  // the blade caught another tile too
          break;
        }
      }
      return word;
    },
  };
  return game;
}

// What a browser test program over the build folder (its first argument, build/web by default)
// starts with: the folders, its tally of checks and a browser.
export async function startTest(argv) {
  const build = resolve(argv[2] || join(here, "../../build/web"));
  const artefacts = join(build, "artefacts");
  mkdirSync(artefacts, { recursive: true });
  const checks = new Checks();
  return { build, site: join(build, "site"), artefacts, checks, check: checks.check.bind(checks),
           browser: await launchBrowser(build) };
}
