(() => {
  const { $, escHtml, registerPanel, sendRequest, showConfirm, showNotice, state } = Shell;
  const { refuseSaveWhileInvalid } = Fields;
  const { buildConfigJson } = Mapping;

  let _descEditCancelled = false;
  let _descEditName = null;
  let _presetFormOpen = false;
  /* A preset is a file named after it: what the file name leaves room for. */
  const PRESET_NAME_BYTES = 120;

  function presetDate(savedAt) {
    const seconds = Number(savedAt);
    if (!Number.isFinite(seconds) || seconds === 0) return '';
    return new Date(seconds * 1000).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
  }

  function normalizedPreset(raw) {
    return {
      name: String(raw.name),
      savedAt: Number(raw.savedAt) || 0,
      description: raw.description === undefined || raw.description === null ? '' : String(raw.description)
    };
  }

  function onPresetsEvent(payload) {
    let list = [];
    try { list = JSON.parse(payload.presets); } catch (e) { list = []; }
    if (!Array.isArray(list)) list = [];
    state.presets = list.filter((p) => p && typeof p === 'object' && typeof p.name === 'string').map(normalizedPreset);
    if (state.selectedPreset !== null && !state.presets.some((p) => p.name === state.selectedPreset)) state.selectedPreset = null;
    _descEditName = null;
    _presetFormOpen = false;
    renderPresets();
  }

  function presetDescriptionHtml(p) {
    if (_descEditName === p.name) {
      return '<div class="pr-desc-edit"><input type="text" id="presetDescInput" maxlength="120" placeholder="Short description..." value="' +
        escHtml(p.description) + '"><button class="btn btn-sm pr-keep-focus" data-act="desc-ok" type="button">OK</button>' +
        '<button class="btn btn-sm btn-ghost pr-keep-focus" data-act="desc-cancel" type="button">✕</button></div>';
    }
    /* The name read out starts with the visible text, as speech control expects. */
    const visible = p.description || 'Add description…';
    const label = visible + ' (description of ' + p.name + ', press to edit)';
    return '<button type="button" class="pr-desc' + (p.description ? '' : ' pr-desc-empty') + '" data-act="desc" aria-label="' +
      escHtml(label) + '">' + escHtml(visible) + '</button>';
  }

  function presetCardHtml(p, i) {
    const date = presetDate(p.savedAt);
    const selected = p.name === state.selectedPreset;
    return '<div class="pr-item' + (selected ? ' selected' : '') + '" data-idx="' + i + '">' +
      '<div class="pr-line"><button type="button" class="pr-name" data-act="select" aria-pressed="' + selected + '" title="Select ' +
      escHtml(p.name) + '">' + escHtml(p.name) + '</button>' +
      (date ? '<span class="pr-date">' + escHtml(date) + '</span>' : '') + '<span class="pr-gap"></span>' +
      '<button class="btn btn-sm" data-act="load" type="button">▶ Load</button>' +
      '<button class="btn btn-sm" data-act="overwrite" type="button">↺ Overwrite</button>' +
      '<button class="btn btn-sm pr-delete" data-act="delete" type="button" title="Delete preset">✕</button></div>' +
      presetDescriptionHtml(p) + '</div>';
  }

  function presetFooterHtml() {
    if (!_presetFormOpen) return '<button class="btn btn-primary" data-act="new" type="button">+ Save as new…</button>';
    return '<div class="pr-form"><div class="pr-form-line"><input type="text" id="presetNameInput" data-max-bytes="' + PRESET_NAME_BYTES + '" placeholder="Preset name">' +
      '<button class="btn btn-primary btn-sm" data-act="form-ok" type="button">OK</button>' +
      '<button class="btn btn-ghost btn-sm" data-act="form-cancel" type="button">✕</button></div>' +
      '<input type="text" id="presetNewDescInput" maxlength="120" placeholder="Description (optional)"></div>';
  }

  /* The list and the save form are drawn separately, so finishing a
     description edit never swallows a click on the form or its text. */
  function renderPresetList() {
    $('presetList').innerHTML = state.presets.length
      ? state.presets.map(presetCardHtml).join('')
      : '<div class="pr-empty">No presets saved yet.</div>';
    if ($('presetDescInput')) $('presetDescInput').focus();
  }

  function renderPresetFooter() {
    $('presetFooter').innerHTML = presetFooterHtml();
    if ($('presetNameInput')) $('presetNameInput').focus();
  }

  /* A description edit that ends because the user pressed the mouse somewhere
     redraws the list only after the button is released: the shorter list
     would otherwise move the pressed control away and lose the click. */
  let _presetPointerDown = false;
  function trackPresetPointer() {
    document.addEventListener('mousedown', () => { _presetPointerDown = true; }, true);
    document.addEventListener('mouseup', () => { _presetPointerDown = false; }, true);
  }

  function renderPresetListAfterPointer() {
    if (!_presetPointerDown) {
      renderPresetList();
      return;
    }
    document.addEventListener('mouseup', () => setTimeout(renderPresetList, 0), { once: true });
  }

  function renderPresets() {
    renderPresetList();
    renderPresetFooter();
  }

  /* A preset snapshots what the user sees: the page's document travels with
     the request and is stored as the preset alone; the live configuration and
     the unsaved edits stay as they are. */
  function savePresetNow(name, description) {
    if (!state.configReceived || refuseSaveWhileInvalid()) return;
    sendRequest('savePreset', { name, description, json: JSON.stringify(buildConfigJson()) });
  }

  /* Why a name cannot be a preset file, or '' when it can. */
  function presetNameProblem(name) {
    if (name === '.' || name === '..') return '"." and ".." cannot be preset names.';
    if (name.indexOf('/') >= 0) return 'A preset name cannot hold "/".';
    return '';
  }

  function confirmNewPreset() {
    const name = $('presetNameInput').value.trim();
    if (name === '') {
      showNotice('Type a name for the preset first.');
      return;
    }
    const problem = presetNameProblem(name);
    if (problem) {
      showNotice(problem);
      return;
    }
    const description = $('presetNewDescInput').value.trim();
    const save = () => {
      _presetFormOpen = false;
      renderPresetFooter();
      savePresetNow(name, description);
    };
    if (state.presets.some((p) => p.name === name)) showConfirm('A preset named "' + name + '" exists. Overwrite it with the current settings?', save);
    else save();
  }

  function commitDescription() {
    const name = _descEditName;
    const input = $('presetDescInput');
    if (name === null || !input || _descEditCancelled) return;
    const description = input.value.trim();
    _descEditName = null;
    const preset = state.presets.find((p) => p.name === name);
    if (preset) preset.description = description;
    sendRequest('updatePresetDescription', { name, description });
    renderPresetListAfterPointer();
  }

  function abandonDescription() {
    _descEditCancelled = true;
    _descEditName = null;
    renderPresetList();
    _descEditCancelled = false;
  }

  function loadPresetNow(preset) {
    state.selectedPreset = preset.name;
    sendRequest('loadPreset', { name: preset.name });
    renderPresetList();
  }

  function onPresetAction(act, preset) {
    if (act === 'load') {
      if (state.dirty) showConfirm('Load preset "' + preset.name + '"? Your unsaved changes will be lost.', () => loadPresetNow(preset));
      else loadPresetNow(preset);
    } else if (act === 'overwrite') {
      showConfirm('Overwrite preset "' + preset.name + '" with current settings?', () => savePresetNow(preset.name, preset.description || ''));
    } else if (act === 'delete') {
      showConfirm('Delete preset "' + preset.name + '"?', () => sendRequest('deletePreset', { name: preset.name }));
    } else if (act === 'desc') {
      _descEditName = preset.name;
      renderPresetList();
    } else if (act === 'desc-ok') {
      commitDescription();
    } else if (act === 'desc-cancel') {
      abandonDescription();
    }
  }

  /* The name is the row's own control, so the keyboard selects a preset as the mouse does. */
  function selectPreset(preset, index) {
    if (_descEditName !== null || state.selectedPreset === preset.name) return;
    state.selectedPreset = preset.name;
    renderPresetList();
    const again = $('presetList').querySelector('.pr-item[data-idx="' + index + '"] .pr-name');
    if (again) again.focus();
  }

  function wirePresetsPanel() {
    $('presetList').addEventListener('click', (event) => {
      const item = event.target.closest('.pr-item');
      if (!item) return;
      const preset = state.presets[Number(item.dataset.idx)];
      if (!preset) return;
      const actor = event.target.closest('[data-act]');
      if (actor && actor.dataset.act !== 'select') onPresetAction(actor.dataset.act, preset);
      else selectPreset(preset, item.dataset.idx);
    });
    /* The edit buttons keep the focus in the input, so pressing them does not
       first commit through the input's blur. */
    $('presetList').addEventListener('mousedown', (event) => {
      if (event.target.closest('.pr-keep-focus')) event.preventDefault();
    });
    $('presetList').addEventListener('keydown', (event) => {
      if (event.target.id !== 'presetDescInput') return;
      if (event.key === 'Enter') {
        event.preventDefault();
        commitDescription();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        abandonDescription();
      }
    });
    $('presetList').addEventListener('focusout', (event) => {
      if (event.target.id === 'presetDescInput') commitDescription();
    });
    $('presetFooter').addEventListener('click', (event) => {
      const actor = event.target.closest('[data-act]');
      if (!actor) return;
      if (actor.dataset.act === 'new') {
        _presetFormOpen = true;
        renderPresetFooter();
      } else if (actor.dataset.act === 'form-ok') {
        confirmNewPreset();
      } else if (actor.dataset.act === 'form-cancel') {
        _presetFormOpen = false;
        renderPresetFooter();
      }
    });
    $('presetFooter').addEventListener('keydown', (event) => {
      if (event.target.tagName !== 'INPUT') return;
      if (event.key === 'Enter') {
        event.preventDefault();
        confirmNewPreset();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        _presetFormOpen = false;
        renderPresetFooter();
      }
    });
  }

  registerPanel({
    name: 'presets',
    build() {
      trackPresetPointer();
      wirePresetsPanel();
      renderPresets();
    },
    shown: () => sendRequest('listPresets'),
    events: { 'padchorus-presets': onPresetsEvent }
  });
})();
