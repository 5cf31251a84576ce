// SPDX-License-Identifier: MIT
// Keeps the page's files in a cache of this build's own name, so that the
// page loads and plays with no network once it has been loaded. A new
// build has a new name (the digest of its files): the browser takes it as
// a new service worker, which fills its own cache and drops the old one.
'use strict';
const CACHE = 'tumbrill-@BUILD_DIGEST@';
const FILES = [@SITE_FILES@];

// Where the browser can (Chromium's static routes), a visit to the page
// does not wait for this worker to start: the network answers at once when
// the server is reachable, and with no network the cache answers, through
// the handler below, as it does for every visit in other browsers.
const NAVIGATIONS = { condition: { requestMode: 'navigate' }, source: 'race-network-and-fetch-handler' };

self.addEventListener('install', (event) => {
  const routed = event.addRoutes ? event.addRoutes(NAVIGATIONS).catch(() => {}) : null;
  event.waitUntil(Promise.all([routed, caches.open(CACHE).then((cache) => cache.addAll(['./', ...FILES]))])
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('tumbrill-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's files from the cache, anything else from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: event.request.mode === 'navigate' }))
    .then((cached) => cached || fetch(event.request)));
});
