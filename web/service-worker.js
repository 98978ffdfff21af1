// Keeps the page's files in the browser, under the build's version, so the game starts without a
// network and a reload downloads nothing. The build writes the version and the file list in; a new
// build is a new script, which the browser installs beside the old one: it fetches the new files into
// a cache of their own, then takes over and deletes the older caches.
//
// It also makes the page cross-origin isolated, which the game's threads need: every response it gives
// carries the isolation headers, so a host that cannot set headers (most free static hosts) serves the
// game all the same. The page registers it and reloads once when it finds itself not isolated.
"use strict";

const kVersion = "@TRAM_PAGE_VERSION@";
const kFiles = [@TRAM_PAGE_FILES@];
const kCache = "tram-" + kVersion;

const kIsolation = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
};

// The same response with the isolation headers. An opaque one has nothing to read or add to.
function isolated(response) {
  if (!response || response.type === "opaque" || response.type === "opaqueredirect") return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(kIsolation)) headers.set(name, value);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

// The pages that wait for this worker hear how many bytes it has fetched, for their loading bar.
async function tellPages(message) {
  const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  for (const page of pages) page.postMessage(message);
}

async function keep(cache, file, onBytes) {
  // "no-cache": each file checked with the server, never an older copy the browser kept.
  const response = await fetch(new Request(file, { cache: "no-cache" }));
  if (!response.ok) throw new Error(file + ": " + response.status + " " + response.statusText);
  const stored = cache.put(file, response.clone());
  if (response.body && response.body.getReader) {
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      onBytes(value.length);
    }
  }
  await stored;
}

async function keepAll() {
  const cache = await caches.open(kCache);
  let bytes = 0;
  await Promise.all(kFiles.map((file) => keep(cache, file, (n) => {
    bytes += n;
    tellPages({ tramInstall: kVersion, bytes });
  })));
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepAll().then(
    () => self.skipWaiting(),
    // A build that could not be fetched whole leaves no half-filled cache; the older one stays in use.
    (error) => caches.delete(kCache).then(() => {
      tellPages({ tramInstall: kVersion, failed: String(error && error.message || error) });
      return Promise.reject(error);
    })));
});

// Older builds' caches go once this worker has taken the pages over, so nothing still reads them.
function deleteOlderCaches() {
  return caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith("tram-") && n !== kCache).map((n) => caches.delete(n))));
}

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim().then(deleteOlderCaches));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page's own address may carry ?level=N or ?debug=1: the same file.
  // Looked up by the cache's name, never opened: opening would make again a cache that a newer
  // build's worker has just deleted.
  event.respondWith(
    caches.match(request, { cacheName: kCache, ignoreSearch: request.mode === "navigate" })
      .then((cached) => cached || fetch(request))
      .then(isolated));
});
