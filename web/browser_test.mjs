// The game in a phone-sized headless Chromium: the page reaches the main menu, a held touch drives the
// tram, the game's trace reaches the console, the saved progress comes back after a reload, a save of the
// older format is carried over, a browser killed just after a write keeps it, and a plain static server
// with none of the game's headers serves a page that starts and plays.
//
//   node web/browser_test.mjs --page DIR --out DIR --tools DIR [--chromium PATH]
//
// --tools is the folder that playwright-core was installed into (it brings no browser of its own:
// the system's Chromium draws, with its software WebGL). Screenshots and figures go into --out.

import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { servePage } from "./serve.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const pageDir = resolve(option("--page", "build-web/page"));
const outDir = resolve(option("--out", "build-web/browser-test"));
const toolsDir = resolve(option("--tools", "build-web/node-tools"));
const chromiumPath = option("--chromium", "/usr/bin/chromium");
const { chromium } = createRequire(join(toolsDir, "package.json"))("playwright-core");

// A phone held upright, with a 3x screen.
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3 };
const kMainMenuSeconds = 90;  // software WebGL on a busy machine is slow
const kHoldSeconds = 6;
const kKills = 20;
const kKillWithinMs = 100;

const results = { checks: [] };
let failures = 0;
function check(ok, what, detail = "") {
  results.checks.push({ ok, what, detail });
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  if (!ok) failures += 1;
  return ok;
}

// Every trace line the page mirrors to its console, with the moment it arrived here.
function watchTrace(page, sink) {
  page.on("console", (message) => {
    const text = message.text();
    if (!text.startsWith("{")) {
      sink.logs.push(text);
      return;
    }
    try {
      const event = JSON.parse(text);
      if (event.event) sink.events.push({ ...event, arrivedMs: Date.now() });
    } catch {
      // Not a trace line.
    }
  });
  page.on("pageerror", (error) => sink.logs.push("page error: " + error.message));
}

async function waitFor(predicate, seconds, what) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const findEvent = (sink, test) => sink.events.find(test);
const isMainMenu = (e) => e.event === "panel" && e.name === "mainMenu" && e.active === true;

// Loads the page and waits for the main menu, closing the advert that opens over it.
async function openToMainMenu(page, sink, load) {
  const started = Date.now();
  await load();
  const menu = await waitFor(() => findEvent(sink, isMainMenu), kMainMenuSeconds, "the main menu");
  // Nothing has touched the page yet: the browser keeps the sound off until something does.
  sink.audioBeforeTouch = await page.evaluate(() => Module.tramAudio && Module.tramAudio.context.state);
  const shown = findEvent(sink, (e) => e.event === "ad_shown");
  if (shown) {
    // The close box of the simulated advert: 96 units square, 40 from the top right corner, of a
    // 1920×1080 reference scaled evenly into the page, held upright or on its side.
    const size = page.viewportSize();
    const unit = Math.min(size.width / 1920, size.height / 1080);
    const x = size.width - (40 + 48) * unit;
    const y = (40 + 48) * unit;
    await waitFor(async () => {
      if (findEvent(sink, (e) => e.event === "ad_closed")) return true;
      await page.touchscreen.tap(x, y);
      await page.waitForTimeout(500);
      return false;
    }, 30, "the advert to close");
  }
  const boot = findEvent(sink, (e) => e.event === "scene_activated" && e.scene === 0);
  return { menu: (menu.arrivedMs - started) / 1000, boot: boot ? (boot.arrivedMs - started) / 1000 : NaN };
}

// The message the page shows instead of the game, or false while it shows none.
function shownProblem() {
  const box = document.getElementById("problem");
  return !box.hidden && {
    title: box.querySelector("h2").textContent,
    advice: box.querySelector(".advice").textContent,
    detail: box.querySelector(".detail").textContent,
  };
}

async function touch(cdp, type, x, y) {
  await cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 8, radiusY: 8, force: 1 }],
  });
}

// The saved values as the browser's storage holds them: read from IndexedDB itself, not from the game.
async function storedValues(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open("tram-prefs");
    // No database yet: nothing was stored (and none is made here, so the game still makes its own).
    open.onupgradeneeded = () => open.transaction.abort();
    open.onerror = () => resolve({});
    open.onsuccess = () => {
      const db = open.result;
      const read = db.transaction("values", "readonly").objectStore("values").getAll();
      read.onsuccess = () => {
        db.close();
        resolve(Object.fromEntries(read.result.map((r) => [r.key, r.value])));
      };
      read.onerror = () => reject(String(read.error));
    };
  }));
}

