// The web build in a real browser: headless Chromium, driven by playwright-core, plays the page
// served from the build folder. It slices tiles into a word with a finger, submits it, reloads
// and checks that the score and the coins shown are the stored ones; then it plays a round of
// the letter wheel. It saves screenshots at a phone's and a desktop's size as artefacts and
// reports how long the page took to its first frame and how fast it paints.
//
//   node web/test/browser_test.mjs BUILD_FOLDER      (the web preset's build/web)
//
// The page runs its frames itself; for the play the test stops that (the page's test hook,
// window.wordslice.manual) and steps frames of 1/60 s between its touches, so that the same
// seed always deals the same tiles. Chromium is found on PATH, or at $WORDSLICE_CHROMIUM.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "../serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] || join(here, "../../build/web"));
const site = join(build, "site");
const artefacts = join(build, "artefacts");
mkdirSync(artefacts, { recursive: true });
const { chromium } = createRequire(join(build, "node_modules/"))("playwright-core");

function chromiumPath() {
  if (process.env.WORDSLICE_CHROMIUM) return process.env.WORDSLICE_CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
  } catch {
    throw new Error("no chromium on PATH (tools/setup.sh installs it); or set WORDSLICE_CHROMIUM");
  }
}

// The word list the game judges by, and every start of a word in it.
const words = new Set(readFileSync(join(here, "../../assets/dictionary"), "utf8").split("\n").filter(Boolean));
const prefixes = new Set();
for (const w of words) for (let i = 1; i <= w.length; ++i) prefixes.add(w.slice(0, i));

let passed = 0, failed = 0;
const problems = [];
function check(what, ok, detail = "") {
  if (ok) ++passed;
  else {
    ++failed;
    problems.push(`${what}${detail ? ": " + detail : ""}`);
    console.log(`  FAILED ${what}${detail ? ": " + detail : ""}`);
  }
}

