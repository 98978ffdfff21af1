// The page around the game: checks that the browser can run it, downloads the program and its assets
// with a loading bar, then starts it. Everything the game traces is mirrored to the console.
"use strict";

(function () {
  const loading = document.getElementById("loading");
  const fill = loading.querySelector(".fill");
  const bar = loading.querySelector(".bar");
  const status = loading.querySelector(".status");

  // `retry`, when given, is offered as a button that hides the message and calls it.
  function showProblem(title, detail, retry) {
    const problem = document.getElementById("problem");
    problem.querySelector("h2").textContent = title;
    problem.querySelector("p").textContent = detail;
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
      "The game could not be downloaded. Check that this phone is online, then try again. (" + what + ")", retry);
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
    showProblem("WebGL 2 is not available",
      "This browser cannot draw the game: it needs WebGL 2. Use a current Chrome, Firefox, Safari " +
      "(15 or later) or Edge, and check that hardware acceleration is switched on.");
    return;
  }
  if (typeof WebAssembly !== "object") {
    showProblem("WebAssembly is not available", "This browser cannot run the game. Use a current browser.");
    return;
  }
  if (!window.crossOriginIsolated || typeof SharedArrayBuffer === "undefined") {
    showProblem("The page is served without cross-origin isolation",
      "The game runs threads, which browsers allow only on pages served over HTTPS (or from localhost) " +
      "with the headers Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.");
    return;
  }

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

  const page = (window.tramPage = { events: [], started: false, error: "", loadFailures: 0, fullScreen: "" });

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
          if (/WebGL 2/.test(error))
            showProblem("WebGL 2 is not available", "This browser gave the game no WebGL 2 context (" + error + ").");
          else showProblem("The game could not start", error);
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
        showProblem("The game stopped", String(what));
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

  start().catch((error) => showProblem("The game could not be loaded", String(error && error.message || error)));
})();
