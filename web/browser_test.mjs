// The game in a phone-sized headless Chromium: the page reaches the main menu, a held touch drives the
// tram, the game's trace reaches the console, and the saved progress comes back after a reload.
//
//   node web/browser_test.mjs --page DIR --out DIR --tools DIR [--chromium PATH]
//
// --tools is the folder that playwright-core was installed into (it brings no browser of its own:
// the system's Chromium draws, with its software WebGL). Screenshots and figures go into --out.

import { createRequire } from "node:module";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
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

// A phone held upright; the game draws at most at twice the CSS pixels.
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3 };
const kMainMenuSeconds = 90;  // software WebGL on a busy machine is slow
const kHoldSeconds = 6;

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
    // 1920×1080 reference scaled evenly into the page.
    const unit = Math.min(kPhone.width / 1920, kPhone.height / 1080);
    const x = kPhone.width - (40 + 48) * unit;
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

async function touch(cdp, type, x, y) {
  await cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 8, radiusY: 8, force: 1 }],
  });
}

// The saved-progress file's values, as the page's data folder holds it.
async function savedValues(page) {
  const text = await page.evaluate(() => Module.tramReadSaved());
  const body = text.slice(text.indexOf("\n") + 1);
  const parsed = body ? JSON.parse(body) : { ints: {}, floats: {} };
  return { ...parsed.ints, ...parsed.floats };
}

async function main() {
  mkdirSync(outDir, { recursive: true });
  const server = await servePage(pageDir, { port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profiles = [];
  const launch = (extraArgs = []) => {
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
    console.log(`boot screen drawn ${opened.boot.toFixed(1)} s and main menu shown ${opened.menu.toFixed(1)} s ` +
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

    // Hold low on the screen, clear of the menu's buttons.
    const cdp = await context.newCDPSession(page);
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

    // Everything written so far has reached the browser's storage before the page goes.
    await waitFor(() => page.evaluate(() => {
      const s = Module.tramPersistState;
      return s.requested > 0 && s.done === s.requested && !s.running;
    }), 20, "the saved progress to reach the browser's storage");
    const saved = await savedValues(page);
    check("music" in saved && "sound" in saved, "the settings are saved", JSON.stringify(saved));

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
    const again = await savedValues(page);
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
      return c.width === want.w && c.height === want.h && [c.width, c.height];
    }, { w: kPhone.height * 2, h: kPhone.width * 2 }), 10, "the canvas to follow the turned page");
    check(true, "the canvas follows the phone turned on its side", `drawn at ${turned.join("x")}`);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: join(outDir, "main-menu-landscape.png") });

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

    const refused = [...first.logs, ...second.logs].filter((l) => /^prefs:.*(moved it to|cannot)|page error/.test(l.replace(/^\[\w+\] /, "")));
    check(refused.length === 0, "the store was read without complaint", refused.join(" | "));

    // A browser without WebGL 2 is told so instead of getting a blank page.
    await context.close();
    context = await launch(["--disable-webgl2"]);
    const bare = context.pages()[0] || (await context.newPage());
    await bare.goto(url);
    const problem = await waitFor(() => bare.evaluate(() => {
      const box = document.getElementById("problem");
      return !box.hidden && box.querySelector("h2").textContent;
    }), 20, "the page to say that WebGL 2 is missing");
    await bare.screenshot({ path: join(outDir, "no-webgl2.png") });
    check(/WebGL 2 is not available/.test(problem), "the page says when WebGL 2 is missing", problem);
  } catch (error) {
    check(false, "the browser test ran to its end", error.message);
  } finally {
    await context.close();
    server.close();
    for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
  }
  writeFileSync(join(outDir, "results.json"), JSON.stringify(results, null, 2) + "\n");
  const passed = results.checks.filter((c) => c.ok).length;
  console.log(`screenshots and figures: ${outDir}`);
  console.log(`browser: ${passed} passed, ${failures} failed`);
  process.exit(failures ? 1 : 0);
}

main();
