// The part of the editor page's bridge object that every transport shares: the listeners the
// page registers and the delivery of page events to them. A transport's script, run next and
// before the page's own script, calls window.__padchorusInstallBackend with the function that
// carries a request to the program and gets back the function that hands a page event to the
// page.
Object.defineProperty(window, '__padchorusInstallBackend', {
  configurable: true,
  value(sendRequest) {
    'use strict';
    const listeners = new Map();

    window.__PADCHORUS__ = {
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
          sendRequest(String(name), payload);
        },
      },
    };

    return function deliver(name, payload) {
      const list = listeners.get(name);
      if (!list) return;
      for (const handler of list.slice()) {
        try {
          handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    };
  },
});
