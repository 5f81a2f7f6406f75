// Gives the editor page its bridge object before any of the page's own script runs.
// Requests made before the channel to the native side is open wait here, in order; page
// events arrive in batches through window.__padchorusDeliver, one script call per batch.
(function () {
  'use strict';
  if (window.__PADCHORUS__ && window.__PADCHORUS__.backend) return;

  const waiting = [];
  let nativeSide = null;

  const deliver = window.__padchorusInstallBackend((name, payload) => {
    const text = JSON.stringify(payload === undefined ? {} : payload);
    if (nativeSide) nativeSide.request(name, text);
    else waiting.push([name, text]);
  });

  Object.defineProperty(window, '__padchorusDeliver', {
    value(events) {
      for (const [name, payload] of events) deliver(name, payload);
    },
  });

  new QWebChannel(qt.webChannelTransport, (channel) => {
    nativeSide = channel.objects.bridge;
    nativeSide.ready();
    for (const [name, text] of waiting.splice(0)) nativeSide.request(name, text);
  });
})();
