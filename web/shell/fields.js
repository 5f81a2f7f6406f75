/* What a field lets through to the panels. The engine stores names in
   fixed byte fields and numbers in bytes or bounded integers, and its reader
   cuts or falls back without a word; so what the musician types is checked
   here, before any panel commits it, and every refusal says why. */
const Fields = (() => {
  const { hideNotice, showNotice } = Shell;

  /* ---- text held to the engine's byte fields ----
     A field with data-max-bytes="N" holds at most N UTF-8 bytes (23 for pad and
     transformer names and map labels, 31 for map names): maxlength counts
     characters, so "Größe" and emoji would be cut by the engine mid-character.
     Text beyond the limit is cut on a character boundary as it is typed. */
  function utf8Bytes(text) { return new TextEncoder().encode(text).length; }

  function cutToBytes(text, limit) {
    let out = '';
    for (const ch of text) {
      if (utf8Bytes(out + ch) > limit) break;
      out += ch;
    }
    return out;
  }

  function byteLimitOf(field) {
    const limit = field.tagName === 'INPUT' ? parseInt(field.dataset.maxBytes, 10) : NaN;
    return Number.isInteger(limit) && limit > 0 ? limit : 0;
  }

  function holdTextToBytes(event) {
    const field = event.target;
    const limit = byteLimitOf(field);
    if (!limit || utf8Bytes(field.value) <= limit) return;
    field.value = cutToBytes(field.value, limit);
    showNotice((fieldCaption(field) || 'This name') + ' holds at most ' + limit +
      ' bytes (accented letters take two, emoji four); the rest was not taken.');
  }

  /* ---- numbers ----
     A number the engine cannot hold (a note of 200, -5) is refused when the
     field is left: it goes back to the value it had when the musician entered
     it, with a message. An empty field, letters or a fraction (2.5 in a field
     of whole numbers) have no value to go back to that the musician chose, so
     the field keeps what was typed, marked, while the setting keeps its last
     valid value: Save waits until the field is fixed, or put back with Escape.
     A field with a placeholder may be left empty: the placeholder says what
     empty means ("vel", "none"). */
  const numberBeforeEdit = new WeakMap();

  function isGuardedNumber(field) {
    return field.tagName === 'INPUT' && field.type === 'number';
  }

  function fieldCaption(field) {
    return field.getAttribute('aria-label') || field.getAttribute('placeholder') || field.title || '';
  }

  function outOfRange(field) {
    return field.value !== '' && (field.validity.rangeUnderflow || field.validity.rangeOverflow);
  }

  /* Why the field holds no number the engine could take, or '' when it does. */
  function numberProblem(field) {
    if (field.validity.badInput) return 'holds no number';
    if (field.value === '') return field.placeholder ? '' : 'is empty';
    if (!Number.isInteger(Number(field.value))) return 'holds ' + field.value + ', not a whole number';
    return '';
  }

  /* A value loaded from the configuration may itself lie outside the field's
     range (a strum delay of 0 where the field starts at 1); it is remembered
     all the same, so refusing a typed number gives it back unchanged. */
  function rememberNumber(event) {
    const field = event.target;
    if (isGuardedNumber(field) && !field.classList.contains('field-invalid')) numberBeforeEdit.set(field, field.value);
  }

  /* Set while a refused field is given its old value back: that value is let
     through to the panels even when it is itself out of range. */
  let restoringNumber = false;

  function putNumberBack(field) {
    field.value = numberBeforeEdit.has(field) ? numberBeforeEdit.get(field) : '';
    markNumberValid(field);
    restoringNumber = true;
    try {
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new Event('change', { bubbles: true }));
    } finally {
      restoringNumber = false;
    }
  }

  function markNumberValid(field) {
    field.classList.remove('field-invalid');
    field.removeAttribute('aria-invalid');
  }

  function markNumberInvalid(field) {
    field.classList.add('field-invalid');
    field.setAttribute('aria-invalid', 'true');
  }

  /* Said when the musician leaves the field, not at every keystroke. */
  function announceInvalidNumber(event) {
    const field = event.target;
    if (!isGuardedNumber(field) || !field.classList.contains('field-invalid')) return;
    const kept = numberBeforeEdit.has(field) ? numberBeforeEdit.get(field) : '';
    showNotice((fieldCaption(field) || 'The field') + ' ' + numberProblem(field) + '. ' +
      (kept === '' ? 'Nothing was changed' : 'The setting keeps ' + kept) +
      '; type a whole number or press Escape to put it back. Save waits until then.');
  }

  function refuseOutOfRange(field) {
    const refused = field.value;
    const previous = numberBeforeEdit.has(field) ? numberBeforeEdit.get(field) : '';
    putNumberBack(field);
    showNotice(refused + ' is outside ' + field.min + '\u2013' + field.max + ' and was not accepted' +
      (previous === '' ? '.' : '; the value stays ' + previous + '.'));
  }

  function guardNumber(event) {
    const field = event.target;
    if (restoringNumber || !isGuardedNumber(field)) return;
    const problem = numberProblem(field);
    if (problem) {
      event.stopImmediatePropagation();
      markNumberInvalid(field);
      return;
    }
    markNumberValid(field);
    if (!outOfRange(field)) return;
    event.stopImmediatePropagation();
    if (event.type === 'change') refuseOutOfRange(field);
  }

  function onNumberKeyDown(event) {
    const field = event.target;
    if (event.key !== 'Escape' || !isGuardedNumber(field) || !field.classList.contains('field-invalid')) return;
    event.preventDefault();
    event.stopPropagation();
    putNumberBack(field);
    hideNotice();
  }

  /* After the page state is replaced (undo, discard, a configuration from the
     program) every field shows a value the state holds again. */
  function clearNumberMarks() {
    for (const field of document.querySelectorAll('input.field-invalid')) markNumberValid(field);
  }

  /* The first number field that still holds no valid number, or null. */
  function invalidNumberField() {
    return document.querySelector('input.field-invalid');
  }

  /* Save refuses while a field shows something the setting does not hold. */
  function refuseSaveWhileInvalid() {
    const field = invalidNumberField();
    if (!field) return false;
    const name = fieldCaption(field);
    showNotice('Not saved: ' + (name ? name + ' ' : 'a number field ') + 'holds no valid number. ' +
      'Type a whole number or press Escape in it to put the last value back.');
    if (field.offsetParent !== null) field.focus();
    return true;
  }

  function wireFieldGuards() {
    document.addEventListener('input', holdTextToBytes, true);
    document.addEventListener('focusin', rememberNumber, true);
    document.addEventListener('input', guardNumber, true);
    document.addEventListener('change', guardNumber, true);
    document.addEventListener('focusout', announceInvalidNumber, true);
    document.addEventListener('keydown', onNumberKeyDown, true);
  }

  return { clearNumberMarks, cutToBytes, refuseSaveWhileInvalid, wireFieldGuards };
})();
