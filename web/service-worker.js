// Keeps the page's files in the browser, under the build's version, so the game starts without a
// network and a reload downloads nothing. The build writes the version and the file list in; a new
// build is a new script, which the browser installs beside the old one: it fetches the new files into
// a cache of their own, then takes over and deletes the older caches. The cached responses keep the
// server's headers, cross-origin isolation among them.
"use strict";

const kVersion = "@TRAM_PAGE_VERSION@";
const kFiles = [@TRAM_PAGE_FILES@];
const kCache = "tram-" + kVersion;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(kCache)
      // "no-cache": each file checked with the server, never an older copy the browser kept.
      .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: "no-cache" }))))
      // A build that could not be fetched whole leaves no half-filled cache; the older one stays in use.
      .then(() => self.skipWaiting(), (error) => caches.delete(kCache).then(() => Promise.reject(error))));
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
      .then((cached) => cached || fetch(request)));
});