// The last value each traced write gave each key.
function lastWritten(sink) {
  const values = {};
  for (const e of sink.events) if (e.event === "saved_value_written") values[e.key] = e.value;
  return values;
}

function differences(want, have) {
  return Object.keys(want).filter((key) => have[key] !== want[key]).map((k) => `${k}: ${want[k]} -> ${have[k]}`);
}

// The page from a plain static server, as any free host serves it: python's own, on a free port, with
// no headers of the game's. Resolves to its address and a way to stop it.
function servePlain(dir) {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir],
    { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolveServing, reject) => {
    let said = "";
    server.on("error", reject);
    server.on("exit", (code) => reject(new Error(`python3 -m http.server stopped (${code}): ${said}`)));
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const port = said.match(/port (\d+)/);
      if (port) resolveServing({ url: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill() });
    });
  });
}

// Every process of the browser that runs on this profile, the browser itself and all it started.
function browserProcesses(profile) {
  const rows = execFileSync("ps", ["-eo", "pid=,ppid=,args="], { encoding: "utf8" }).split("\n")
    .map((line) => line.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/)).filter(Boolean)
    .map(([, pid, ppid, args]) => ({ pid: Number(pid), ppid: Number(ppid), args }));
  const found = new Set(rows.filter((r) => r.args.includes(`--user-data-dir=${profile}`)).map((r) => r.pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const r of rows) if (found.has(r.ppid) && !found.has(r.pid)) grew = found.add(r.pid) && true;
  }
  return [...found];
}

// The older format's save, as its page left it: one checksummed file in the data folder's IndexedDB.
async function seedOldSave(page, values) {
  await page.evaluate((values) => new Promise((resolve, reject) => {
    const ints = {}, floats = {};
    for (const [key, value] of Object.entries(values)) (Number.isInteger(value) ? ints : floats)[key] = value;
    const body = JSON.stringify({ ints, floats }) + "\n";
    let crc = 0xffffffff;
    for (const byte of new TextEncoder().encode(body)) {
      crc ^= byte;
      for (let k = 0; k < 8; k++) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
    }
    const file = "tram-prefs 1 crc32=" + ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, "0") + "\n" + body;
    const open = indexedDB.open("/data", 21);
    open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp");
    open.onerror = () => reject(String(open.error));
    open.onsuccess = () => {
      const db = open.result;
      const write = db.transaction("FILE_DATA", "readwrite");
      write.objectStore("FILE_DATA").put(
        { timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(file) }, "/data/prefs.json");
      write.oncomplete = () => {
        db.close();
        resolve();
      };
      write.onerror = () => reject(String(write.error));
    };
  }), values);
}

