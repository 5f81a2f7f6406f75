// Documents and locators the transformer tests share.

export function controller(fields) {
  return Object.assign({ name: 'C', inputChannel: 10, outputChannel: 3, actionCategory: 'PADCHORUS', pads: [] }, fields);
}

export function pad(name, note, action, extra) {
  return Object.assign({ name, note, action: action || 'POSITION', position: 0, alternate: 0 }, extra);
}

export function withControllers(controllers) {
  return Object.assign({}, { controllers });
}

export const padRow = (card, i) => card.locator(`tbody tr[data-pad="${i}"]`);
