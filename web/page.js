// The page around the game: checks that the browser can run it, downloads the program and its assets
// with a loading bar, then starts it. Everything the game traces is mirrored to the console.
"use strict";

(function () {
  const loading = document.getElementById("loading");
  const fill = loading.querySelector(".fill");
  const bar = loading.querySelector(".bar");
  const status = loading.querySelector(".status");

  function showProblem(title, detail) {
    const problem = document.getElementById("problem");
    problem.querySelector("h2").textContent = title;
    problem.querySelector("p").textContent = detail;
    loading.hidden = true;
    problem.hidden = false;
  }

  function showProgress(fraction) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    fill.style.width = percent + "%";
    bar.setAttribute("aria-valuenow", String(percent));
    status.textContent = "Loading… " + percent + "%";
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

  const page = (window.tramPage = { events: [], started: false, error: "" });

  async function start() {
    const sizes = await (await fetch("files.json")).json();
    const total = sizes["tram.wasm"] + sizes["tram.data"];
    let received = 0;
    const counted = (n) => {
      received += n;
      showProgress(received / total);
    };
    const [wasm, data] = await Promise.all([download("tram.wasm", counted), download("tram.data", counted)]);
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
        loading.hidden = true;
        document.getElementById("canvas").focus();
      },
      onAbort: function (what) {
        page.error = String(what);
        showProblem("The game stopped", String(what));
      },
    };
    const script = document.createElement("script");
    script.src = "tram.js";
    script.onerror = () => showProblem("The game could not be loaded", "tram.js did not load.");
    document.body.appendChild(script);
  }

  start().catch((error) => showProblem("The game could not be loaded", String(error && error.message || error)));
})();
