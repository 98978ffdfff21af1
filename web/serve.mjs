// Serves the built page on this machine with the headers the game needs: cross-origin isolation (its
// threads share memory; the page's service worker adds it where a host cannot, after one reload this
// server spares it), gzip for the browsers that ask for it, and an ETag of each file's content, so a
// browser that has a file asks whether it changed and gets a 304 without the body when it did not.
//
//   node web/serve.mjs PAGE_DIR [--port N] [--host ADDRESS]    (port 0: any free port)

import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";
import { createHash } from "node:crypto";
import { fileURLToPath } from "node:url";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// `onResponse({ path, status, bytes })` hears of every response and the body bytes it sent.
export function servePage(root, { port = 8080, host = "127.0.0.1", onResponse = () => {} } = {}) {
  root = resolve(root);
  const gzipped = new Map();  // path -> {mtimeMs, bytes}
  const tags = new Map();  // path -> {mtimeMs, size, tag}
  const server = createServer(async (request, response) => {
    const headers = {
      "Cross-Origin-Opener-Policy": "same-origin",
      "Cross-Origin-Embedder-Policy": "require-corp",
      "Cross-Origin-Resource-Policy": "same-origin",
      "Cache-Control": "no-cache",
    };
    try {
      let path = decodeURIComponent(new URL(request.url, "http://page").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error("outside"), { code: "ENOENT" });
      const info = await stat(file);
      let body = await readFile(file);
      headers["Content-Type"] = kTypes[extname(file)] || "application/octet-stream";
      // Each check asks again (no-cache), and costs a few hundred bytes when nothing changed.
      let known = tags.get(file);
      if (!known || known.mtimeMs !== info.mtimeMs || known.size !== info.size) {
        known = { mtimeMs: info.mtimeMs, size: info.size, tag: '"' + createHash("sha1").update(body).digest("base64url") + '"' };
        tags.set(file, known);
      }
      const useGzip = /\bgzip\b/.test(request.headers["accept-encoding"] || "");
      // The gzipped body is another representation, so another tag.
      const tag = useGzip ? known.tag.slice(0, -1) + '-gz"' : known.tag;
      headers["ETag"] = tag;
      headers["Vary"] = "Accept-Encoding";
      const asked = (request.headers["if-none-match"] || "").split(",").map((t) => t.trim().replace(/^W\//, ""));
      if (asked.includes(tag)) {
        response.writeHead(304, headers);
        response.end();
        onResponse({ path, status: 304, bytes: 0 });
        return;
      }
      if (useGzip) {
        let cached = gzipped.get(file);
        if (!cached || cached.mtimeMs !== info.mtimeMs) {
          cached = { mtimeMs: info.mtimeMs, bytes: gzipSync(body, { level: 9 }) };
          gzipped.set(file, cached);
        }
        body = cached.bytes;
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : body);
      onResponse({ path, status: 200, bytes: request.method === "HEAD" ? 0 : body.length });
    } catch (error) {
      const status = error.code === "ENOENT" || error.code === "EISDIR" ? 404 : 500;
      response.writeHead(status, headers);
      response.end();
      onResponse({ path: request.url, status, bytes: 0 });
    }
  });
  return new Promise((resolveListening, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolveListening(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 ? args.splice(at, 2)[1] : fallback;
  };
  const port = Number(option("--port", "8080"));
  const host = option("--host", "127.0.0.1");
  const root = args[0];
  if (!root) {
    console.error("usage: node serve.mjs PAGE_DIR [--port N] [--host ADDRESS]");
    process.exit(2);
  }
  servePage(root, { port, host }).then(
    (server) => {
      const address = server.address();
      const shown = host === "0.0.0.0" || host === "::" ? "localhost" : host;
      console.log(`Serving ${root} at http://${shown}:${address.port}/  (Ctrl+C stops)`);
    },
    (error) => {
      console.error(`serve: cannot listen on ${host}:${port} (${error.message})`);
      process.exit(1);
    });
}
