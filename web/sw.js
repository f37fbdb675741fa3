// The page's service worker: it keeps this build's files (the page, the program, its data, the
// font, the icons and the manifest) in a cache named by the build, and answers those files from
// there first, so a second visit starts with no network. Everything else (the game services'
// /v1/ API, /healthz, any other address) is never answered nor kept here: it goes to the
// network as if there were no worker.
//
// The web build writes the two values below into the copy in the site folder: BUILD is a hash
// of the files, so a new build is a new worker with a new cache. A new worker takes over at
// once (the running game already has every file it needs); the page tells the player that the
// new version starts the next time the game is opened, and the next load is served by it.
"use strict";

const BUILD = "@WORDSLICE_BUILD@";
const FILES = [@WORDSLICE_FILES@];
const PREFIX = "wordslice-";
const CACHE = PREFIX + BUILD;

// The worker's folder: the files are relative to it, so the game may live under any path.
const base = new URL("./", self.location.href);
const paths = new Set(FILES.map((f) => new URL(f, base).pathname));
paths.add(base.pathname);  // the folder itself is index.html

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the server, past the browser's own cache, so the stored files are this build's.
    await cache.addAll(FILES.map((f) => new Request(new URL(f, base), { cache: "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !paths.has(url.pathname)) return;
  // The page's own address may carry a query (?seed=...): the same file.
  const key = url.pathname === base.pathname ? new URL("index.html", base).href : url.origin + url.pathname;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(key);
    return kept || fetch(request);
  })());
});