// A page of the game with the helpers the test drives it by.
async function openGame(browser, viewport, touch, query) {
  const context = await browser.newContext({
    viewport, deviceScaleFactor: touch ? 3 : 1, hasTouch: touch, isMobile: touch,
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(url + query);
  await page.evaluate(() => window.wordslice.ready);
  const cdp = await context.newCDPSession(page);
  const game = {
    page, context, errors,
    step: (n = 1) => page.evaluate((n) => window.wordslice.step(n), n),
    state: () => page.evaluate(() => window.wordslice.state()),
    rect: (path) => page.evaluate((p) => window.wordslice.rect(p), path),
    tiles: () => page.evaluate(() => window.wordslice.tiles()),
    saved: () => page.evaluate(() => window.wordslice.saved()),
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
    // Steps until `ready(state)` holds, at most `frames` frames.
    async until(ready, frames = 600) {
      let s = await game.state();
      for (let i = 0; i < frames && !ready(s); i += 5) s = await game.step(5);
      return s;
    },
  };
  return game;
}

const onMenu = (s) => s.scene === "Start" && s.labels["Canvas/PlayMenu/PlayButton/Label"] === "PLAY";
// The first-run guide over the field, which a fresh page's storage shows before the menu.
const onGuide = (s) => s.scene === "Start" && s.labels["Canvas/Guide/Skip/Label"] === "SKIP";

const executablePath = chromiumPath();
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--no-first-run", "--disable-quic"],
});
const { server, url } = await serve(site);
const report = {};
try {
  // --- the slicing field on a phone, with a finger ---------------------------------------------
  console.log("slicing field, 390 x 844, touch");
  const phone = await openGame(browser, { width: 390, height: 844 }, true, "?seed=3&manual");
  let s = await phone.until(onGuide);
  check("the first-run guide shows after the splash on a fresh page", onGuide(s), `scene ${s.scene}`);
  await phone.page.screenshot({ path: join(artefacts, "guide-390x844.png") });
  s = await phone.tap("Canvas/Guide/Skip");  // a player who skips it with one tap
  check("SKIP leads to the menu and the guide counts as seen",
        onMenu(s) && !onGuide(s) && s.store.guideSeen === 1, JSON.stringify(s.store));
  check("the menu shows after the splash", onMenu(s), `scene ${s.scene}`);
  await phone.page.screenshot({ path: join(artefacts, "menu-390x844.png") });
  s = await phone.tap("Canvas/PlayMenu/PlayButton");

  // Slice tiles whose letters keep the word a start of some word of the list, until it is one.
  let word = "";
  const cut = new Set();
  for (let frame = 0; frame < 60 * 60 && !(word.length >= 2 && words.has(word)); frame += 2) {
    s = await phone.step(2);
    const tiles = await phone.tiles();
    // A tile near the top of its flight moves slowly: cut it there.
    for (const t of tiles) {
      const key = `${t.letter}@${Math.round(t.gameX)}`;
      const next = word + t.letter.toLowerCase();
      if (cut.has(key) || !t.letter || !prefixes.has(next) || t.depth <= 0) continue;
      const previous = (await phone.tiles()).find((u) => u.letter === t.letter);
      if (!previous || previous.y > 844 * 0.55 || previous.y < 120) continue;
      const y = previous.y;
      s = await phone.finger([[previous.x - 70, y], [previous.x - 20, y], [previous.x + 20, y], [previous.x + 70, y]]);
      cut.add(key);
      const shown = (s.labels["Canvas/Hud/Word"] || "").toLowerCase();
      if (shown === next) word = next;
      else if (shown !== word) word = shown;  // the blade caught another tile too
      break;
    }
  }
  check("a finger drag slices tiles into a word", word.length >= 2 && words.has(word), `word "${word}"`);
  await phone.page.screenshot({ path: join(artefacts, "play-390x844.png") });

  const before = (await phone.state()).store;
  await phone.page.keyboard.press("Enter");  // the desktop's Enter: submit the word
  s = await phone.step(30);
  const scored = s.store.BestScore ?? 0;
  check("the word scores 10 points a letter", scored === (before.BestScore ?? 0) + 10 * word.length,
        `${before.BestScore ?? 0} then ${scored} for "${word}"`);
  const saved = await phone.saved();
  check("the browser's storage holds the score", saved?.values?.BestScore === scored,
        JSON.stringify(saved?.values));
  const coinsBefore = s.store.Coins;

  await phone.page.reload();
  await phone.page.evaluate(() => window.wordslice.ready);
  s = await phone.until((t) => onMenu(t) || onGuide(t));
  check("after a reload the guide, once seen, does not show again", onMenu(s) && !onGuide(s),
        `scene ${s.scene}`);
  const stored = (await phone.saved()).values;
  check("after a reload the score shown is the stored one",
        s.labels["Canvas/Hud/BestScore"] === String(stored.BestScore) && stored.BestScore === scored,
        `shown ${s.labels["Canvas/Hud/BestScore"]}, stored ${stored.BestScore}`);
  check("after a reload the coins shown are the stored ones",
        s.labels["Canvas/Hud/Coins"] === `Coins: ${stored.Coins}` && stored.Coins === coinsBefore,
        `shown ${s.labels["Canvas/Hud/Coins"]}, stored ${stored.Coins}, before ${coinsBefore}`);
  check("the found word is kept", Object.entries(stored).some(([k, v]) => k.startsWith("Wordz") && v.includes(word)),
        JSON.stringify(stored));
  // The game services keep the score on their leaderboard, in storage of their own.
  const services = await phone.page.evaluate(
      () => JSON.parse(window.localStorage.getItem("wordslice.services") || "null"));
  check("the leaderboard in the browser's storage holds the score",
        (services?.scores ?? []).some((r) => r.score === scored),
        JSON.stringify(services));
  // A hidden tab pauses play, as a window that loses the focus does; showing it again resumes
  // nothing until the player taps RESUME.
  s = await phone.tap("Canvas/PlayMenu/PlayButton");
  s = await phone.step(10);
  const setHidden = (hidden) => phone.page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  s = await phone.step(2);
  const paused = (state) => state.labels["Canvas/PausePanel/Paused"] === "PAUSED";
  check("a hidden tab pauses play", paused(s), JSON.stringify(s.labels));
  const boxes = s.store.Box;
  await setHidden(false);
  s = await phone.step(300);
  check("showing the tab again resumes nothing", paused(s) && s.store.Box === boxes,
        `paused ${paused(s)}, boxes ${boxes} then ${s.store.Box}`);
  s = await phone.tap("Canvas/PausePanel/ResumeButton");
  check("RESUME resumes play", !paused(s), JSON.stringify(s.labels));
  check("no errors on the phone page", phone.errors.length === 0, phone.errors.join(" | "));
  await phone.context.close();

  // --- the word book of thirty found words, scrolled by the keys and the mouse wheel -----------
  console.log("word book, 1280 x 800, keys and wheel");
  const reader = await openGame(browser, { width: 1280, height: 800 }, false, "?seed=5&manual");
  const values = { firsttime: 1, guideSeen: 1, Box: 100, Coins: 10, numberOfWords: 30 };
  for (let i = 0; i < 30; ++i) values[`Wordz${i}`] = `word${String(i).padStart(2, "0")}`;
  await reader.page.evaluate((v) => localStorage.setItem("wordslice.store", JSON.stringify({ version: 1, values: v })), values);
  await reader.page.reload();
  await reader.page.evaluate(() => window.wordslice.ready);
  s = await reader.until(onMenu);
  await reader.click("Canvas/PlayMenu/BookButton");
  s = await reader.until((t) => t.scene === "Book", 60);
  const place = (t) => t.labels["Canvas/Place"];
  check("the word book lists the stored words", place(s) === "1–13 of 30" &&
        s.labels["Canvas/List/Row0/Word"] === "word00", `${place(s)}, first ${s.labels["Canvas/List/Row0/Word"]}`);
  const list = await reader.rect("Canvas/List");
  await reader.page.mouse.move(list.cx, list.cy);
  const moves = [
    ["PageDown", "14–26 of 30"], ["ArrowUp", "13–25 of 30"], ["End", "18–30 of 30"],
    ["wheel up", "15–27 of 30"], ["Home", "1–13 of 30"], ["wheel down", "4–16 of 30"],
  ];
  for (const [move, want] of moves) {
    if (move.startsWith("wheel")) await reader.page.mouse.wheel(0, move === "wheel up" ? -100 : 100);
    else await reader.page.keyboard.press(move);
    s = await reader.step(1);
    check(`${move} scrolls the word book`, place(s) === want, `${move}: ${place(s)}, wanted ${want}`);
  }
  check("no errors on the word book's page", reader.errors.length === 0, reader.errors.join(" | "));
  await reader.context.close();

  // --- a desktop window: timing, then the letter wheel with the mouse --------------------------
  console.log("letter wheel, 1280 x 800, mouse");
  const desk = await openGame(browser, { width: 1280, height: 800 }, false, "?seed=217");
  await desk.page.waitForTimeout(3000);  // frames run by the page itself
  report.timing = await desk.page.evaluate(() => window.wordslice.timing());
  report.navigation = await desk.page.evaluate(() => {
    const n = performance.getEntriesByType("navigation")[0];
    return { domContentLoadedMs: n?.domContentLoadedEventEnd, loadMs: n?.loadEventEnd };
  });
  check("the page paints frames by itself", report.timing.painted > 30, JSON.stringify(report.timing));
  await desk.page.evaluate(() => window.wordslice.manual(true));
  s = await desk.until(onGuide);
  s = await desk.click("Canvas/Guide/Skip");  // the fresh page's guide, skipped with the mouse
  s = await desk.until(onMenu);
  await desk.page.screenshot({ path: join(artefacts, "menu-1280x800.png") });
  s = await desk.click("Canvas/PlayMenu/WheelButton");
  s = await desk.until((t) => t.scene === "Wheel", 120);
  check("the letter wheel opens", s.scene === "Wheel", `scene ${s.scene}`);
  // As on the desktop: the wheel's end menu starts a new game on the field, whose menu leads
  // back to a fresh wheel; then a letter count, a pull, and the dealt word submitted.
  await desk.click("Canvas/EndMenu/NewGameButton");
  s = await desk.until(onMenu, 120);
  await desk.click("Canvas/PlayMenu/WheelButton");
  s = await desk.until((t) => t.scene === "Wheel" && !t.labels["Canvas/EndMenu/Title"], 120);
  check("a new wheel is dealt", s.scene === "Wheel", `scene ${s.scene}`);
  await desk.click("Canvas/Cabinet/CountButton");
  await desk.click("Canvas/PullButton");
  s = await desk.step(60);
  const scoreBefore = s.store.score ?? 0;
  const dealt = [1, 2, 3, 4, 5].map((i) => s.labels[`Canvas/Cabinet/Slot${i}/Letter`] ?? "").join("").toLowerCase();
  check("the pull deals four letters", /^[a-z]{4}$/.test(dealt), `dealt "${dealt}"`);
  s = await desk.click("Canvas/Cabinet/WordButton");
  s = await desk.step(6);
  // The dealt letters are judged against the word list: a word is shown with its points and
  // they are added to the wheel's score; anything else scores nothing.
  const result = s.labels["Canvas/Cabinet/Result"] ?? "";
  if (words.has(dealt)) {
    const points = /^(\w+) - (\d+)$/.exec(result);
    check("the wheel's word is judged a word", points && points[1] === dealt, `result "${result}"`);
    check("its points are stored", points && s.store.score === scoreBefore + Number(points[2]),
          `score ${scoreBefore} then ${s.store.score}`);
  } else {
    check("letters that are no word are judged so", result === "" && s.store.score === scoreBefore,
          `"${dealt}": result "${result}", score ${scoreBefore} then ${s.store.score}`);
  }
  check("the wheel shows the stored score", s.labels["Canvas/WheelScore"] === `Score: ${s.store.score}`,
        `shown ${s.labels["Canvas/WheelScore"]}, stored ${s.store.score}`);
  await desk.page.screenshot({ path: join(artefacts, "wheel-1280x800.png") });
  check("no errors on the desktop page", desk.errors.length === 0, desk.errors.join(" | "));
  await desk.context.close();

  // --- storage that refuses: said once, play goes on ------------------------------------------
  console.log("storage refused");
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(() => {
    Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); };
  });
  const page = await context.newPage();
  await page.goto(url + "?seed=5");
  await page.evaluate(() => window.wordslice.ready);
  await page.waitForTimeout(3000);
  const refused = await page.evaluate(() => ({ notice: window.wordslice.notice(), state: window.wordslice.state() }));
  check("full storage is said on the page", /nothing more is saved/.test(refused.notice || ""), refused.notice);
  check("play goes on in memory", refused.state.scene === "Start" && refused.state.store.Coins === 10,
        JSON.stringify(refused.state.store));
  await context.close();
} catch (e) {
  check("the browser test ran to its end", false, e.stack || String(e));
} finally {
  await browser.close();
  server.close();
}

const t = report.timing || {};
console.log(`first frame ${Math.round(t.firstFrameMs ?? -1)} ms after navigation; ${(t.fps ?? 0).toFixed(1)} frames a second`);
writeFileSync(join(artefacts, "browser_test.json"), JSON.stringify({ passed, failed, problems, ...report }, null, 2));
console.log(`screenshots and timings in ${artefacts}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
