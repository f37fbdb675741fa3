// The web page on three phones, held upright, with a finger (three device pixels a CSS pixel):
// the game fills the screen, no bars; every control on the menu, in play, on the pause panel,
// the word book, the settings and the letter wheel is at least 44 x 44 CSS pixels; QUIT is not
// offered (a page is closed as any other) and no key's name is shown before a key is used.
// Screenshots of each size go to the artefacts, and every control's size to
// artefacts/phone_controls.json.
//
//   node web/test/phone_test.mjs BUILD_FOLDER      (the web preset's build/web)
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { serve } from "../serve.mjs";
import { onMenu, openGame, startTest } from "./game_page.mjs";

const { site, artefacts, checks, check, browser } = await startTest(process.argv);
const { server, url } = await serve(site);
const sizes = {};
const THUMB = 44;

// A returning player's store: past the guide, with found words for the word book.
const values = { firsttime: 1, guideSeen: 1, Box: 100, Coins: 250, BestScore: 1200, numberOfWords: 40 };
for (let i = 0; i < 40; ++i) values[`Wordz${i}`] = ["slice", "word", "tiles", "blade"][i % 4] + "abcdefghij"[i % 10];

try {
  for (const [width, height] of [[390, 844], [360, 800], [412, 915]]) {
    const size = `${width}x${height}`;
    console.log(`phone ${size}`);
    const phone = await openGame(browser, url + "?seed=5&manual", { viewport: { width, height }, touch: true });
    await phone.page.evaluate((v) => localStorage.setItem("wordslice.store", JSON.stringify({ version: 1, values: v })), values);
    await phone.reload();
    await phone.page.evaluate(() => window.wordslice.manual(true));
    let s = await phone.until(onMenu, 600);
    check(`${size}: the menu shows`, onMenu(s), `scene ${s.scene}`);

    // No bars: the canvas is the whole page, and its corners are the game's own colours.
    const fill = await phone.page.evaluate(() => {
      const c = document.getElementById("game");
      const r = c.getBoundingClientRect();
      const ctx = c.getContext("2d");
      const at = (x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      return { w: r.width, h: r.height, pixels: c.width, corners: [at(1, 1), at(c.width - 2, c.height - 2)] };
    });
    check(`${size}: the canvas fills the page`, fill.w === width && fill.h === height && fill.pixels === width * 3,
          JSON.stringify(fill));
    check(`${size}: no black bar at the top or the bottom`,
          fill.corners.every((p) => p[0] + p[1] + p[2] > 12), JSON.stringify(fill.corners));
    await phone.page.screenshot({ path: join(artefacts, `phone-menu-${size}.png`), scale: "css" });

    const measured = [];
    const measure = async (where) => {
      for (const c of await phone.page.evaluate(() => window.wordslice.controls())) {
        measured.push({ where, path: c.path, w: Math.round(c.w * 10) / 10, h: Math.round(c.h * 10) / 10 });
        check(`${size}: ${where} ${c.path} fits a thumb`, c.w >= THUMB - 0.5 && c.h >= THUMB - 0.5,
              `${c.w.toFixed(1)} x ${c.h.toFixed(1)} CSS px`);
      }
    };
    await measure("menu");
    check(`${size}: QUIT is not offered on a page`, (await phone.rect("Canvas/PlayMenu/QuitButton")) === null);
    const shown = await phone.texts();
    check(`${size}: no key's name before a key is used`,
          !shown.some((t) => /\b(Escape|Enter|Backspace|F11)\b/.test(t)), shown.join(" | "));

    s = await phone.tap("Canvas/PlayMenu/PlayButton");
    s = await phone.step(30);
    await measure("play");
    await phone.page.screenshot({ path: join(artefacts, `phone-play-${size}.png`), scale: "css" });
    s = await phone.tap("Canvas/PauseButton");
    await measure("pause");
    s = await phone.tap("Canvas/PausePanel/ResumeButton");

    // The word book, the settings and the letter wheel, from the main menu's scenes.
    for (const [scene, opener] of [["Book", "Canvas/PlayMenu/BookButton"], ["Settings", "Canvas/PlayMenu/SettingsButton"],
                                   ["Wheel", "Canvas/PlayMenu/WheelButton"]]) {
      await phone.reload();
      await phone.page.evaluate(() => window.wordslice.manual(true));
      s = await phone.until(onMenu, 600);
      s = await phone.tap(opener);
      s = await phone.until((t) => t.scene === scene, 120);
      check(`${size}: ${scene} opens`, s.scene === scene, `scene ${s.scene}`);
      await phone.step(10);
      await measure(scene);
      if (width === 390) await phone.page.screenshot({ path: join(artefacts, `phone-${scene.toLowerCase()}-${size}.png`), scale: "css" });
    }
    sizes[size] = measured;
    check(`${size}: no errors on the page`, phone.errors.length === 0, phone.errors.join(" | "));
    await phone.context.close();
  }
} catch (e) {
  check("the phone test ran to its end", false, e.stack || String(e));
} finally {
  await browser.close();
  server.close();
}

writeFileSync(join(artefacts, "phone_controls.json"), JSON.stringify(sizes, null, 1) + "\n");
console.log(`${checks.passed} passed, ${checks.failed} failed`);
process.exit(checks.failed ? 1 : 0);
