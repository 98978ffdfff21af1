// The page around the game: checks that the browser can run it, downloads the program and its assets
// with a loading bar, then starts it. Everything the game traces is mirrored to the console.
"use strict";

(function () {
  const loading = document.getElementById("loading");
  const fill = loading.querySelector(".fill");
  const bar = loading.querySelector(".bar");
  const status = loading.querySelector(".status");

  const page = (window.tramPage = {
    events: [], started: false, error: "", loadFailures: 0, fullScreen: "", isolation: "",
  });

  // A message for the player: what happened and what to do, then the browser's own terms for it on a
  // line of their own. `retry`, when given, is offered as a button that hides the message and calls it.
  function showProblem(title, advice, detail, retry) {
    const problem = document.getElementById("problem");
    problem.querySelector("h2").textContent = title;
    problem.querySelector(".advice").textContent = advice;
    problem.querySelector(".detail").textContent = detail || "";
    const button = problem.querySelector(".retry");
    button.hidden = !retry;
    button.onclick = retry ? () => {
      problem.hidden = true;
      loading.hidden = false;
      retry();
    } : null;
    loading.hidden = true;
    problem.hidden = false;
  }

  // What a dropped connection looks like to a player; the technical line comes second.
  function showConnectionLost(what, retry) {
    page.loadFailures += 1;
    showProblem("The connection was lost",
      "The game could not be downloaded. Check that this phone is online, then try again.", what, retry);
  }

  const kCurrentBrowsers = "a current Chrome, Firefox, Safari (15 or later) or Edge";
  const kWhyIsolated = "The game runs threads, which browsers allow only on a cross-origin isolated page";
  function showNoWebGL2(detail) {
    showProblem("This browser cannot show the game",
      "Open it in " + kCurrentBrowsers + ", with hardware acceleration switched on.", detail);
  }

  // The download fills the bar's first part; the game's boot screen draws the same bar and fills the
  // rest (its start is set to this share in web_app.cpp).
  const kDownloadShare = 0.7;
  function showProgress(fraction) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    fill.style.width = Math.round(percent * kDownloadShare) + "%";
    bar.setAttribute("aria-valuenow", String(percent));
    status.textContent = "Loading… " + percent + "%";
  }

  // The first tap in the game asks for the whole screen where the browser allows it; the game goes on
  // as it was when the browser refuses or the player leaves it. The orientation stays the phone's.
  function enterFullScreenOnFirstTap() {
    const root = document.documentElement;
    if (!root.requestFullscreen || !document.fullscreenEnabled) {
      page.fullScreen = "not offered by this browser";
      return;
    }
    const ask = () => {
      window.removeEventListener("pointerup", ask, true);
      window.removeEventListener("touchend", ask, true);
      if (document.fullscreenElement) return;
      root.requestFullscreen({ navigationUI: "hide" }).then(() => {
        page.fullScreen = "entered";
        if (screen.orientation && screen.orientation.unlock) screen.orientation.unlock();
      }, (error) => {
        page.fullScreen = "refused: " + (error && error.message || error);
      });
    };
    window.addEventListener("pointerup", ask, true);
    window.addEventListener("touchend", ask, true);
  }

  // What the game needs from the browser, asked before anything is downloaded.
  if (!document.createElement("canvas").getContext("webgl2")) {
    showNoWebGL2("WebGL 2 is not available.");
    return;
  }
  if (typeof WebAssembly !== "object") {
    showProblem("This browser cannot run the game", "Open it in " + kCurrentBrowsers + ".",
      "WebAssembly is not available.");
    return;
  }
  const isolated = window.crossOriginIsolated && typeof SharedArrayBuffer !== "undefined";
  if (!isolated) {
    becomeIsolated().catch((error) => showRefused(String(error && error.message || error)));
    return;
  }
  page.isolation = reloadMark("take") ? "after one reload" : "at once";

  // Downloads a file, counting its bytes as they arrive.
  async function download(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    if (!response.body || !response.body.getReader) {
      const whole = await response.arrayBuffer();
      onBytes(whole.byteLength);
      return whole;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      onBytes(value.length);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes.buffer;
  }

  // The files downloaded so far: a retry fetches only what is still missing.
  const got = {};

  async function start() {
    showProgress(0);
    status.textContent = "Loading…";
    try {
      if (!got.sizes) got.sizes = await (await fetch("files.json")).json();
      const total = got.sizes["tram.wasm"] + got.sizes["tram.data"];
      let received = (got.wasm ? total - got.sizes["tram.data"] : 0) + (got.data ? got.sizes["tram.data"] : 0);
      const counted = (n) => {
        received += n;
        showProgress(received / total);
      };
      await Promise.all([
        got.wasm || download("tram.wasm", counted).then((bytes) => (got.wasm = bytes)),
        got.data || download("tram.data", counted).then((bytes) => (got.data = bytes)),
      ]);
    } catch (error) {
      showConnectionLost(String(error && error.message || error), start);
      return;
    }
    const wasm = got.wasm, data = got.data;
    status.textContent = "Starting…";

    window.Module = {
      canvas: document.getElementById("canvas"),
      wasmBinary: wasm,
      getPreloadedPackage: function () {
        return data;
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onTraceLine: function (line) {
        console.log(line);
        try {
          page.events.push(JSON.parse(line));
        } catch (e) {
          // Not an event line; it was logged all the same.
        }
      },
      onGameStarted: function (error) {
        if (error) {
          page.error = error;
          if (/WebGL 2/.test(error)) showNoWebGL2(error);
          else showProblem("The game could not start", "Reload the page to try again.", error);
          return;
        }
        page.started = true;
        // The cover goes once the boot screen's first frame is on the canvas under it.
        requestAnimationFrame(() => requestAnimationFrame(() => {
          loading.hidden = true;
        }));
        document.getElementById("canvas").focus();
        enterFullScreenOnFirstTap();
        registerOfflineCopy();
      },
      onAbort: function (what) {
        page.error = String(what);
        showProblem("The game stopped", "Reload the page to play on: your progress is saved.", String(what));
      },
    };
    const script = document.createElement("script");
    script.src = "tram.js";
    script.onerror = () => {
      script.remove();
      showConnectionLost("tram.js did not load", start);
    };
    document.body.appendChild(script);
  }

  // Once the game runs, the service worker keeps this build's files for the next visit, with or
  // without a network (service-worker.js). Asked for after the start, so its downloads come from the
  // browser's cache rather than competing with the game's own.
  function registerOfflineCopy() {
    if (!("serviceWorker" in navigator)) return;
    navigator.serviceWorker.register("service-worker.js").then((registration) => {
      // A returning visit asks at once whether a newer build is out, rather than when the browser
      // gets round to it: the new build's worker then fetches its files beside this one. Without a
      // network the check fails, and the kept copy goes on as it is.
      if (registration.active) registration.update().catch(() => {});
      // The browser holds a check back while the frames keep the page's thread busy, as they do on a
      // slow phone, until the player leaves. So the player leaving asks once more: a build put up
      // while the game was open is then fetched while nothing draws, and the next visit starts it.
      const askAgain = () => registration.update().catch(() => {});
      document.addEventListener("visibilitychange", () => document.hidden && askAgain());
      window.addEventListener("pagehide", askAgain);
    }, (error) => {
      console.warn("page: no offline copy (" + (error && error.message || error) + ")");
    });
  }

  // The one reload that lets the service worker take the page over is marked in the tab's session
  // storage, and the mark taken by the page that comes back: one still not isolated then says so
  // rather than reloading again. Null when the tab has no storage (some private modes): no mark, so
  // no reload either.
  function reloadMark(action) {
    const key = "tram-isolation-reload";
    try {
      if (action === "set") {
        sessionStorage.setItem(key, "1");
        return true;
      }
      const was = sessionStorage.getItem(key) !== null;
      sessionStorage.removeItem(key);
      return was;
    } catch (e) {
      return null;
    }
  }

  function showRefused(detail) {
    showProblem("The game could not start in this browser",
      "Try again. If this comes back, open the game in " + kCurrentBrowsers + ", outside a private window.",
      kWhyIsolated + ": " + detail + ".", () => location.reload());
  }

  function whenRedundant(worker) {
    return new Promise((resolve) => {
      const check = () => worker.state === "redundant" && resolve();
      worker.addEventListener("statechange", check);
      check();
    });
  }

  // The game's threads share memory, which browsers give only to a cross-origin isolated page. A host
  // that sends the headers for it makes the page isolated at once; on any other (most free static
  // hosts) the page's service worker adds them to what it serves, once it has taken the page over,
  // which needs one reload. On this first visit the worker fetches the game's files, which fill the
  // bar; the reload then starts from its copy.
  async function becomeIsolated() {
    if (!window.isSecureContext) {
      showProblem("Open the game from its secure address",
        "This address starts with http://, on which browsers do not run the game. Open the same address " +
        "with https:// instead.", kWhyIsolated + ", and they isolate only secure pages (HTTPS or localhost).");
      return;
    }
    if (!("serviceWorker" in navigator)) {
      showProblem("This browser cannot start the game here",
        "Open the game in " + kCurrentBrowsers + ", outside a private window.",
        kWhyIsolated + ": this host sends no Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy " +
        "headers, and this browser has no service workers to add them.");
      return;
    }
    if (reloadMark("take")) {
      showRefused("the page came back from its service worker still not isolated");
      return;
    }
    page.isolation = "waiting for the service worker";
    showProgress(0);
    status.textContent = "Loading…";
    const workers = navigator.serviceWorker;
    let total = 0;
    fetch("files.json").then((r) => r.json()).then((sizes) => {
      total = sizes.kept;
    }).catch(() => {});
    workers.addEventListener("message", (event) => {
      const message = event.data || {};
      if (message.tramInstall && message.bytes && total) showProgress(Math.min(1, message.bytes / total));
    });
    if (workers.startMessages) workers.startMessages();
    const tookOver = new Promise((resolve) => workers.addEventListener("controllerchange", resolve, { once: true }));
    let registration;
    try {
      registration = await workers.register("service-worker.js");
      // A worker of an older build may hold the page without adding the headers: ask for this one's.
      if (registration && workers.controller && !registration.installing && !registration.waiting)
        await registration.update().catch(() => {});
    } catch (error) {
      showRefused("its service worker was refused (" + (error && error.message || error) + ")");
      return;
    }
    if (!registration) {
      showRefused("the browser did not register its service worker");
      return;
    }
    const incoming = registration.installing || registration.waiting;
    if (incoming) {
      const installed = await Promise.race([tookOver.then(() => true), whenRedundant(incoming).then(() => false)]);
      if (!installed) {
        showConnectionLost("the service worker could not fetch the game's files", becomeIsolated);
        return;
      }
    }
    // Installed now, or already (a reload that went past the worker): a plain reload is served by it.
    if (!reloadMark("set")) {
      showRefused("the tab has no session storage to mark its one reload in");
      return;
    }
    location.reload();
  }

  start().catch((error) =>
    showProblem("The game could not be loaded", "Reload the page to try again.", String(error && error.message || error)));
})();