async function main() {
  mkdirSync(outDir, { recursive: true });
  // Served from a copy, so the test can make a new build of it.
  const served = mkdtempSync(join(outDir, "page-"));
  cpSync(pageDir, served, { recursive: true });
  const traffic = { bytes: 0, requests: 0 };
  const serveOptions = { port: 0, onResponse: ({ bytes }) => { traffic.bytes += bytes; traffic.requests += 1; } };
  let server = await servePage(served, serveOptions);
  serveOptions.port = server.address().port;
  const url = `http://127.0.0.1:${serveOptions.port}/`;
  const profiles = [];
  const launch = (extraArgs = [], options = {}) => {
    const profile = mkdtempSync(join(outDir, "profile-"));
    profiles.push(profile);
    return chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      args: [
        "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync",
        // No GPU here: WebGL 2 through Chromium's software rasteriser.
        "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        ...extraArgs,
      ],
      viewport: { width: kPhone.width, height: kPhone.height },
      deviceScaleFactor: kPhone.deviceScaleFactor,
      isMobile: true,
      hasTouch: true,
      ...options,
    });
  };
  let context = await launch();
  try {
    const page = context.pages()[0] || (await context.newPage());
    const first = { events: [], logs: [] };
    watchTrace(page, first);

    const opened = await openToMainMenu(page, first, () => page.goto(url));
    results.secondsToBootScreen = opened.boot;
    results.secondsToMainMenu = opened.menu;
    results.firstVisitTransfer = { bytes: traffic.bytes, requests: traffic.requests };
    results.secondsToFirstPaint = await page.evaluate(() => {
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      return paint ? paint.startTime / 1000 : NaN;
    });
    console.log(`first paint ${results.secondsToFirstPaint.toFixed(2)} s, ${traffic.bytes} bytes downloaded, ` +
      `boot screen drawn ${opened.boot.toFixed(1)} s and main menu shown ${opened.menu.toFixed(1)} s ` +
      "after the page began loading");
    const fits = await page.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth,
      scrollHeight: document.documentElement.scrollHeight,
      width: innerWidth,
      height: innerHeight,
      canvas: [document.getElementById("canvas").width, document.getElementById("canvas").height],
    }));
    check(fits.scrollWidth <= fits.width && fits.scrollHeight <= fits.height,
      "the page fits the phone's screen without scrolling", JSON.stringify(fits));
    await page.screenshot({ path: join(outDir, "main-menu.png") });

    // The page can be added to a phone's home screen: Chromium finds the manifest and its icons and
    // reports nothing that stops an install.
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send("Page.getAppManifest");
    const installability = await cdp.send("Page.getInstallabilityErrors");
    const manifestProblems = [...(manifest.errors || []).map((e) => e.message),
      ...installability.installabilityErrors.map((e) => e.errorId)];
    results.installability = { manifestUrl: manifest.url, problems: manifestProblems };
    check(/manifest\.webmanifest$/.test(manifest.url) && manifestProblems.length === 0,
      "the page is installable to the home screen", manifestProblems.join(", ") || manifest.url);

    // Hold low on the screen, clear of the menu's buttons.
    const before = await page.evaluate(() => Module._tram_tram_distance());
    const x = kPhone.width / 2, y = kPhone.height * 0.93;
    await touch(cdp, "touchStart", x, y);
    await page.waitForTimeout(1000);
    const frames0 = await page.evaluate(() => Module._tram_frame_count());
    const time0 = Date.now();
    await page.waitForTimeout((kHoldSeconds - 1) * 1000);
    const frames1 = await page.evaluate(() => Module._tram_frame_count());
    results.levelOneFps = ((frames1 - frames0) * 1000) / (Date.now() - time0);
    await page.screenshot({ path: join(outDir, "driving.png") });
    const after = await page.evaluate(() => Module._tram_tram_distance());
    await touch(cdp, "touchEnd", x, y);
    results.tramMoved = after - before;
    check(after > before + 1, "a held touch drives the tram", `from ${before.toFixed(2)} to ${after.toFixed(2)}`);
    check(Boolean(findEvent(first, (e) => e.event === "game_started")), "game_started reached the console");
    const audioBefore = first.audioBeforeTouch;
    const audioAfter = await page.evaluate(() => Module.tramAudio && Module.tramAudio.context.state);
    check(audioBefore !== "running" && audioAfter === "running", "the sound starts with the first touch",
      `${audioBefore} before, ${audioAfter} after`);
    console.log(`level 1 at ${kPhone.width}x${kPhone.height} CSS pixels: ${results.levelOneFps.toFixed(1)} frames per second`);

    // Every traced write is in the browser's storage.
    await page.waitForTimeout(200);
    const saved = await storedValues(page);
    check("music" in saved && "sound" in saved && differences(lastWritten(first), saved).length === 0,
      "the settings are saved", JSON.stringify(saved));
    // How long the browser takes from a write to its transaction's completion event, while the game
    // plays (at the start, a busy page hears of its transactions late).
    const startCommits = (await page.evaluate(() => Module.tramPrefs.state.commitMs)).length;
    for (let w = 0; w < 20; w++) {
      await page.evaluate((v) => Module._tram_save_probe(v), w);
      await page.waitForTimeout(50);
    }
    await page.waitForTimeout(300);
    const commits = await page.evaluate(() => Module.tramPrefs.state);
    const sorted = commits.commitMs.slice(startCommits).sort((a, b) => a - b);
    results.prefsCommits = {
      transactions: sorted.length, failed: commits.failed,
      medianMs: sorted[Math.floor(sorted.length / 2)], maxMs: sorted[sorted.length - 1],
    };
    check(sorted.length === 20 && commits.failed === 0, "each write is one transaction that completes",
      `${sorted.length} completed, median ${results.prefsCommits.medianMs.toFixed(1)} ms, ` +
      `at most ${results.prefsCommits.maxMs.toFixed(1)} ms`);

    const second = { events: [], logs: [] };
    page.removeAllListeners("console");
    page.removeAllListeners("pageerror");
    watchTrace(page, second);
    await openToMainMenu(page, second, () => page.reload());
    await page.screenshot({ path: join(outDir, "after-reload.png") });
    const rewritten = new Set(second.events.filter((e) => e.event === "saved_value_written").map((e) => e.key));
    // A fresh store would have the game write its first-run settings again.
    check(!rewritten.has("music") && !rewritten.has("sound"), "the saved settings came back after a reload",
      `written again: ${[...rewritten].join(", ") || "nothing"}`);
    const again = await storedValues(page);
    const lost = Object.keys(saved).filter((key) => !rewritten.has(key) && again[key] !== saved[key]);
    check(lost.length === 0, "every saved value came back", lost.map((k) => `${k}: ${saved[k]} -> ${again[k]}`).join(", "));
    // Upright, the menu's buttons stand in two rows above the hint: a tap on the garage's opens it,
    // and the back button in the top left corner brings the menu back. The canvas is 1080 units across.
    const unit = kPhone.width / 1080;
    const panelShown = (name, after) => (e) =>
      e.event === "panel" && e.name === name && e.active === true && e.arrivedMs >= after;
    const tappedAt = Date.now();
    await page.touchscreen.tap((540 - 200) * unit, kPhone.height - 760 * unit);
    const garage = await waitFor(() => findEvent(second, panelShown("tramSelectionPanel", tappedAt)), 10,
      "the garage to open").catch(() => null);
    if (garage) {
      await page.waitForTimeout(800);
      await page.screenshot({ path: join(outDir, "garage.png") });
      const backAt = Date.now();
      await page.touchscreen.tap(128 * unit, 128 * unit);
      await waitFor(() => findEvent(second, panelShown("mainMenu", backAt)), 10, "the menu to come back")
        .catch(() => null);
    }
    check(Boolean(garage) && Boolean(findEvent(second, panelShown("mainMenu", tappedAt))),
      "upright, the garage button opens the garage and its back button the menu");

    // The same phone turned on its side: the canvas follows the page.
    await page.setViewportSize({ width: kPhone.height, height: kPhone.width });
    const turned = await waitFor(() => page.evaluate((want) => {
      const c = document.getElementById("canvas");
      return c.clientWidth === want.w && c.clientHeight === want.h && Math.abs(c.width / c.height - want.w / want.h) < 0.01 &&
        [c.width, c.height];
    }, { w: kPhone.height, h: kPhone.width }), 10, "the canvas to follow the turned page");
    check(true, "the canvas follows the phone turned on its side", `drawn at ${turned.join("x")}`);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: join(outDir, "main-menu-landscape.png") });
    // Driving on its side, held low on the screen as upright.
    await touch(cdp, "touchStart", kPhone.height / 2, kPhone.width * 0.93);
    await page.waitForTimeout(1000);
    const sideFrames0 = await page.evaluate(() => Module._tram_frame_count());
    const sideTime0 = Date.now();
    await page.waitForTimeout(3000);
    results.sidewaysFps = ((await page.evaluate(() => Module._tram_frame_count())) - sideFrames0) * 1000 / (Date.now() - sideTime0);
    await touch(cdp, "touchEnd", kPhone.height / 2, kPhone.width * 0.93);
    console.log(`on its side at ${kPhone.height}x${kPhone.width} CSS pixels: ${results.sidewaysFps.toFixed(1)} frames per second`);

    // The tab hidden and shown again, as a phone does when the player switches apps (headless Chromium
    // keeps a tab visible, so the page is told the way the browser would tell it). The ad facade logs
    // each pause and resume it hears.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    await waitFor(() => second.logs.some((l) => /application paused/.test(l)), 10, "the hidden game to pause");
    await setHidden(false);
    await waitFor(() => second.logs.some((l) => /application resumed/.test(l)), 10, "the shown game to resume");
    check(true, "a hidden tab pauses the game and a shown one resumes it");


    // The first tap asked for the whole screen: the browser gave it or said no, and the game goes on
    // when the player leaves it.
    const fullScreen = await page.evaluate(() => window.tramPage.fullScreen);
    results.fullScreen = fullScreen;
    let leftFullScreen = true;
    if (fullScreen === "entered") {
      await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      const framesBefore = await page.evaluate(() => Module._tram_frame_count());
      await page.waitForTimeout(1000);
      leftFullScreen = (await page.evaluate(() => Module._tram_frame_count())) > framesBefore + 5;
    }
    check((fullScreen === "entered" || /^refused/.test(fullScreen)) && leftFullScreen,
      "the first tap asks for full screen, and the game goes on after it", fullScreen);

    // The drawing's density: the device's 3 at first, stepped down by 0.5 while the frames came slower
    // than the screen's, never below 1, and the canvas is the page's size times the ratio chosen.
    const steps = [...first.logs, ...second.logs].map((l) => l.match(/at ratio ([\d.]+); drawing at ([\d.]+)/))
      .filter(Boolean).map((m) => [Number(m[1]), Number(m[2])]);
    const density = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
    });
    const ratio = density.width / density.cssWidth;
    results.pixelRatio = { steps, now: ratio };
    const stepsOk = steps.every(([from, to], i) => to === from - 0.5 && to >= 1 && (from === 3 || (i > 0 && from === steps[i - 1][1])));
    check(stepsOk && ratio >= 1 && ratio <= 3 && Math.round(density.cssHeight * ratio) === density.height &&
      (results.levelOneFps >= 55 || steps.length > 0),
      "each start draws at the device's ratio and steps it down while the frames are slow",
      `steps ${JSON.stringify(steps)}, now ${ratio.toFixed(2)} (${density.width}x${density.height})`);

    // The service worker keeps this build's files: a reload with the network on downloads almost
    // nothing, one without a network starts and plays (held upright again, touched low as before).
    await page.setViewportSize({ width: kPhone.width, height: kPhone.height });
    const version = JSON.parse(readFileSync(join(served, "files.json"), "utf8")).version;
    const cached = await waitFor(() => page.evaluate(async (want) => {
      await navigator.serviceWorker.ready;
      return (await caches.keys()).includes(want) && navigator.serviceWorker.controller ? await caches.keys() : false;
    }, "tram-" + version), 60, "the service worker to keep the page");
    check(cached.length === 1, "the service worker keeps the page's files under the build's version", cached.join(", "));
    const reloadSink = { events: [], logs: [] };
    page.removeAllListeners("console");
    watchTrace(page, reloadSink);
    traffic.bytes = traffic.requests = 0;
    await openToMainMenu(page, reloadSink, () => page.reload());
    results.reloadTransfer = { bytes: traffic.bytes, requests: traffic.requests };
    check(traffic.bytes < 50 * 1024, "a reload with the network on transfers less than 50 KB",
      `${traffic.bytes} bytes in ${traffic.requests} responses`);

    server.closeAllConnections();
    await new Promise((r) => server.close(r));
    await context.setOffline(true);
    const offline = { events: [], logs: [] };
    page.removeAllListeners("console");
    watchTrace(page, offline);
    const offlineStart = await openToMainMenu(page, offline, () => page.reload());
    results.secondsToMainMenuOffline = offlineStart.menu;
    const offlineFrom = await page.evaluate(() => Module._tram_tram_distance());
    await touch(cdp, "touchStart", x, y);
    await page.waitForTimeout(2500);
    const offlineTo = await page.evaluate(() => Module._tram_tram_distance());
    await touch(cdp, "touchEnd", x, y);
    check(offlineTo > offlineFrom + 0.5, "with the network off, a reload starts and plays",
      `main menu after ${offlineStart.menu.toFixed(1)} s, the tram from ${offlineFrom.toFixed(2)} to ${offlineTo.toFixed(2)}`);
    await context.setOffline(false);
    server = await servePage(served, serveOptions);

    // A new build (another version, another page) is put up while the game is open; the player leaves,
    // and the next visit starts the new build from its own copy, the old copy deleted. (While the
    // frames keep the page's thread busy, as the software WebGL here does, the browser holds the check
    // back until the player leaves.)
    const newVersion = "0123456789abcdef";
    const marker = `<meta name="tram-build" content="${newVersion}">`;
    // Each worker's version as the browser lists them: the kept copy's first, the new build's once it
    // is fetched.
    const versions = new Map();
    cdp.on("ServiceWorker.workerVersionUpdated", ({ versions: updated }) => {
      for (const v of updated) versions.set(v.versionId, v.status);
    });
    await cdp.send("ServiceWorker.enable");
    await waitFor(() => [...versions.values()].includes("activated"), 10, "the kept copy's worker to be listed");
    const oldWorkers = new Set([...versions.keys()]);
    const rewrite = (file, from, to) => writeFileSync(join(served, file), readFileSync(join(served, file), "utf8").replace(from, to));
    rewrite("service-worker.js", version, newVersion);
    rewrite("files.json", version, newVersion);
    rewrite("index.html", "</head>", marker + "\n</head>");
    const pageAddress = page.url();
    await page.goto("about:blank");
    const newWorker = await waitFor(() => [...versions].find(([id, status]) => !oldWorkers.has(id) && status === "activated"),
      30, "the new build's worker to take over after the player left").catch(() => null);
    const comeBack = { events: [], logs: [] };
    page.removeAllListeners("console");
    watchTrace(page, comeBack);
    const newStart = newWorker ? await openToMainMenu(page, comeBack, () => page.goto(pageAddress)).catch(() => null) : null;
    const newCopy = newStart && (await page.evaluate(async (want) => ({
      caches: await caches.keys(),
      page: document.head.innerHTML.includes(want.marker),
      files: (await (await fetch("files.json")).json()).version,
    }), { marker }));
    results.newBuildReplacesCopy = { workerTookOver: Boolean(newWorker), mainMenu: newStart && newStart.menu, copy: newCopy };
    check(Boolean(newCopy) && newCopy.caches.length === 1 && newCopy.caches[0] === "tram-" + newVersion &&
      newCopy.page && newCopy.files === newVersion,
      "a new build put up while the game is open starts on the next visit, and the old copy is deleted",
      JSON.stringify(results.newBuildReplacesCopy));

    const refused = [...first.logs, ...second.logs].filter((l) => /^prefs:.*(moved it to|cannot)|page error/.test(l.replace(/^\[\w+\] /, "")));
    check(refused.length === 0, "the store was read without complaint", refused.join(" | "));


    // A dropped connection while the program downloads: the page says so and offers a retry, which
    // starts the game once the network is back. (No service worker here: nothing is kept yet.)
    await context.close();
    context = await launch([], { serviceWorkers: "block" });
    const flaky = context.pages()[0] || (await context.newPage());
    const flakySink = { events: [], logs: [] };
    watchTrace(flaky, flakySink);
    await flaky.route("**/tram.js", (route) => route.abort("internetdisconnected"));
    await flaky.goto(url);
    const lostMessage = await waitFor(() => flaky.evaluate(() => {
      const box = document.getElementById("problem");
      return !box.hidden && !box.querySelector(".retry").hidden && box.querySelector("h2").textContent;
    }), 60, "the page to offer a retry");
    await flaky.screenshot({ path: join(outDir, "connection-lost.png") });
    await flaky.unroute("**/tram.js");
    await flaky.click("#problem .retry");
    const retried = await waitFor(() => findEvent(flakySink, isMainMenu), kMainMenuSeconds, "the retried game").catch(() => null);
    check(/connection was lost/.test(lostMessage) && Boolean(retried), "a failed load offers a retry, and the retry starts the game", lostMessage);
    // A browser without WebGL 2 is told so instead of getting a blank page.
    await context.close();
    context = await launch(["--disable-webgl2"]);
    const bare = context.pages()[0] || (await context.newPage());
    await bare.goto(url);
    const problem = await waitFor(() => bare.evaluate(shownProblem), 20, "the page to say that WebGL 2 is missing");
    await bare.screenshot({ path: join(outDir, "no-webgl2.png") });
    check(/Open it in a current Chrome/.test(problem.advice) && /WebGL 2 is not available/.test(problem.detail),
      "the page says when WebGL 2 is missing", JSON.stringify(problem));
    await context.close();

    // Any static host: the page from a server that sends none of the game's headers reaches the main
    // menu and drives, its service worker supplying the cross-origin isolation after one reload.
    const plainDir = mkdtempSync(join(outDir, "plain-"));
    cpSync(pageDir, plainDir, { recursive: true });
    const plain = await servePlain(plainDir);
    try {
      const sent = await fetch(plain.url);
      const isolationHeaders = ["cross-origin-opener-policy", "cross-origin-embedder-policy"].filter((h) => sent.headers.has(h));
      context = await launch();
      const host = context.pages()[0] || (await context.newPage());
      let loads = 0;
      host.on("load", () => (loads += 1));
      const hostSink = { events: [], logs: [] };
      watchTrace(host, hostSink);
      const hostStart = await openToMainMenu(host, hostSink, () => host.goto(plain.url));
      const how = await host.evaluate(() => ({ isolated: window.crossOriginIsolated, by: window.tramPage.isolation }));
      const hostCdp = await context.newCDPSession(host);
      const hostFrom = await host.evaluate(() => Module._tram_tram_distance());
      await touch(hostCdp, "touchStart", x, y);
      await host.waitForTimeout(2500);
      const hostTo = await host.evaluate(() => Module._tram_tram_distance());
      await touch(hostCdp, "touchEnd", x, y);
      await host.screenshot({ path: join(outDir, "plain-host.png") });
      results.plainHost = { headersSent: isolationHeaders, secondsToMainMenu: hostStart.menu, loads, ...how };
      console.log(`from a plain static server: main menu ${hostStart.menu.toFixed(1)} s after the first visit began ` +
        `(${loads} page loads)`);
      check(isolationHeaders.length === 0 && how.isolated && how.by === "after one reload" && loads === 2 &&
        hostTo > hostFrom + 0.5, "a plain static server's page reaches the main menu and drives",
        `${JSON.stringify(results.plainHost)}, the tram from ${hostFrom.toFixed(2)} to ${hostTo.toFixed(2)}`);
      await context.close();

      // A browser that refuses the worker, or one that still gives no isolation once the worker serves
      // the page, tells the player what to do and reloads no more than the once.
      const refusals = [
        { what: "refuses the service worker", options: { serviceWorkers: "block" }, loads: 1 },
        {
          what: "gives no isolation under the service worker", loads: 2,
          hide: () => Object.defineProperty(window, "crossOriginIsolated", { get: () => false }),
        },
      ];
      for (const refusal of refusals) {
        context = await launch([], refusal.options);
        const refusing = context.pages()[0] || (await context.newPage());
        if (refusal.hide) await refusing.addInitScript(refusal.hide);
        let refusedLoads = 0;
        refusing.on("load", () => (refusedLoads += 1));
        await refusing.goto(plain.url);
        // The page may be between its two loads when asked: that asks again on the next round.
        const shown = await waitFor(() => refusing.evaluate(shownProblem).catch(() => false), 30,
          "the page to say it cannot start");
        await refusing.waitForTimeout(2000);
        await refusing.screenshot({ path: join(outDir, `plain-host-refused-${refusedLoads}.png`) });
        check(refusedLoads === refusal.loads && /Try again/.test(shown.advice) && /cross-origin isolated/.test(shown.detail),
          `a browser that ${refusal.what} is told what to do, without a reload loop`,
          `${refusedLoads} page loads, ${JSON.stringify(shown)}`);
        await context.close();
      }
    } finally {
      plain.stop();
      rmSync(plainDir, { recursive: true, force: true });
    }

    // A player's progress saved by the older format's page comes back, and is kept in the records.
    context = await launch();
    const old = context.pages()[0] || (await context.newPage());
    await old.goto(url + "files.json");
    const oldSave = { LevelIndex: 4, coinsIndex: 1234, music: 0.25, sound: 0.75, PRIVACY_POLICY_KEY: 1 };
    await seedOldSave(old, oldSave);
    const migrating = { events: [], logs: [] };
    watchTrace(old, migrating);
    await old.goto(url);
    await waitFor(() => old.evaluate(() => window.tramPage.started || window.tramPage.error), kMainMenuSeconds,
      "the game to start");
    await old.waitForTimeout(300);
    const carried = await storedValues(old);
    const notCarried = differences(oldSave, { ...carried, ...lastWritten(migrating) });
    check(notCarried.length === 0 && migrating.logs.some((l) => /carried 5 saved values/.test(l)),
      "a save of the older format is carried into the records", notCarried.join(", ") || JSON.stringify(carried));
    await context.close();

    // The browser's processes killed at a random moment 0-100 ms after a write reached the console:
    // every value traced as written is in the storage when the browser comes back.
    const killProfile = mkdtempSync(join(outDir, "profile-"));
    profiles.push(killProfile);
    const killLaunch = () => chromium.launchPersistentContext(killProfile, {
      executablePath: chromiumPath,
      headless: true,
      args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
      viewport: { width: kPhone.width, height: kPhone.height },
      deviceScaleFactor: kPhone.deviceScaleFactor,
      isMobile: true,
      hasTouch: true,
    });
    const kills = [];
    let expected = {};
    for (let run = 0; run <= kKills; run++) {
      context = await killLaunch();
      const tab = context.pages()[0] || (await context.newPage());
      if (run > 0) {
        await tab.goto(url + "files.json");
        const have = await storedValues(tab);
        kills[run - 1].lost = differences(expected, have);
      }
      if (run === kKills) {
        // The browser's own time for one such transaction, on a page with nothing else to do.
        const idle = await tab.evaluate(() => new Promise((resolve) => {
          const open = indexedDB.open("tram-prefs");
          open.onsuccess = async () => {
            const times = [];
            for (let i = 0; i < 20; i++) {
              const began = performance.now();
              await new Promise((done) => {
                const t = open.result.transaction("values", "readwrite");
                t.objectStore("values").put({ key: "StorageProbe", type: "int", value: i });
                t.oncomplete = done;
                t.commit();
              });
              times.push(performance.now() - began);
            }
            open.result.close();
            resolve(times.sort((a, b) => a - b));
          };
        }));
        results.prefsCommits.idlePageMedianMs = idle[10];
        results.prefsCommits.idlePageMaxMs = idle[19];
        console.log(`one saved value's transaction on an idle page: median ${idle[10].toFixed(1)} ms, ` +
          `at most ${idle[19].toFixed(1)} ms`);
        break;
      }
      const sink = { events: [], logs: [] };
      watchTrace(tab, sink);
      await tab.goto(url);
      await waitFor(() => tab.evaluate(() => window.tramPage.started || window.tramPage.error), kMainMenuSeconds,
        "the game to start");
      const pids = browserProcesses(killProfile);
      // A few writes close together, as a level's end makes them; the kill follows the last.
      const writes = 1 + Math.floor(Math.random() * 3);
      for (let w = 0; w < writes; w++) {
        await tab.evaluate((v) => Module._tram_save_probe(v), run * 10 + w);
        if (w + 1 < writes) await tab.waitForTimeout(Math.random() * 30);
      }
      const probe = (e) => e.event === "saved_value_written" && e.key === "StorageProbe" && e.value === run * 10 + writes - 1;
      const traced = await waitFor(() => findEvent(sink, probe), 10, "the write to be traced");
      const delayMs = Math.random() * kKillWithinMs;
      await new Promise((r) => setTimeout(r, Math.max(0, traced.arrivedMs + delayMs - Date.now())));
      const killedAfterMs = Date.now() - traced.arrivedMs;
      // The processes were listed before the writes, so the kill comes at its moment; any started
      // since go next.
      const kill = (list) => list.forEach((pid) => {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // Already gone with its parent.
        }
      });
      kill(pids);
      kill(browserProcesses(killProfile));
      expected = { ...expected, ...lastWritten(sink) };
      kills.push({ run, writes, killedAfterMs: Math.round(killedAfterMs), processes: pids.length });
      await context.close().catch(() => {});
      await waitFor(() => browserProcesses(killProfile).length === 0, 10, "the killed browser to be gone");
    }
    const lostRuns = kills.filter((k) => k.lost.length > 0);
    results.kills = kills.map(({ run, writes, killedAfterMs, processes, lost }) => ({ run, writes, killedAfterMs, processes, lost }));
    results.killsLosingValues = lostRuns.length;
    check(kills.length === kKills && lostRuns.length === 0,
      `a browser killed 0-${kKillWithinMs} ms after a traced write keeps it (${kKills} kills)`,
      lostRuns.map((k) => `run ${k.run} after ${k.killedAfterMs} ms: ${k.lost.join(", ")}`).join("; "));
  } catch (error) {
    check(false, "the browser test ran to its end", error.message);
  } finally {
    await context.close();
    server.close();
    for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
    rmSync(served, { recursive: true, force: true });
  }
  writeFileSync(join(outDir, "results.json"), JSON.stringify(results, null, 2) + "\n");
  const passed = results.checks.filter((c) => c.ok).length;
  console.log(`screenshots and figures: ${outDir}`);
  console.log(`browser: ${passed} passed, ${failures} failed`);
  process.exit(failures ? 1 : 0);
}

main();
