(() => {
  const { $, escHtml, markDirty, noteName, registerPanel, sendRequest, showConfirm, showNotice, state } = Shell;
  const { cutToBytes } = Fields;
  const { cancelMidiLearn, refreshLearnButtons, toggleMidiLearn } = MidiLearn;
  const { allMaps, entryText, findMap } = NoteMaps;
  const { renderTransformers } = TransformerList;

  const MAP_ROLES = ['input', 'output', 'both'];
  /* The configuration holds 16 note maps of 128 entries each. */
  const MAX_NOTE_MAPS = 16;
  const MAX_MAP_ENTRIES = 128;
  /* The engine's fixed text fields: 31 bytes for a map's name, 23 for a label. */
  const MAP_NAME_BYTES = 31;
  const MAP_LABEL_BYTES = 23;
  let _mapDrag = null;

  function selectedMap() { return state.selectedMapName === null || state.selectedMapName === undefined ? null : findMap(state.selectedMapName); }

  function userMapNamed(name) { return state.noteMaps.find((m) => m.name === name) || null; }

  function mapLearnKey(mapName, index) { return 'map:' + index + ':' + mapName; }

  function renderMapList() {
    let html = '';
    let highlighted = false;
    for (const map of allMaps()) {
      const selected = !highlighted && map.name === state.selectedMapName;
      if (selected) highlighted = true;
      html += '<button type="button" class="map-line' + (selected ? ' selected' : '') + '" aria-pressed="' + selected + '" data-map="' +
        escHtml(map.name) + '" title="' + escHtml(map.name) + (map.builtin ? ' (built-in)' : '') + '">' +
        '<span class="map-dot' + (map.builtin ? ' builtin' : '') + '"></span><span class="map-name">' + escHtml(map.name) + '</span></button>';
    }
    $('mapList').innerHTML = html;
  }

  function noteCell(note) {
    return '<span class="map-note-num">' + escHtml(note) + '</span> <span class="note-name">' + escHtml(noteName(note)) + '</span>';
  }

  function builtinMapEditor(map) {
    let rows = '';
    for (const entry of map.entries) {
      rows += '<tr><td>' + escHtml(entry.label) + '</td><td class="map-note-cell">' + noteCell(entry.note) + '</td></tr>';
    }
    return '<div class="map-head"><h3 class="map-title">' + escHtml(map.name) + '</h3>' +
      '<span class="map-role-badge">' + escHtml(String(map.role || 'output').toUpperCase()) + '</span></div>' +
      '<table class="map-table"><thead><tr><th>Label</th><th>Note</th></tr></thead><tbody>' + rows + '</tbody></table>';
  }

  function userMapEditor(map) {
    const role = map.role || 'output';
    let rows = '';
    map.entries.forEach((entry, i) => {
      rows += '<tr class="map-row" draggable="true" data-idx="' + i + '">' +
        '<td class="map-handle" title="Drag to reorder" role="button" tabindex="0" aria-label="Move row ' + (i + 1) + ': arrow up or down">☰</td>' +
        '<td><input type="text" class="map-label" data-max-bytes="' + MAP_LABEL_BYTES + '" data-idx="' + i + '" placeholder="(label)" value="' + escHtml(entry.label) + '"></td>' +
        '<td class="map-note-cell"><input type="number" class="map-note" data-idx="' + i + '" min="0" max="127" value="' + escHtml(entry.note) + '">' +
        ' <span class="note-name">' + escHtml(noteName(entry.note)) + '</span></td>' +
        '<td><button class="btn btn-ghost btn-sm map-del-row" data-idx="' + i + '" type="button" title="Remove row">✕</button></td>' +
        '<td><button class="btn btn-sm map-learn" data-idx="' + i + '" type="button" data-learn-key="' + escHtml(mapLearnKey(map.name, i)) +
        '" data-learn-label="Learn">Learn</button></td></tr>';
    });
    return '<div class="map-head">' +
      '<input type="text" class="map-name-input" id="mapNameInput" data-max-bytes="' + MAP_NAME_BYTES + '" value="' + escHtml(map.name) + '" aria-label="Map name">' +
      '<select id="mapRoleSelect" aria-label="Role">' +
      MAP_ROLES.map((r) => '<option value="' + r + '"' + (r === role ? ' selected' : '') + '>' + r.toUpperCase() + '</option>').join('') +
      '</select><span class="map-head-gap"></span>' +
      '<button class="btn btn-sm" id="mapSortLabel" type="button" title="Sort by label A→Z">↑ Label</button>' +
      '<button class="btn btn-sm" id="mapSortNote" type="button" title="Sort by note# low→high">↑ Note#</button>' +
      '<button class="btn btn-sm btn-danger" id="mapDelete" type="button">✕ Delete</button></div>' +
      '<table class="map-table map-edit"><thead><tr><th></th><th>Label</th><th>Note</th><th></th><th></th></tr></thead><tbody>' +
      rows + '</tbody></table>' +
      (map.entries.length ? '' : '<div class="hint map-empty">No entries yet.</div>') +
      '<button class="btn btn-sm map-add-row" id="mapAddRow" type="button">+ Add row</button>';
  }

  function renderMapEditor() {
    const editor = $('mapEditor');
    const map = selectedMap();
    if (state.selectedMapName === null || state.selectedMapName === undefined) {
      editor.innerHTML = '<div class="map-placeholder">Select or create a map.</div>';
    } else if (!map) {
      editor.innerHTML = '<div class="map-placeholder">Select a map on the left.</div>';
    } else {
      editor.innerHTML = map.builtin ? builtinMapEditor(map) : userMapEditor(map);
    }
    refreshLearnButtons();
  }

  function renderMapsPanel() {
    const maps = allMaps();
    if ((state.selectedMapName === null || state.selectedMapName === undefined) && maps.length) state.selectedMapName = maps[0].name;
    renderMapList();
    renderMapEditor();
  }

  function afterMapListChange() {
    markDirty();
    renderMapsPanel();
    renderTransformers();
  }

  function refuseFullMapList() {
    if (state.noteMaps.length < MAX_NOTE_MAPS) return false;
    showNotice('At most ' + MAX_NOTE_MAPS + ' note maps can be saved; delete one to make room.');
    return true;
  }

  function newMap() {
    if (refuseFullMapList()) return;
    const map = { name: '', builtin: false, role: 'output', entries: [] };
    state.noteMaps.push(map);
    map.name = 'New Map ' + state.noteMaps.length;
    state.selectedMapName = map.name;
    afterMapListChange();
  }

  function copySelectedMap() {
    const source = selectedMap();
    if (!source || refuseFullMapList()) return;
    const copy = {
      name: source.name + ' (copy)',
      builtin: false,
      role: source.role || 'output',
      entries: source.entries.map((e) => ({ note: e.note, label: e.label }))
    };
    state.noteMaps.push(copy);
    state.selectedMapName = copy.name;
    afterMapListChange();
  }

  function deleteSelectedMap() {
    const map = selectedMap();
    if (!map || map.builtin) return;
    const name = map.name;
    showConfirm('Delete map "' + name + '"?', () => {
      for (let i = state.noteMaps.length - 1; i >= 0; i--) {
        if (state.noteMaps[i].name === name) state.noteMaps.splice(i, 1);
      }
      if (state.selectedMapName === name) {
        const maps = allMaps();
        state.selectedMapName = maps.length ? maps[0].name : null;
      }
      afterMapListChange();
    });
  }

  /* Transformers name their maps, so a rename is carried into every
     transformer that used the old name. */
  function renameSelectedMap(text) {
    const map = selectedMap();
    const name = text.trim();
    if (!map || map.builtin || name === '' || name === map.name) {
      renderMapEditor();
      return;
    }
    for (const t of state.transformers) {
      if (t.inputMapName === map.name) t.inputMapName = name;
      if (t.outputMapName === map.name) t.outputMapName = name;
    }
    map.name = name;
    state.selectedMapName = name;
    afterMapListChange();
  }

  function sortSelectedMap(byLabel) {
    const map = selectedMap();
    if (!map || map.builtin) return;
    if (byLabel) map.entries.sort((a, b) => String(a.label || '').localeCompare(String(b.label || '')));
    else map.entries.sort((a, b) => (Number(a.note) || 0) - (Number(b.note) || 0));
    markDirty();
    renderMapEditor();
  }

  function validNote(value) {
    const n = Number(value);
    return Number.isInteger(n) && n >= 0 && n <= 127 ? n : 0;
  }

  function startEntryLearn(map, index) {
    const mapName = map.name;
    const session = {
      key: mapLearnKey(mapName, index),
      kind: 'map',
      onNote(note) {
        const target = userMapNamed(mapName);
        if (target && index < target.entries.length) {
          target.entries[index].note = note;
          markDirty();
        }
        cancelMidiLearn();
        renderMapEditor();
      }
    };
    toggleMidiLearn(session, -1, -1);
  }

  function addMapRow() {
    const map = selectedMap();
    if (!map || map.builtin) return;
    if (map.entries.length >= MAX_MAP_ENTRIES) {
      showNotice('A note map holds at most ' + MAX_MAP_ENTRIES + ' entries; no row was added.');
      return;
    }
    map.entries.push({ note: 0, label: '' });
    markDirty();
    renderMapEditor();
    startEntryLearn(map, map.entries.length - 1);
  }

  function onMapEditorClick(event) {
    const map = selectedMap();
    if (!map || map.builtin) return;
    const el = event.target.closest('button');
    if (!el) return;
    const index = Number(el.dataset.idx);
    if (el.id === 'mapSortLabel') sortSelectedMap(true);
    else if (el.id === 'mapSortNote') sortSelectedMap(false);
    else if (el.id === 'mapDelete') deleteSelectedMap();
    else if (el.id === 'mapAddRow') addMapRow();
    else if (el.classList.contains('map-del-row')) {
      map.entries.splice(index, 1);
      markDirty();
      renderMapEditor();
    } else if (el.classList.contains('map-learn')) startEntryLearn(map, index);
  }

  function onMapEditorInput(event) {
    const map = selectedMap();
    const el = event.target;
    if (!map || map.builtin || !el.dataset.idx) return;
    const entry = map.entries[Number(el.dataset.idx)];
    if (!entry) return;
    if (el.classList.contains('map-label')) {
      entry.label = el.value;
    } else if (el.classList.contains('map-note')) {
      entry.note = validNote(el.value === '' ? NaN : el.value);
      el.parentNode.querySelector('.note-name').textContent = noteName(entry.note);
    } else {
      return;
    }
    markDirty();
  }

  function onMapEditorChange(event) {
    const map = selectedMap();
    if (!map || map.builtin) return;
    if (event.target.id === 'mapNameInput') renameSelectedMap(event.target.value);
    else if (event.target.id === 'mapRoleSelect') {
      map.role = event.target.value;
      markDirty();
      renderTransformers();
    }
  }

  function onMapDragStart(event) {
    const row = event.target.closest('.map-row');
    if (!row) return;
    _mapDrag = { mapName: state.selectedMapName, index: Number(row.dataset.idx) };
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', String(row.dataset.idx));
    row.classList.add('dragging');
  }

  function onMapDragOver(event) {
    const row = event.target.closest('.map-row');
    if (!row || !_mapDrag) return;
    event.preventDefault();
    for (const r of document.querySelectorAll('.map-row.drop-target')) r.classList.remove('drop-target');
    row.classList.add('drop-target');
  }

  function onMapDrop(event) {
    const row = event.target.closest('.map-row');
    const drag = _mapDrag;
    _mapDrag = null;
    if (!row || !drag) return;
    event.preventDefault();
    const map = selectedMap();
    const to = Number(row.dataset.idx);
    if (!map || map.builtin || drag.mapName !== state.selectedMapName || drag.index === to) {
      renderMapEditor();
      return;
    }
    const moved = map.entries.splice(drag.index, 1)[0];
    map.entries.splice(to, 0, moved);
    markDirty();
    renderMapEditor();
  }

  /* Arrow keys on a row's handle move the entry one place; the focus follows it. */
  function onMapRowKeyDown(event) {
    const handle = event.target.closest('.map-handle');
    if (!handle || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
    event.preventDefault();
    const map = selectedMap();
    const from = Number(handle.closest('.map-row').dataset.idx);
    const to = from + (event.key === 'ArrowUp' ? -1 : 1);
    if (!map || map.builtin || to < 0 || to >= map.entries.length) return;
    map.entries.splice(to, 0, map.entries.splice(from, 1)[0]);
    markDirty();
    renderMapEditor();
    const moved = document.querySelector('#mapEditor .map-row[data-idx="' + to + '"] .map-handle');
    if (moved) moved.focus();
  }

  function exportSelectedMap() {
    const map = selectedMap();
    if (!map) return;
    const doc = { name: map.name, role: map.role || 'output', entries: map.entries.map((e) => ({ note: e.note, label: e.label })) };
    const filename = map.name.replace(/[^A-Za-z0-9_-]/g, '_') + '.json';
    sendRequest('exportMap', { json: JSON.stringify(doc, null, 2), filename });
  }

  function importedEntry(raw) {
    const entry = raw && typeof raw === 'object' ? raw : {};
    const note = parseInt(entry.note, 10);
    return {
      note: Number.isNaN(note) || note < 0 || note > 127 ? 0 : note,
      label: entry.label === undefined || entry.label === null ? '' : String(entry.label)
    };
  }

  /* Names and labels longer than the engine stores are cut here, where the
     musician is told, rather than by the program's reader without a word. */
  function cutImportedTexts(name, entries) {
    const cutName = cutToBytes(name, MAP_NAME_BYTES);
    let labelsCut = 0;
    for (const entry of entries) {
      const label = cutToBytes(entry.label, MAP_LABEL_BYTES);
      if (label !== entry.label) labelsCut++;
      entry.label = label;
    }
    const said = [];
    if (cutName !== name) said.push('the name to ' + MAP_NAME_BYTES + ' bytes');
    if (labelsCut) said.push(labelsCut + ' label' + (labelsCut > 1 ? 's' : '') + ' to ' + MAP_LABEL_BYTES + ' bytes');
    return { name: cutName, said: said.length ? 'The imported map was shortened: ' + said.join(' and ') + '.' : '' };
  }

  function onMapImported(payload) {
    let doc = null;
    try { doc = JSON.parse(payload.json); } catch (e) { doc = null; }
    if (!doc || typeof doc !== 'object' || typeof doc.name !== 'string' || doc.name === '' || !Array.isArray(doc.entries)) {
      showNotice('Not imported: the file is not a note map (it needs a "name" and a list of "entries").');
      return;
    }
    if (refuseFullMapList()) return;
    const entries = doc.entries.map(importedEntry);
    const cut = cutImportedTexts(doc.name, entries);
    const name = allMaps().some((m) => m.name === cut.name) ? cutToBytes(cut.name + ' (imported)', MAP_NAME_BYTES) : cut.name;
    state.noteMaps.push({
      name,
      builtin: false,
      role: MAP_ROLES.indexOf(doc.role) >= 0 ? doc.role : 'output',
      entries: entries.slice(0, MAX_MAP_ENTRIES)
    });
    state.selectedMapName = name;
    afterMapListChange();
    if (entries.length > MAX_MAP_ENTRIES) {
      showNotice('A note map holds at most ' + MAX_MAP_ENTRIES + ' entries; not imported: ' +
        entries.slice(MAX_MAP_ENTRIES).map(entryText).join(', ') + '.' + (cut.said ? ' ' + cut.said : ''));
    } else if (cut.said) {
      showNotice(cut.said);
    }
  }

  function wireMapsPanel() {
    $('mapList').addEventListener('click', (event) => {
      const line = event.target.closest('.map-line');
      if (!line) return;
      state.selectedMapName = line.dataset.map;
      renderMapsPanel();
      const again = Array.from($('mapList').querySelectorAll('.map-line')).find((b) => b.dataset.map === line.dataset.map);
      if (again) again.focus();
    });
    $('newMapBtn').addEventListener('click', newMap);
    $('copyMapBtn').addEventListener('click', copySelectedMap);
    $('importMapBtn').addEventListener('click', () => sendRequest('importMap'));
    $('exportMapBtn').addEventListener('click', exportSelectedMap);
    $('mapEditor').addEventListener('click', onMapEditorClick);
    $('mapEditor').addEventListener('input', onMapEditorInput);
    $('mapEditor').addEventListener('change', onMapEditorChange);
    /* A press inside a text field selects text instead of dragging the row. */
    $('mapEditor').addEventListener('mousedown', (event) => {
      const row = event.target.closest('.map-row');
      if (row) row.draggable = !event.target.closest('input, button, select');
    });
    $('mapEditor').addEventListener('dragstart', onMapDragStart);
    $('mapEditor').addEventListener('keydown', onMapRowKeyDown);
    $('mapEditor').addEventListener('dragover', onMapDragOver);
    $('mapEditor').addEventListener('drop', onMapDrop);
    $('mapEditor').addEventListener('dragend', () => {
      _mapDrag = null;
      for (const r of document.querySelectorAll('.map-row.dragging, .map-row.drop-target')) r.classList.remove('dragging', 'drop-target');
    });
  }

  registerPanel({
    name: 'maps',
    build: wireMapsPanel,
    shown: renderMapsPanel,
    refresh: renderMapsPanel,
    events: { 'padchorus-map-imported': onMapImported }
  });
})();
