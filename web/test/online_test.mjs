// The web page online: a real wordslice-server serves the built page on its own origin
// (--site) and is its game services. Two browser contexts are two players, each with a key made
// in its own storage and a name typed on the settings screen: each scores a word, and each sees
// the other on the LEADERBOARD screen. A reload keeps the player (the same number on the board,
// not a second one). Then the server is killed mid-game: a word scored meanwhile waits in the
// browser's storage, and once the server is started again on the same database and port, it is
// delivered and counted once. Between the two, the desktop game (the same build's program,
// beside the server) plays a word on the same server: it sees both browser players on its
// LEADERBOARD, and a browser player sees it on theirs. Then a browser player plays the field to
// its last box, and the server, which plays that run again with the game's own code, says it is
// verified and keeps the browser's values as the player's progress. Two more browser players
// play the day's challenge to its card, SHARE it, and both see the one board of the day that the
// server ranked from their replayed runs. Last, a browser without
// Ed25519 plays on unsigned, and ?services= with nothing plays the local profile.
//
//   node web/test/online_test.mjs BUILD_FOLDER SERVER_PROGRAM
//      (the web preset's build/web; a desktop build's wordslice-server, build/ci's by default)
//
// The server listens on 127.0.0.1 only, on a port it picks, with its database in a temporary
// folder removed at the end; it is killed when the test ends, however it ends.
import { spawn, spawnSync } from "node:child_process";
import { createPrivateKey, createPublicKey } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Checks, launchBrowser, onGuide, onMenu, openGame, words } from "./game_page.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] || join(here, "../../build/web"));
const program = resolve(process.argv[3] || join(here, "../../build/ci/wordslice-server"));
const site = join(build, "site");
if (!existsSync(program)) {
  console.log(`no ${program}: build the desktop's wordslice-server first (./test builds ci's)`);
  process.exit(1);
}
// The game's one leaderboard, as the server knows it without a config.
const desktopProgram = join(dirname(program), "wordslice");
const board = /kLeaderboardId = "([^"]+)"/.exec(readFileSync(join(here, "../../game/settings.h"), "utf8"))[1];
const scoresRoute = "/v1/leaderboards/{id}/scores";

// One wordslice-server process on a database file that outlives it.
class GameServer {
  constructor(db) {
    this.db = db;
    this.process = null;
    this.url = null;
    this.port = 0;
    this.log = "";
  }

  // Starts it (on the port it had, when it had one) and waits for its ready line.
  start() {
    // The game's board ranking reported scores, as this test counts them (the default config's
    // board ranks only the runs the server replayed).
    const child = spawn(program, ["--site", site, "--listen", `127.0.0.1:${this.port}`, "--db", this.db,
                                  "--config", join(here, "../../tests/server/claimed_scores.json")],
                        { stdio: ["ignore", "pipe", "pipe"] });
    this.process = child;
    child.stderr.on("data", (d) => { this.log += d; });
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error(`wordslice-server did not start:\n${this.log}`)), 20000);
      let out = "";
      child.stdout.on("data", (d) => {
        out += d;
        const ready = /wordslice-server: listening on (http:\/\/127\.0\.0\.1:(\d+))/.exec(out);
        if (ready && !this.url) {
          clearTimeout(timer);
          this.url = ready[1];
          this.port = Number(ready[2]);
          ok(this.url);
        } else if (ready && ready[1] === this.url) {
          clearTimeout(timer);
          ok(this.url);
        }
      });
      child.once("exit", (code) => {
        clearTimeout(timer);
        fail(new Error(`wordslice-server ended (${code}) before it was ready:\n${out}${this.log}`));
      });
    });
  }

  // Ends it as a crash would: no clean shutdown.
  async kill() {
    if (!this.process || this.process.exitCode !== null) return;
    const gone = new Promise((ok) => this.process.once("exit", ok));
    this.process.kill("SIGKILL");
    await gone;
  }

  async json(path) {
    const answer = await fetch(this.url + path);
    if (answer.status !== 200) throw new Error(`${path}: ${answer.status} ${await answer.text()}`);
    return answer.json();
  }

  top() {
    return this.json(`/v1/leaderboards/${board}/top?limit=100`);
  }

  // How many score reports this process has answered with 200 since it started.
  async scoresAnswered() {
    const metrics = await (await fetch(this.url + "/metrics")).text();
    const line = metrics.split("\n").find((l) => l.startsWith(`wordslice_requests_total{route="${scoresRoute}",status="200"}`));
    return line ? Number(line.split(" ").pop()) : 0;
  }
}

