// Gives the editor page its bridge object when the page is opened in a browser on another
// device: requests and page events travel over a WebSocket to the running program. Runs
// before the page's own script, which registers its listeners at once.
//
// The file requests have no native dialog here. Browsers allow a download, a file picker or
// a new tab only while they handle the user's click, which is gone by the time an answer
// could come back over the network, so exportConfig, exportMap and openURL are done here and
// never sent, and importConfig and importMap open the picker here and send the chosen text.
(function () {
  'use strict';
  if (window.__PADCHORUS__ && window.__PADCHORUS__.backend) return;

  // The token comes in the address the program printed. It is kept here, for the WebSocket's
  // address, and for this tab alone (a reload), and taken out of the address bar so that a
  // bookmark, a shared screenshot or the history does not carry it by accident. Never in a
  // cookie: browsers send a host's cookies to every port of that host.
  const token = takeTokenFromAddress();
  const waiting = [];
  const maxWaiting = 100;
  let socket = null;
  let retryDelay = 500;
  let banner = null;

  function send(message) {
    const text = JSON.stringify(message);
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
    else if (waiting.length < maxWaiting) waiting.push(text);
  }

  function download(fileName, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function pickFile(request) {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.json,application/json';
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      if (!file) return;
      file.text().then((text) => send({ file: request, text }), () => {});
    });
    input.click();
  }

  function openAddress(url) {
    let address;
    try {
      address = new URL(String(url));
    } catch (error) {
      return;
    }
    if (address.protocol === 'http:' || address.protocol === 'https:') {
      window.open(address.href, '_blank', 'noopener,noreferrer');
    }
  }

  // Handles the requests that belong to this browser; true when nothing is to be sent.
  function handleLocally(name, payload) {
    const text = (field) => (typeof payload[field] === 'string' ? payload[field] : '');
    switch (name) {
      case 'exportConfig':
        download('padchorus-config.json', text('json'));
        return true;
      case 'exportMap':
        download(text('filename') || 'padchorus-map.json', text('json'));
        return true;
      case 'importConfig':
      case 'importMap':
        pickFile(name);
        return true;
      case 'openURL':
        openAddress(text('url'));
        return true;
      default:
        return false;
    }
  }

  function showConnectionLost(lost) {
    if (!lost) {
      if (banner) banner.hidden = true;
      return;
    }
    if (!banner) {
      banner = document.createElement('div');
      banner.setAttribute('role', 'alert');
      banner.textContent = 'Connection to PadChorus lost; reconnecting...';
      banner.style.cssText = 'position:fixed;left:0;right:0;top:0;z-index:2147483647;' +
        'padding:6px 12px;background:#b3261e;color:#fff;font:14px sans-serif;text-align:center';
      document.body.appendChild(banner);
    }
    banner.hidden = false;
  }

  function takeTokenFromAddress() {
    const address = new URL(location.href);
    const found = address.searchParams.get('token');
    if (found === null) return sessionStorage.getItem('padchorus-token');
    sessionStorage.setItem('padchorus-token', found);
    address.searchParams.delete('token');
    history.replaceState(history.state, '', address.pathname + address.search + address.hash);
    return found;
  }

  function bridgeAddress() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    return scheme + '//' + location.host + '/bridge' +
      (token ? '?token=' + encodeURIComponent(token) : '');
  }

  function connect() {
    const next = new WebSocket(bridgeAddress());
    next.addEventListener('open', () => {
      socket = next;
      retryDelay = 500;
      showConnectionLost(false);
      for (const text of waiting.splice(0)) next.send(text);
    });
    next.addEventListener('message', (message) => {
      let events;
      try {
        events = JSON.parse(message.data);
      } catch (error) {
        return;
      }
      if (!Array.isArray(events)) return;
      for (const event of events) {
        if (Array.isArray(event) && typeof event[0] === 'string') deliver(event[0], event[1]);
      }
    });
    next.addEventListener('close', () => {
      if (socket === next) socket = null;
      if (document.body) showConnectionLost(true);
      setTimeout(connect, retryDelay);
      retryDelay = Math.min(retryDelay * 2, 5000);
    });
  }

  const deliver = window.__padchorusInstallBackend((request, payload) => {
    const body = payload && typeof payload === 'object' ? payload : {};
    if (!handleLocally(request, body)) send({ request, payload: body });
  });

  connect();
})();
