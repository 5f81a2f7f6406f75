/* The editor's frame: the page state, the bridge to the program, the global form, load, save
   and discard, the notices and the confirmation dialog, themes, tabs, shortcuts and the
   registry the panels join. Every other module builds on it. */
const Shell = (() => {
  /* The page's state, in one place; the global form holds the global settings. */
  const state = {
    transformers: [],
    nextId: 1,
    noteMaps: [],
    looperControls: [],
    looperDoubleTaps: [],
    dirty: false,
    /* The last document received from the program or sent with Save: Discard goes back to it. */
    lastSavedConfig: null,
    /* The document the page last received or saved. Keys the page does not edit
       (configVersion, settings of later versions) are written back from it
       unchanged, so a save never drops what the page does not show. */
    receivedDoc: {},
    /* Until the program has sent its configuration the page holds only its empty
       starting state; saving that would replace the live rig. */
    configReceived: false,
    /* What a save replaced: restored when the program rejects the document. */
    pendingSave: null,
    midiDevices: { inputs: [{ name: 'PadChorus', online: true }], outputs: [{ name: 'PadChorus', online: true }] },
    presets: [],
    selectedPreset: null,
    selectedMapName: null,
    chordEntryExpanded: false,
    midiLearnSession: null,
    fileDialogOpen: false,
    activeTab: null
  };

  const THEMES = ['dark', 'light', 'hc'];
  const THEME_LABELS = { dark: '\u263D Dark', light: '\u2600 Light', hc: '\u25D1 HC' };
  const TAB_NAMES = ['transformers', 'routing', 'dashboard', 'maps', 'presets', 'looper', 'trace', 'about'];
  const NOTE_NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

  function $(id) { return document.getElementById(id); }

  function escHtml(text) {
    return String(text === undefined || text === null ? '' : text)
      .replace(/&/g, '&amp;')
      .replace(/</g, '&lt;')
      .replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;')
      .replace(/'/g, '&#39;');
  }

  function noteName(n) {
    if (typeof n === 'string' && n.trim() !== '') n = Number(n);
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0 || n > 127) return '';
    return NOTE_NAMES[n % 12] + (Math.floor(n / 12) - 1);
  }

  /* A channel the configuration holds outside 1-16 (0 listens to nothing) is
     offered as it is, so showing and saving it does not change it. */
  function chOptions(selected) {
    const held = selected === '' || isMissing(selected) ? NaN : Number(selected);
    const sel = Number.isInteger(held) ? held : 1;
    let html = sel >= 1 && sel <= 16 ? '' : '<option value="' + sel + '" selected>Ch ' + sel + ' (none)</option>';
    for (let ch = 1; ch <= 16; ch++) {
      html += '<option value="' + ch + '"' + (ch === sel ? ' selected' : '') + '>Ch ' + ch + '</option>';
    }
    return html;
  }

  function deepCopy(value) { return JSON.parse(JSON.stringify(value)); }

  function isMissing(value) { return value === undefined || value === null; }
  function orDefault(value, def) { return isMissing(value) ? def : value; }
  function orZero(value) { return isMissing(value) || value === '' ? 0 : value; }
  function isObject(value) { return !!value && typeof value === 'object' && !Array.isArray(value); }
  function asArray(value) { return Array.isArray(value) ? value : []; }

  /* The native side injects window.__PADCHORUS__.backend; without it (a page opened
     outside the program) requests go nowhere and no events arrive. */
  function backend() {
    return window.__PADCHORUS__ && window.__PADCHORUS__.backend ? window.__PADCHORUS__.backend : null;
  }

  function sendRequest(name, payload) {
    const b = backend();
    if (b) b.emitEvent(name, payload || {});
  }

  function onPageEvent(name, handler) {
    const b = backend();
    if (b) b.addEventListener(name, (payload) => handler(payload || {}));
  }

  /* ---- global form: every global setting is a named hidden field holding text ----
     The settings are the configuration's field table (CONFIG_DOC_FIELDS) and the bass note
     lengths, which travel in the document's "bass" object, no field of the table. */
  const BASS_DOC_FIELDS = [['bassEnabled', 'enabled', 'bool', false], ['bassOutputChannel', 'outputChannel', 'int', 4],
    ['bassOctave', 'octave', 'int', -1], ['bassNoteDuration', 'noteDurationMs', 'int', 500],
    ['bassPedalDuration', 'pedalDurationMs', 'int', 5000]];

  function buildGlobalForm() {
    const form = $('globalForm');
    for (const [name, , , value] of CONFIG_DOC_FIELDS.concat(BASS_DOC_FIELDS)) {
      const input = document.createElement('input');
      input.type = 'hidden';
      input.name = name;
      input.value = String(value);
      form.appendChild(input);
    }
  }

  function pageDefault(field) {
    const row = CONFIG_DOC_FIELDS.find(([name]) => name === field);
    return row ? row[3] : undefined;
  }

  function globalField(name) { return $('globalForm').elements.namedItem(name); }

  function gv(name) {
    const field = globalField(name);
    return field ? field.value : '';
  }

  /* A 0 the configuration holds is a value (latch off, a note of 0), never a
     stand-in for the default. Without def, a setting of the configuration's field
     table reads its page default. */
  function gi(name, def = pageDefault(name)) {
    const n = parseInt(gv(name), 10);
    return Number.isNaN(n) ? def : n;
  }

  function gb(name) {
    const field = globalField(name);
    if (!field) return false;
    if (field.type === 'checkbox') return field.checked;
    return field.value === 'true' || field.value === '1';
  }

  function setField(name, value) {
    const field = globalField(name);
    if (field) field.value = String(value);
  }

  /* ---- dirty state, save and discard ---- */
  function markDirty() {
    state.dirty = true;
    $('saveBar').classList.add('visible');
    Undo.recordEdit();
  }

  function clearDirty() {
    state.dirty = false;
    $('saveBar').classList.remove('visible');
  }

  function sendConfig(doc) {
    state.pendingSave = { previous: state.lastSavedConfig };
    sendRequest('setConfig', { json: JSON.stringify(doc) });
    state.lastSavedConfig = deepCopy(doc);
  }

  function saveConfig() {
    if (!state.configReceived || Fields.refuseSaveWhileInvalid()) return false;
    sendConfig(Mapping.buildConfigJson());
    clearDirty();
    showSaveStatus('');
    return true;
  }

  /* A rejected save leaves the page's edits in place and unsaved. */
  function onSaveResult(payload) {
    if (payload.ok !== false) {
      if (state.pendingSave) showNotice('Saved.', 'ok');
      state.pendingSave = null;
      return;
    }
    if (state.pendingSave) {
      state.lastSavedConfig = state.pendingSave.previous;
      state.pendingSave = null;
    }
    markDirty();
    const reason = typeof payload.error === 'string' && payload.error !== '' ? ': ' + payload.error : '';
    showSaveStatus('Not saved' + reason);
  }

  function showSaveStatus(text) {
    const status = $('saveStatus');
    status.textContent = text;
    status.hidden = text === '';
  }

  function discardChanges() {
    showConfirm('Discard unsaved changes and go back to the last saved settings?', () => {
      if (state.lastSavedConfig) Mapping.applyConfigFromJson(deepCopy(state.lastSavedConfig));
      else sendRequest('getConfig');
    });
  }

  function exportConfig() {
    if (state.fileDialogOpen) return;
    holdFileDialogGuard(3000);
    sendRequest('exportConfig', { json: JSON.stringify(Mapping.buildConfigJson(), null, 2) });
  }

  function importConfig() {
    if (state.fileDialogOpen || !state.configReceived) return;
    holdFileDialogGuard(10000);
    sendRequest('importConfig');
  }

  function holdFileDialogGuard(ms) {
    state.fileDialogOpen = true;
    setTimeout(() => { state.fileDialogOpen = false; }, ms);
  }

  /* A number or text field commits its value when it loses the focus; a save
     from the keyboard must include what is being typed, so the field commits
     first and gets the focus back. */
  function commitFieldBeingTyped() {
    const field = document.activeElement;
    if (!field || !(field.tagName === 'INPUT' || field.tagName === 'TEXTAREA')) return;
    field.blur();
    if (document.contains(field)) field.focus();
  }

  /* ---- dialogs ----
     The confirmation holds the focus while it is open: Tab and Shift+Tab go
     round its two buttons, a click elsewhere cannot move the focus out, and
     Escape answers Cancel. The focus then goes back where it was. */
  let _confirmHandlers = null;
  let _focusBeforeConfirm = null;
  /* Until the key that opened the dialog is let go, a keyboard click on its
     buttons is that same key arriving late (or repeating): it answers nothing. */
  let _confirmKeyHeld = false;

  function showConfirm(message, onConfirm, onCancel) {
    $('confirmMsg').textContent = message;
    _confirmHandlers = { onConfirm, onCancel };
    if (!$('confirmOverlay').classList.contains('visible')) _focusBeforeConfirm = document.activeElement;
    $('confirmOverlay').classList.add('visible');
    _confirmKeyHeld = true;
    $('confirmCancel').focus();
  }

  function answerConfirm(event, confirmed) {
    if (_confirmKeyHeld && event.detail === 0) return;
    closeConfirm(confirmed);
  }

  function closeConfirm(confirmed) {
    const handlers = _confirmHandlers;
    _confirmHandlers = null;
    $('confirmOverlay').classList.remove('visible');
    const back = _focusBeforeConfirm;
    _focusBeforeConfirm = null;
    if (back && document.contains(back) && back !== document.body) back.focus();
    if (!handlers) return;
    if (confirmed) handlers.onConfirm();
    else if (handlers.onCancel) handlers.onCancel();
  }

  function confirmOpen() { return _confirmHandlers !== null; }

  function holdFocusInConfirm(event) {
    if (event.key !== 'Tab') return;
    event.preventDefault();
    const next = document.activeElement === $('confirmCancel') ? $('confirmOk') : $('confirmCancel');
    next.focus();
  }

  function keepFocusInConfirm(event) {
    if (confirmOpen() && !$('confirmOverlay').contains(event.target)) $('confirmCancel').focus();
  }

  /* ---- themes ---- */
  function storedTheme() {
    let theme = null;
    try { theme = window.localStorage.getItem('pc-theme'); } catch (e) { theme = null; }
    return theme === 'light' || theme === 'hc' ? theme : 'dark';
  }

  function applyTheme(theme) {
    document.body.classList.toggle('light', theme === 'light');
    document.body.classList.toggle('hc', theme === 'hc');
    $('themeBtn').textContent = THEME_LABELS[theme];
    $('themeBtn').dataset.theme = theme;
  }

  function cycleTheme() {
    const current = $('themeBtn').dataset.theme || 'dark';
    const next = THEMES[(THEMES.indexOf(current) + 1) % THEMES.length];
    try { window.localStorage.setItem('pc-theme', next); } catch (e) { /* storage unavailable: the theme still applies */ }
    applyTheme(next);
  }

  /* ---- panel registry ----
     Every panel registers itself with: name (its tab, or null for a part shown
     inside another tab), build() run once at start, shown() and hidden() run
     when its tab opens and closes, refresh() run after a configuration has
     been applied, and events: the page events it handles, by name. */
  const panels = [];

  function registerPanel(panel) { panels.push(panel); }

  function panelNamed(name) { return name ? panels.find((p) => p.name === name) || null : null; }

  function callPanels(hook) {
    for (const panel of panels) if (panel[hook]) panel[hook]();
  }

  /* ---- tabs ---- */
  function showTab(name) {
    const leaving = state.activeTab !== name ? panelNamed(state.activeTab) : null;
    if (leaving && leaving.hidden) leaving.hidden();
    state.activeTab = name;
    for (const tab of document.querySelectorAll('.tab')) tab.classList.toggle('active', tab.dataset.tab === name);
    for (const tabName of TAB_NAMES) $('panel-' + tabName).classList.toggle('active', tabName === name);
    $('content').scrollTop = 0;
    window.scrollTo(0, 0);
    const shown = panelNamed(name);
    if (shown && shown.shown) shown.shown();
  }

  /* ---- keyboard shortcuts ---- */
  function onKeyDown(event) {
    if (confirmOpen()) {
      if (event.key === 'Escape') closeConfirm(false);
      else holdFocusInConfirm(event);
      return;
    }
    if (event.key === 'Escape' && !$('pageNotice').hidden) hideNotice();
    if (Undo.onUndoKey(event)) return;
    if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey) return;
    const key = event.key.toLowerCase();
    if (key === 's') {
      event.preventDefault();
      commitFieldBeingTyped();
      saveConfig();
    } else if (key === 'p') {
      event.preventDefault();
      sendRequest('panic');
    }
  }

  /* ---- page events ---- */
  function onConfigEvent(payload) {
    if (typeof payload.config !== 'string') return;
    let doc;
    try { doc = JSON.parse(payload.config); } catch (e) { return; }
    if (!doc || typeof doc !== 'object' || Array.isArray(doc)) return;
    Mapping.applyConfigFromJson(doc);
    if (!state.configReceived) {
      state.configReceived = true;
      document.documentElement.classList.remove('loading');
      $('loadingNote').hidden = true;
    }
  }

  /* The program says what a request could not do and why; the page passes it on. */
  function onRequestFailed(payload) {
    if (typeof payload.error === 'string' && payload.error !== '') showNotice(payload.error);
  }

  function onDevicesEvent(payload) {
    if (typeof payload.devices !== 'string') return;
    try {
      const list = JSON.parse(payload.devices);
      if (list && typeof list === 'object') state.midiDevices = list;
    } catch (e) { /* a garbled list keeps the previous one */ }
  }

  /* The shell's own listeners come first, so that a panel hearing of a
     configuration or a device list finds it already stored. */
  function registerPageEvents() {
    onPageEvent('padchorus-config', onConfigEvent);
    onPageEvent('padchorus-save-result', onSaveResult);
    onPageEvent('padchorus-request-failed', onRequestFailed);
    onPageEvent('padchorus-devices', onDevicesEvent);
    onPageEvent('padchorus-device-change', () => sendRequest('getMidiDevices'));
    onPageEvent('padchorus-midi-learn', MidiLearn.onMidiLearnEvent);
    for (const panel of panels) {
      for (const [name, handler] of Object.entries(panel.events || {})) onPageEvent(name, handler);
    }
  }

  /* The page's own messages: a line at the top that never takes the focus or
     waits for a key, so no key held or repeated can bring it back or lock the
     page. A failure stays longer than a confirmation. */
  let noticeTimer = null;

  function showNotice(text, kind) {
    const notice = $('pageNotice');
    const ok = kind === 'ok';
    notice.textContent = text;
    notice.classList.toggle('ok', ok);
    notice.setAttribute('role', ok ? 'status' : 'alert');
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(hideNotice, ok ? 4000 : 12000);
  }

  function hideNotice() {
    clearTimeout(noticeTimer);
    $('pageNotice').hidden = true;
  }

  function wireShell() {
    Fields.wireFieldGuards();
    Undo.wireUndoButtons();
    $('themeBtn').addEventListener('click', cycleTheme);
    $('importBtn').addEventListener('click', importConfig);
    $('exportBtn').addEventListener('click', exportConfig);
    $('saveBtn').addEventListener('click', saveConfig);
    $('discardBtn').addEventListener('click', discardChanges);
    $('confirmOk').addEventListener('click', (event) => answerConfirm(event, true));
    $('confirmCancel').addEventListener('click', (event) => answerConfirm(event, false));
    document.addEventListener('keyup', () => { _confirmKeyHeld = false; });
    document.addEventListener('mousedown', () => { _confirmKeyHeld = false; }, true);
    for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => showTab(tab.dataset.tab));
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('focusin', keepFocusInConfirm);
    $('confirmOverlay').addEventListener('mousedown', (event) => {
      if (!event.target.closest('button')) event.preventDefault();
    });
  }

  function onDocumentLoaded() {
    showTab('transformers');
    const icon = $('aboutIcon');
    icon.src = '/icon.png';
    icon.classList.add('shown');
    sendRequest('getConfig');
    sendRequest('getMidiDevices');
  }

  return { $, BASS_DOC_FIELDS, applyTheme, asArray, buildGlobalForm, callPanels, chOptions, clearDirty, deepCopy,
    escHtml, gb, gi, gv, hideNotice, isMissing, isObject, markDirty, noteName, onDocumentLoaded, orDefault, orZero,
    registerPageEvents, registerPanel, sendRequest, setField, showConfirm, showNotice, showTab, state, storedTheme,
    wireShell };
})();
