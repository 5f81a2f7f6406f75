/* Pad flashes.
   A pad hit lights its dot: "hit" marks the card's last hit pad until another pad of that
   card is hit, "active" is the flash itself. The program sends the hits of one display frame
   together, each pad once, so a drum roll changes a class on an existing dot once a frame at
   most; every flash ends through one shared timer, which only runs while a dot is lit. */
const PadFlash = (() => {
  const { registerPanel, state } = Shell;
  const { cardElement } = CardParts;

  const PAD_FLASH_MS = 150;
  const padFlash = { litUntil: new Map(), timer: null, timerDue: 0 };

  function onPadActivity(payload) {
    const t = state.transformers[payload.controllerId];
    const card = t ? cardElement(t.id) : null;
    if (!card || typeof payload.padIndex !== 'number') return;
    const dot = card.querySelector('[data-dot="' + payload.padIndex + '"]');
    if (!dot) return;
    for (const other of card.querySelectorAll('[data-dot].hit')) if (other !== dot) other.classList.remove('hit');
    dot.classList.add('hit', 'active');
    padFlash.litUntil.set(dot, performance.now() + PAD_FLASH_MS);
    armPadFlashTimer(PAD_FLASH_MS);
  }

  function armPadFlashTimer(delay) {
    const due = performance.now() + delay;
    if (padFlash.timer !== null && padFlash.timerDue <= due) return;
    clearTimeout(padFlash.timer);
    padFlash.timerDue = due;
    padFlash.timer = setTimeout(endPadFlashes, delay);
  }

  function endPadFlashes() {
    padFlash.timer = null;
    const now = performance.now();
    let next = Infinity;
    for (const [dot, until] of padFlash.litUntil) {
      if (until <= now || !dot.isConnected) {
        dot.classList.remove('active');
        padFlash.litUntil.delete(dot);
      } else {
        next = Math.min(next, until - now);
      }
    }
    if (next !== Infinity) armPadFlashTimer(next);
  }

  registerPanel({ name: null, events: { 'padchorus-pad-activity': onPadActivity } });

  return { padFlash };
})();
