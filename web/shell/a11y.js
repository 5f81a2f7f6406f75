/* Screen readers name a control by its label. The panels lay labels out
   beside their controls (a field caption, a table column, the word before a
   selector), so every control that arrives in the document without a name
   gets one from that layout: panels keep writing plain markup and no control
   is ever announced as just "combo box". */
const A11y = (() => {
  const NAMED_CONTROLS = 'input:not([type=hidden]), select, textarea';
  const CAPTION_SELECTORS = '.field-label, .ce-label, .setting-name, .lp-name';

  function hasAccessibleName(el) {
    if (el.getAttribute('aria-label') || el.getAttribute('aria-labelledby')) return true;
    if (el.closest('label')) return true;
    return !!(el.id && document.querySelector('label[for="' + CSS.escape(el.id) + '"]'));
  }

  function textOf(el) { return el ? el.textContent.replace(/\s+/g, ' ').trim() : ''; }

  /* A row is known by the name typed into it, else by its position. */
  function rowName(tr) {
    const named = tr.querySelector('input[data-field="name"], input[data-field="label"], input[type=text]');
    if (named && named.value.trim()) return named.value.trim();
    const first = textOf(tr.cells[0]);
    return first || 'row ' + (tr.sectionRowIndex + 1);
  }

  function columnName(td) {
    const table = td.closest('table');
    const head = table && table.tHead ? table.tHead.rows[0] : null;
    return head && head.cells[td.cellIndex] ? textOf(head.cells[td.cellIndex]) : '';
  }

  function tableCellName(el, td) {
    const column = columnName(td) || el.getAttribute('placeholder') || el.title || '';
    return (column ? column + ', ' : '') + rowName(td.parentNode);
  }

  /* The words written just before the control on its line: "ch", "octave", or
     the label of the checkbox that switches it on. */
  function precedingWords(el) {
    for (let node = el.previousSibling; node; node = node.previousSibling) {
      const text = node.nodeType === 1 ? textOf(node) : node.textContent.trim();
      if (text) return text;
    }
    return '';
  }

  function nameControl(el) {
    if (hasAccessibleName(el)) return;
    const td = el.closest('td');
    if (td) {
      el.setAttribute('aria-label', tableCellName(el, td));
      return;
    }
    const holder = el.closest('.field, .ce-row, .setting, .lp-setting');
    const caption = holder ? holder.querySelector(CAPTION_SELECTORS) : null;
    if (caption && !caption.contains(el)) {
      el.setAttribute('aria-label', textOf(caption));
      return;
    }
    const box = el.closest('.ce-box, .sub-box, .rule-box');
    const boxTitle = box ? textOf(box.querySelector('.ce-box-title, .box-title')) : '';
    const words = precedingWords(el) || el.getAttribute('placeholder') || el.title || '';
    const name = [boxTitle, words].filter(Boolean).join(': ');
    if (name) el.setAttribute('aria-label', name);
  }

  /* A selector too narrow for its choice shows the whole choice on hover;
     selectors with a tooltip of their own keep it. */
  function showWholeChoice(select) {
    if (select.title && !select.hasAttribute('data-choice-title')) return;
    const option = select.options[select.selectedIndex];
    select.title = option ? textOf(option) : '';
    select.setAttribute('data-choice-title', '');
  }

  function nameControlsIn(root) {
    if (root.nodeType !== 1) return;
    const controls = Array.from(root.querySelectorAll(NAMED_CONTROLS));
    if (root.matches(NAMED_CONTROLS)) controls.push(root);
    for (const el of controls) {
      nameControl(el);
      if (el.tagName === 'SELECT') showWholeChoice(el);
    }
  }

  function watchControlNames() {
    nameControlsIn(document.body);
    document.addEventListener('change', (event) => {
      if (event.target.tagName === 'SELECT') showWholeChoice(event.target);
    }, true);
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) nameControlsIn(node);
        if (change.target.tagName === 'SELECT') showWholeChoice(change.target);
      }
    }).observe(document.body, { childList: true, subtree: true });
  }

  return { watchControlNames };
})();
