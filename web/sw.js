// sw.js - the site kept in the browser, so that the game loads and plays
// with the network gone
//
// The build writes the list of the site's files and a hash of them into
// this file, so a new version of the site is a new service worker: it
// fills a cache of its own, named by that hash, takes over at once and
// removes the caches of older versions. Every request for a file of the
// site is answered from the cache, and from the network only where the
// cache has none.
"use strict";

const SiteCache = "tessarin-@SITE_HASH@";
const SiteFiles = [@SITE_FILES@];

self.addEventListener("install", event => {
  event.waitUntil(caches.open(SiteCache)
                      .then(cache => cache.addAll(SiteFiles.map(name => new Request(name,
                                                                  { cache: "reload" }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => {
  event.waitUntil(caches.keys()
                      .then(names => Promise.all(names.filter(name => name.startsWith("tessarin-") &&
                                                                      name !== SiteCache)
                                                     .map(name => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(SiteCache)
                        .then(cache => cache.match(request, { ignoreSearch: true }))
                        .then(kept => kept || fetch(request)));
});