// A number as the services' screens show it, its digits grouped by threes: "1,746,080".
const numberOf = (text) => Number(text.replaceAll(",", ""));
const groupedText = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");

// The leaderboard screen's rows as the services show them: "3. Ana Lee 1,120 2026-12-26 (you)".
function rowsOf(lines) {
  const rows = [];
  for (const line of lines.slice(2)) {
    const mine = line.endsWith(" (you)");
    const cells = (mine ? line.slice(0, -" (you)".length) : line).split(" ");
    if (cells.length < 4 || !/^[\d,]+\.$/.test(cells[0])) continue;
    rows.push({ rank: numberOf(cells[0].slice(0, -1)), name: cells.slice(1, -2).join(" "),
                score: numberOf(cells.at(-2)), mine });
  }
  return rows;
}

// The Ed25519 public key of a 32-byte seed as RFC 8032 (and libsodium's
// crypto_sign_seed_keypair) makes it, by this computer's own crypto rather than the browser's.
const PKCS8_SEED = Buffer.from("302e020100300506032b657004220420", "hex");
function publicKeyOf(seed) {
  const key = createPrivateKey({ key: Buffer.concat([PKCS8_SEED, seed]), format: "der", type: "pkcs8" });
  return Buffer.from(createPublicKey(key).export({ format: "jwk" }).x, "base64url");
}

