// The web build in a real browser: headless Chromium, driven by playwright-core, plays the page
// served from the build folder. It slices tiles into a word with a finger, submits it, reloads
// and checks that the score and the coins shown are the stored ones; then it plays a round of
// the letter wheel. It saves screenshots at a phone's and a desktop's size as artefacts and
// reports how long the page took to its first frame and how fast it paints. The page is served
// by web/serve.mjs, which has no game services: the page plays the local profile.
//
//   node web/test/browser_test.mjs BUILD_FOLDER      (the web preset's build/web)
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { serve } from "../serve.mjs";
import { onGuide, onMenu, openGame, startTest, words } from "./game_page.mjs";

const { site, artefacts, checks, check, browser } = await startTest(process.argv);
const { server, url } = await serve(site);
const report = {};
try {
  // --- the slicing field on a phone, with a finger ---------------------------------------------
  console.log("slicing field, 390 x 844, touch");
  const phone = await openGame(browser, url + "?seed=3&manual", { viewport: { width: 390, height: 844 }, touch: true });
  let s = await phone.until(onGuide);
  check("the first-run guide shows after the splash on a fresh page", onGuide(s), `scene ${s.scene}`);
  check("with no game services at its origin the page plays the local profile",
        s.services.online === false && s.services.server === "", JSON.stringify(s.services));
  await phone.page.screenshot({ path: join(artefacts, "guide-390x844.png") });
  s = await phone.tap("Canvas/Guide/Skip");  // a player who skips it with one tap
  check("SKIP leads to the menu and the guide counts as seen",
        onMenu(s) && !onGuide(s) && s.store.guideSeen === 1, JSON.stringify(s.store));
  check("the menu shows after the splash", onMenu(s), `scene ${s.scene}`);
  const music = () => phone.page.evaluate(() => window.wordslice.music());
  let heard = await music();
  check("once the player has tapped, the menu's loop plays under the player's volume",
        heard.playing === "music_menu" && heard.level > 0 && heard.level <= 1, JSON.stringify(heard));
  await phone.page.screenshot({ path: join(artefacts, "menu-390x844.png") });
  s = await phone.tap("Canvas/PlayMenu/PlayButton");

  const word = await phone.sliceAWord(844);
  check("a finger drag slices tiles into a word", word.length >= 2 && words.has(word), `word "${word}"`);
  heard = await music();
  check("in play the field's loop takes over", heard.playing === "music_play" && heard.level > 0,
        JSON.stringify(heard));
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

  await phone.reload();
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
  const reader = await openGame(browser, url + "?seed=5&manual", { viewport: { width: 1280, height: 800 } });
  const values = { firsttime: 1, guideSeen: 1, Box: 100, Coins: 10, numberOfWords: 30 };
  for (let i = 0; i < 30; ++i) values[`Wordz${i}`] = `word${String(i).padStart(2, "0")}`;
  await reader.page.evaluate((v) => localStorage.setItem("wordslice.store", JSON.stringify({ version: 1, values: v })), values);
  await reader.reload();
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
  const desk = await openGame(browser, url + "?seed=217", { viewport: { width: 1280, height: 800 } });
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
  const scoreBefore = s.store.BestScore ?? 0;
  const dealt = [1, 2, 3, 4, 5].map((i) => s.labels[`Canvas/Cabinet/Slot${i}/Letter`] ?? "").join("").toLowerCase();
  check("the pull deals four letters", /^[a-z]{4}$/.test(dealt), `dealt "${dealt}"`);
  s = await desk.click("Canvas/Cabinet/WordButton");
  s = await desk.step(6);
  // The dealt letters are judged against the word list: a word is shown with its points and
  // they are added to the cumulative score (the wheel's own score stays as a new game set it);
  // anything else scores nothing.
  const result = s.labels["Canvas/Cabinet/Result"] ?? "";
  if (words.has(dealt)) {
    const points = /^(\w+) - (\d+)$/.exec(result);
    check("the wheel's word is judged a word", points && points[1] === dealt, `result "${result}"`);
    check("its points are stored", points && s.store.BestScore === scoreBefore + Number(points[2]),
          `score ${scoreBefore} then ${s.store.BestScore}`);
  } else {
    check("letters that are no word are judged so", result === "" && (s.store.BestScore ?? 0) === scoreBefore,
          `"${dealt}": result "${result}", score ${scoreBefore} then ${s.store.BestScore}`);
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
const { passed, failed, problems } = checks;
writeFileSync(join(artefacts, "browser_test.json"), JSON.stringify({ passed, failed, problems, ...report }, null, 2));
console.log(`screenshots and timings in ${artefacts}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
