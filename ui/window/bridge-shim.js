// Gives the editor page its bridge object before any of the page's own script runs.
// Requests made before the channel to the native side is open wait here, in order; page
// events arrive in batches through window.__padchorusDeliver, one script call per batch.
(function () {
  'use strict';
  if (window.__JUCE__ && window.__JUCE__.backend) return;

  const listeners = new Map();
  const waiting = [];
  let nativeSide = null;

  function deliver(name, payload) {
    const list = listeners.get(name);
    if (!list) return;
    for (const handler of list.slice()) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  window.__JUCE__ = {
    backend: {
      addEventListener(name, handler) {
        if (!listeners.has(name)) listeners.set(name, []);
        listeners.get(name).push(handler);
        return [name, handler];
      },
      removeEventListener(token) {
        const list = (token && listeners.get(token[0])) || [];
        const at = list.indexOf(token[1]);
        if (at >= 0) list.splice(at, 1);
      },
      emitEvent(name, payload) {
        const request = [String(name), JSON.stringify(payload === undefined ? {} : payload)];
        if (nativeSide) nativeSide.request(request[0], request[1]);
        else waiting.push(request);
      },
    },
  };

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