const checks = new Checks();
const check = checks.check.bind(checks);
const folder = mkdtempSync(join(tmpdir(), "wordslice-online-"));
const server = new GameServer(join(folder, "server.db"));
const signedIn = (s) => s.services.status.startsWith("Signed in as");
const phone = { viewport: { width: 390, height: 844 }, touch: true };
let browser = null;
try {
  // RFC 8032's first test vector, so that the comparison below stands on a known answer.
  check("this computer's Ed25519 gives RFC 8032's public key",
        publicKeyOf(Buffer.from("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", "hex"))
          .toString("hex") === "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  await server.start();
  console.log(`wordslice-server on ${server.url}`);
  browser = await launchBrowser(build);

  // --- two players, each in a browser of their own, each scoring a word -----------------------
  console.log("two players score a word each");
  const players = [];
  for (const [name, seed, playerName] of [["first", 3, "Ana Lee"], ["second", 7, "Zoë"]]) {
    const game = await openGame(browser, `${server.url}/?seed=${seed}&manual`, phone);
    players.push(game);
    game.name = name;
    game.playerName = playerName;
    let s = await game.until(onGuide);
    check(`the ${name} player's page names its own origin as the game services`,
          s.services.online && s.services.server === server.url, JSON.stringify(s.services));
    s = await game.settle(signedIn);
    check(`the ${name} player is signed in by a key made in the browser`, signedIn(s), s.services.status);
    const online = (await game.saved()).online?.values ?? {};
    const seedBytes = Buffer.from(online["device seed"] ?? "", "base64");
    check(`the ${name} player's key is RFC 8032's public key of the seed kept, as the desktop makes it`,
          seedBytes.length === 32 &&
            publicKeyOf(seedBytes).equals(Buffer.from(online["device key"] ?? "", "base64")),
          JSON.stringify(Object.keys(online)));

    // The name typed on the settings screen, key by key as a keyboard sends it: Backspace takes
    // the given name off, Enter keeps the new one, and the server is told at once.
    await game.tap("Canvas/Guide/Skip");
    await game.tap("Canvas/PlayMenu/SettingsButton");
    s = await game.until((t) => t.scene === "Settings", 60);
    await game.tap("Canvas/Online/Account/NameField");
    for (const _ of s.services.player) await game.page.keyboard.press("Backspace");
    await game.typeKeys(playerName);
    await game.page.keyboard.press("Enter");
    const signedInAs = (t) => t.services.status === `Signed in as ${playerName}` ||
      t.services.status.startsWith(`Signed in as ${playerName};`);
    s = await game.settle(signedInAs);
    check(`the ${name} player's name typed on the settings screen is the account's`,
          s.services.player === playerName && signedInAs(s),
          `${JSON.stringify(s.services)}; ${s.labels["Canvas/Online/Account/Message"]}`);
    await game.tap("Canvas/BackButton");
    s = await game.until(onMenu, 60);
    await game.tap("Canvas/PlayMenu/PlayButton");
    const word = await game.sliceAWord(phone.viewport.height);
    check(`the ${name} player slices a word`, words.has(word), `word "${word}"`);
    await game.page.keyboard.press("Enter");
    s = await game.step(30);
    game.best = s.store.BestScore;
    s = await game.settle((t) => t.services.waiting === 0);
    check(`the ${name} player's score reaches the server`, s.services.waiting === 0,
          JSON.stringify(s.services));
    // The board's row of this player is the one that was not there before.
    const top = await server.top();
    const known = new Set(players.slice(0, -1).map((p) => p.number));
    const row = top.rows.find((r) => !known.has(r.player));
    game.number = row?.player;
    check(`the server's board holds the ${name} player's best, under their name`,
          top.total === players.length && row?.score === game.best && row?.name === playerName,
          `best ${game.best}, board ${JSON.stringify(top)}`);
  }

  // --- after a reload each still is the same player, and sees the other on the board ----------
  console.log("a reload, then the LEADERBOARD screen");
  for (const [game, other] of [[players[0], players[1]], [players[1], players[0]]]) {
    await game.reload();
    let s = await game.until(onMenu);
    s = await game.settle(signedIn);
    check(`after a reload the ${game.name} player signs in again`, signedIn(s), s.services.status);
    await game.tap("Canvas/PlayMenu/LeaderboardButton");
    const fresh = (t) => /players?$/.test(t.services.screen[1] ?? "") && rowsOf(t.services.screen).length >= 2;
    s = await game.settle(fresh);
    const rows = rowsOf(s.services.screen);
    const top = await server.top();
    const numberAt = (rank) => top.rows.find((r) => r.rank === rank)?.player;
    const mine = rows.filter((r) => r.mine), others = rows.filter((r) => !r.mine);
    check(`the ${game.name} player's own row is marked, with their score and the same player number`,
          mine.length === 1 && mine[0].score === game.best && numberAt(mine[0].rank) === game.number,
          `${JSON.stringify(s.services.screen)}; board ${JSON.stringify(top.rows)}`);
    check(`the ${game.name} player sees the ${other.name} player on the board`,
          others.length === 1 && others[0].name === other.playerName && others[0].score === other.best &&
            numberAt(others[0].rank) === other.number,
          JSON.stringify(s.services.screen));
    check("the reload made no second player", top.total === 2, JSON.stringify(top));
    const painted = await game.texts();
    check(`the screen paints the ${other.name} player's name and score`,
          painted.includes(other.playerName) && painted.includes(String(other.best)), JSON.stringify(painted));
    await game.page.keyboard.press("Escape");
    s = await game.step(2);
    check("Escape closes the screen", s.services.screen.length === 0, JSON.stringify(s.services.screen));
  }
  const [first, second] = players;
  check("the second player's page logged no errors", second.errors.length === 0, second.errors.join(" | "));
  await second.context.close();

  // --- a desktop player on the same server: each sees the other ---------------------------------
  console.log("a desktop player on the same server");
  // The desktop's own scenario of a first word (seed 81 cuts VERSO, 50 points), signed in with
  // --services, the field played out and its run taken by the server, then its LEADERBOARD.
  // Presses are pointer downs and ups at the controls (game pixels from the bottom left), as
  // a finger's: the server plays again only what the game was fed.
  const press = (x, y) => [`down ${x} ${y}`, `up ${x} ${y}`];
  const script = join(folder, "desktop.scn");
  writeFileSync(script, [
    "player Desk", `services ${server.url}`, "seed 81", "store desktop.db",
    "wait 2 frames", "wait services", "expect signed-in true", "wait 2s",
    ...press(157.5, 250), "wait 1 frame", ...press(270, 655),  // SKIP, PLAY
    "wait 235 frames", "drag world -6.5 2 0 6.5 2 0 over 3 frames",
    "wait 57 frames", "drag world -6.5 2 0 6.5 2 0 over 8 frames",
    "wait 112 frames", "drag world -6.5 2 0 6.5 2 0 over 8 frames",
    "wait 112 frames", "drag world -6.5 2 0 6.5 2 0 over 8 frames",
    "wait 52 frames", "drag world -6.5 2 0 6.5 2 0 over 8 frames",
    ...press(400, 90), "wait 1 frame", "expect int BestScore == 50", "wait services",
    // The server plays the field's three minutes again before it answers: more than the ten
    // seconds of one wait on a busy machine.
    "wait 180s", "expect int Box <= 0", "wait services", "wait services", "wait services",
    "expect log \"again and took it\"",
    // The summary over the menu, then LEADERBOARD.
    ...press(172.5, 362), "wait 2 frames", ...press(172.5, 362), "wait 2 frames",
    "wait services", "expect screen leaderboard",
    "expect screen-line \"Signed in as Desk - 3 players\"",
    `expect screen-line " ${first.playerName} ${groupedText(first.best)} "`,
    `expect screen-line " ${second.playerName} ${groupedText(second.best)} "`,
    "expect screen-line \" Desk 50 \"", ""].join("\n"));
  const desktop = spawnSync(desktopProgram, ["run", script], { encoding: "utf8", timeout: 120000 });
  check("the desktop player scores on the same server and sees both browser players on its LEADERBOARD",
        desktop.status === 0, `${desktop.status}: ${desktop.stdout}${desktop.stderr}`);
  await first.tap("Canvas/PlayMenu/LeaderboardButton");
  const withDesk = (t) => rowsOf(t.services.screen).some((r) => r.name === "Desk");
  let seen = await first.settle(withDesk);
  const desk = rowsOf(seen.services.screen).find((r) => r.name === "Desk");
  check("the first browser player sees the desktop player on their LEADERBOARD",
        desk?.score === 50 && !desk.mine, JSON.stringify(seen.services.screen));
  await first.page.keyboard.press("Escape");
  seen = await first.step(2);

  // --- the server gone mid-game: the report waits in the browser's storage, then goes once -----
  console.log("the server killed mid-game and started again");
  // Another deal of tiles in the same browser, so that the word is not one already found.
  await first.page.goto(`${server.url}/?seed=11&manual`);
  await first.page.evaluate(() => window.wordslice.ready);
  let s = await first.until(onMenu);
  const found = new Set(Object.entries(s.store).filter(([k]) => k.startsWith("Wordz")).map(([, v]) => v));
  s = await first.tap("Canvas/PlayMenu/PlayButton");
  await server.kill();
  const word = await first.sliceAWord(phone.viewport.height, found);
  check("play goes on with the server gone", words.has(word) && !found.has(word), `word "${word}"`);
  await first.page.keyboard.press("Enter");
  s = await first.step(30);
  const best = s.store.BestScore;
  check("the word adds to the best score", best > first.best, `${first.best} then ${best}`);
  s = await first.settle(() => false, 2);  // a few tries of the sender meet no server
  const waiting = ((await first.saved()).online?.reports ?? [])
    .filter((r) => r.path === `/v1/leaderboards/${board}/scores`);
  const report = waiting.find((r) => JSON.parse(r.body).score === best);
  check("the report waits in the browser's storage", s.services.waiting >= 1 && report !== undefined,
        `${s.services.waiting} waiting; stored ${JSON.stringify(waiting)}`);

  await server.start();
  s = await first.settle((t) => t.services.waiting === 0, 90);

  check("once the server is back the report is delivered", s.services.waiting === 0, JSON.stringify(s.services));
  const left = ((await first.saved()).online?.reports ?? []).filter((r) => r.id === report?.id);
  check("and taken off the browser's storage", left.length === 0, JSON.stringify(left));
  const top = await server.top();
  const row = top.rows.find((r) => r.player === first.number);
  check("the board holds the new best for the same player", top.total === 3 && row?.score === best,
        `best ${best}, board ${JSON.stringify(top)}`);
  check("the server counted the report once", (await server.scoresAnswered()) === 1,
        `${await server.scoresAnswered()} score reports answered since the restart`);
  const unexpected = first.errors.filter((e) => !/net::ERR_CONNECTION_REFUSED/.test(e));
  check("the first player's page logged no errors but the refused connections", unexpected.length === 0,
        unexpected.join(" | "));
  await first.context.close();

  // --- a browser player's run, played again by the server ------------------------------------
  console.log("a browser player's run, played again by the server");
  const runner = await openGame(browser, `${server.url}/?seed=5&manual`, phone);
  s = await runner.until(onGuide);
  s = await runner.settle(signedIn);
  check("the player whose run is checked is signed in", signedIn(s), s.services.status);
  await runner.tap("Canvas/Guide/Skip");
  s = await runner.until(onMenu, 60);
  await runner.tap("Canvas/PlayMenu/PlayButton");
  const runWord = await runner.sliceAWord(phone.viewport.height);
  check("the player slices a word in the run", words.has(runWord), `word "${runWord}"`);
  await runner.page.keyboard.press("Enter");
  s = await runner.step(30);
  const runBest = s.store.BestScore;
  const runBefore = s.services.lastRun?.run;
  // The rest of the boxes, a tile every 3 s and one every 4 s: the field's reload to the menu
  // after the last one ends the run.
  s = await runner.playOut();
  check("the field is played to its last box", onMenu(s) && s.store.Box <= 0 && runBest > 0,
        `scene ${s.scene}, boxes ${s.store.Box}, best ${runBest}`);
  s = await runner.runTold(runBefore);
  const runId = s.services.lastRun?.run;
  check("the page hears that the server played the run again and took it",
        s.services.lastRun?.status === "verified", JSON.stringify(s.services));
  // The server itself, asked with the player's own session.
  const runnerRecords = (await runner.saved()).online?.values ?? {};
  const sessionName = Object.keys(runnerRecords).find((k) => k.startsWith(`session ${server.url} `));
  const token = sessionName ? JSON.parse(runnerRecords[sessionName]).token : "";
  const asPlayer = async (path) => {
    const answer = await fetch(server.url + path, { headers: { Authorization: `Bearer ${token}` } });
    return answer.status === 200 ? answer.json() : { status: answer.status, text: await answer.text() };
  };
  const told2 = await asPlayer(`/v1/runs/${runId}`);
  check("the server says the run is verified", told2.status === "verified" && told2.score === runBest,
        JSON.stringify(told2));
  const kept = await asPlayer("/v1/me/progress");
  const sorted = (values) => JSON.stringify(Object.keys(values ?? {}).sort().map((k) => [k, values[k]]));
  check("the server's progress of the player is the browser's store, best score and all",
        kept.revision >= 1 && kept.values?.BestScore === runBest && sorted(kept.values) === sorted(s.store),
        `server ${JSON.stringify(kept)}; browser ${JSON.stringify(s.store)}`);
  check("the run's page logged no errors", runner.errors.length === 0, runner.errors.join(" | "));
  await runner.context.close();

  // --- the daily challenge in two browsers: the same tiles, one board ------------------------
  console.log("two players play the day's challenge and see one board");
  const onDaily = (t) => t.scene === "Daily";
  const dailyPlayers = [];
  for (const seed of [21, 22]) {
    const game = await openGame(browser, `${server.url}/?seed=${seed}&manual`, phone);
    dailyPlayers.push(game);
    s = await game.until(onGuide);
    s = await game.settle(signedIn);
    await game.tap("Canvas/Guide/Skip");
    s = await game.until(onMenu, 60);
    await game.tap("Canvas/PlayMenu/DailyButton");
    s = await game.until(onDaily, 60);
    check(`daily player ${seed} opens DAILY with today's run to play`,
          s.labels["Canvas/PlayButton/Label"] === "PLAY", JSON.stringify(s.labels));
    await game.tap("Canvas/PlayButton");
    s = await game.until((t) => t.scene === "Start" && t.store.dailyActive === 1, 60);
    if (seed === 21) {
      const dailyWord = await game.sliceAWord(phone.viewport.height);
      check("the first daily player slices a word", words.has(dailyWord), `word "${dailyWord}"`);
      await game.page.keyboard.press("Enter");
      s = await game.step(30);
    }
    const before = s.services.lastRun?.run;
    for (let i = 0; i < 9000 && !onDaily(s); i += 600) s = await game.step(600);
    check(`daily player ${seed} plays the day's 60 boxes to the card`,
          onDaily(s) && s.store.dailyBox === 0 && s.labels["Canvas/Card/Box/Text"] !== undefined,
          `scene ${s.scene}, boxes ${s.store.dailyBox}`);
    check(`daily player ${seed}'s own boxes and score are untouched`,
          s.store.Box === 100 && (s.store.BestScore ?? 0) === 0, JSON.stringify(s.store));
    // The server replays the whole run (60 boxes, nearly two game minutes) before it answers.
    s = await game.runTold(before, 150);
    check(`the server played daily player ${seed}'s run again and took it`,
          s.services.lastRun?.status === "verified", JSON.stringify(s.services));
    await game.tap("Canvas/Card/Box/ShareButton");
    const copied = await game.page.evaluate(() => window.wordsliceCopied);
    check(`SHARE copies daily player ${seed}'s line with the page's address`,
          /^wordslice daily \d{4}-\d{2}-\d{2} - \d+ words?, \d+ points/.test(copied ?? "") &&
            copied.endsWith(`${server.url}/`),
          JSON.stringify(copied));
  }
  const daily = await (await fetch(`${server.url}/v1/daily/today/top`)).json();
  check("the server's board of the day holds both players", daily.total === 2 && daily.rows?.length === 2,
        JSON.stringify(daily));
  for (const game of dailyPlayers) {
    // The screen again: the board as the server keeps it, on both pages.
    await game.tap("Canvas/Card/Box/OkButton");
    await game.tap("Canvas/BackButton");
    s = await game.until((t) => t.scene === "Intro", 60);
    await game.tap("Canvas/DailyButton");
    s = await game.settle((t) => onDaily(t) && /of 2/.test(t.labels["Canvas/Board"] ?? ""), 60);
    check("each page shows the one board of the day, with its rank",
          /Today's top 2 of 2/.test(s.labels["Canvas/Board"] ?? "") &&
            /You: rank [12] of 2/.test(s.labels["Canvas/Board"] ?? "") &&
            s.labels["Canvas/PlayButton/Label"] === "PRACTICE",
          JSON.stringify(s.labels));
    check("the daily page logged no errors", game.errors.length === 0, game.errors.join(" | "));
  }
  await Promise.all(dailyPlayers.map((g) => g.context.close()));

  // --- a browser without Ed25519: no sign-in, said once, and the game plays on ------------------
  console.log("a browser without Ed25519");
  const context = await browser.newContext({ viewport: phone.viewport });
  await context.addInitScript(() => {
    const importKey = SubtleCrypto.prototype.importKey;
    SubtleCrypto.prototype.importKey = function (format, data, algorithm, ...rest) {
      if ((algorithm?.name ?? algorithm) === "Ed25519")
        return Promise.reject(new DOMException("Unrecognized name.", "NotSupportedError"));
      return importKey.call(this, format, data, algorithm, ...rest);
    };
  });
  const logged = [];
  context.on("console", (m) => logged.push(m.text()));
  const plain = await openGame(browser, `${server.url}/?seed=3&manual`, { context });
  s = await plain.settle((t) => t.services.status.startsWith("Not signed in"));
  check("without Ed25519 the player is not signed in", s.services.status.startsWith("Not signed in"),
        s.services.status);
  s = await plain.until(onGuide);
  s = await plain.tap("Canvas/Guide/Skip");
  check("and the game plays on", onMenu(s), `scene ${s.scene}`);
  const said = logged.filter((l) => l.includes("cannot sign in from this browser"));
  check("the log says why, once", said.length === 1 && /NotSupportedError|Unrecognized/.test(said[0]),
        JSON.stringify(said));
  check("no errors on that page", plain.errors.length === 0, plain.errors.join(" | "));
  await context.close();

  // --- ?services= with nothing: the local profile, even on the server's origin -----------------
  const local = await openGame(browser, `${server.url}/?services=&manual`, phone);
  s = await local.step(1);
  check("?services= plays the local profile", s.services.online === false, JSON.stringify(s.services));
  await local.context.close();
} catch (e) {
  check("the online browser test ran to its end", false, e.stack || String(e));
} finally {
  if (browser) await browser.close();
  await server.kill();
  rmSync(folder, { recursive: true, force: true });
}

if (checks.failed && server.log) console.log(`the server's log:\n${server.log}`);
console.log(`${checks.passed} passed, ${checks.failed} failed`);
process.exit(checks.failed ? 1 : 0);
