// Raw HTTP and WebSocket on a TCP socket, so a test can send exactly what a hostile or broken
// client would: paths no browser sends, handshakes from other origins, malformed frames.
import net from 'node:net';
import { randomBytes } from 'node:crypto';

// Sends one request and resolves with { status, headers, body } once the server answers and
// closes, or after the time limit with status 0 when it never answered. from picks the local
// loopback address the request comes from (any 127.x.y.z).
export function rawRequest(port, text, { timeoutMs = 5000, from } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: from });
    const chunks = [];
    const finish = () => {
      clearTimeout(timer);
      socket.destroy();
      const data = Buffer.concat(chunks).toString('latin1');
      const [head, ...rest] = data.split('\r\n\r\n');
      const status = Number((/^HTTP\/1\.1 (\d+)/.exec(head) || [0, 0])[1]);
      const headers = {};
      for (const line of head.split('\r\n').slice(1)) {
        const colon = line.indexOf(':');
        if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status, headers, body: rest.join('\r\n\r\n') });
    };
    const timer = setTimeout(finish, timeoutMs);
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      const data = Buffer.concat(chunks).toString('latin1');
      const end = data.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number((/content-length:\s*(\d+)/i.exec(data.slice(0, end)) || [0, -1])[1]);
      if (length >= 0 && data.length >= end + 4 + length) finish();
      if (/^HTTP\/1\.1 101/.test(data)) finish();
    });
    socket.on('close', finish);
    socket.on('error', finish);
    socket.write(text);
  });
}

// A GET; a Host header among headers replaces the usual one, and null leaves a header out.
export function get(port, target, headers = {}, options = {}) {
  const all = { Host: `127.0.0.1:${port}`, ...headers };
  const lines = [`GET ${target} HTTP/1.1`];
  for (const [name, value] of Object.entries(all)) if (value !== null) lines.push(`${name}: ${value}`);
  return rawRequest(port, lines.join('\r\n') + '\r\n\r\n', options);
}

export function handshake(port, target, headers = {}) {
  return get(port, target, {
    Connection: 'Upgrade',
    Upgrade: 'websocket',
    'Sec-WebSocket-Version': '13',
    'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
    Origin: `http://127.0.0.1:${port}`,
    ...headers,
  });
}

// One client frame (clients must mask); fin, opcode and mask can be set wrong on purpose.
export function frame(opcode, payload, { fin = true, masked = true } = {}) {
  const data = Buffer.isBuffer(payload) ? payload : Buffer.from(payload, 'utf8');
  const head = [(fin ? 0x80 : 0) | opcode];
  const maskBit = masked ? 0x80 : 0;
  if (data.length < 126) head.push(maskBit | data.length);
  else if (data.length < 65536) head.push(maskBit | 126, data.length >> 8, data.length & 0xff);
  else {
    head.push(maskBit | 127);
    const length = Buffer.alloc(8);
    length.writeBigUInt64BE(BigInt(data.length));
    head.push(...length);
  }
  if (!masked) return Buffer.concat([Buffer.from(head), data]);
  const mask = randomBytes(4);
  const body = Buffer.from(data);
  for (let i = 0; i < body.length; i++) body[i] ^= mask[i % 4];
  return Buffer.concat([Buffer.from(head), mask, body]);
}

// A WebSocket to the bridge: sendText/sendRaw, the page events and pongs it got, whether it
// closed and the close code the server sent. It answers pings as a browser does while
// answerPings is true (false, from the start or later: a browser gone silent).
export function openBridge(port, token, { origin = `http://127.0.0.1:${port}`, answerPings = true, from } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: from });
    let buffer = Buffer.alloc(0);
    let upgraded = false;
    const client = {
      socket,
      events: [],
      pongs: 0,
      answerPings,
      closed: false,
      closeCode: null,
      sendText: (text) => socket.write(frame(0x1, text)),
      sendRaw: (bytes) => socket.write(bytes),
      request: (name, payload = {}) => socket.write(frame(0x1, JSON.stringify({ request: name, payload }))),
      close: () => socket.destroy(),
    };
    socket.on('close', () => {
      client.closed = true;
      if (!upgraded) reject(new Error('closed before the handshake was answered'));
    });
    socket.on('error', () => { client.closed = true; });
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!upgraded) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buffer.slice(0, end).toString('latin1');
        if (!/^HTTP\/1\.1 101/.test(head)) {
          reject(new Error('handshake refused: ' + head.split('\r\n')[0]));
          socket.destroy();
          return;
        }
        upgraded = true;
        buffer = buffer.slice(end + 4);
        resolve(client);
      }
      buffer = readFrames(buffer, (opcode, payload) => {
        const at = performance.now();
        if (opcode === 0x1) for (const [name, body] of JSON.parse(payload.toString('utf8'))) client.events.push({ name, payload: body, at });
        if (opcode === 0x8) {
          client.closed = true;
          client.closeCode = payload.length >= 2 ? payload.readUInt16BE(0) : null;
        }
        if (opcode === 0x9 && client.answerPings && !socket.destroyed) socket.write(frame(0xa, payload));
        if (opcode === 0xa) client.pongs += 1;
      });
    });
    const lines = [
      `GET /bridge?token=${token} HTTP/1.1`, `Host: 127.0.0.1:${port}`, 'Connection: Upgrade', 'Upgrade: websocket',
      'Sec-WebSocket-Version: 13', `Sec-WebSocket-Key: ${randomBytes(16).toString('base64')}`, `Origin: ${origin}`,
    ];
    socket.write(lines.join('\r\n') + '\r\n\r\n');
  });
}

function readFrames(buffer, onFrame) {
  for (;;) {
    if (buffer.length < 2) return buffer;
    const opcode = buffer[0] & 0x0f;
    let length = buffer[1] & 0x7f;
    let offset = 2;
    if (length === 126) {
      if (buffer.length < 4) return buffer;
      length = buffer.readUInt16BE(2);
      offset = 4;
    } else if (length === 127) {
      if (buffer.length < 10) return buffer;
      length = Number(buffer.readBigUInt64BE(2));
      offset = 10;
    }
    if (buffer.length < offset + length) return buffer;
    onFrame(opcode, buffer.slice(offset, offset + length));
    buffer = buffer.slice(offset + length);
  }
}

// Writes the bytes a few at a time, each piece on its own, so the server gets them in as many
// reads as the system allows.
export async function trickle(socket, bytes, pieceBytes = 3) {
  socket.setNoDelay(true);
  for (let at = 0; at < bytes.length; at += pieceBytes) {
    socket.write(bytes.subarray(at, at + pieceBytes));
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
}
