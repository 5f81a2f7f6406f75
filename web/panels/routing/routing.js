const Routing = (() => {
  const { $, asArray, chOptions, escHtml, gb, gi, gv, orDefault, registerPanel, sendRequest, state } = Shell;
  const { deviceNameOr } = Mapping;
  const { deviceLabel, deviceList, findDevice } = Devices;
  const { passthroughWorks, transformerLabel } = CardParts;
  const { renderWarnings } = Warnings;
  const { renderTransformers } = TransformerList;
  const { updateTransformer } = TransformerEdits;
  const { updateGlobal } = ChordEntry;

  const TYPE_BADGES = {
    PADCHORUS: ['STRUM', 'strum'],
    NOTE_REMAP: ['REMAP', 'remap'],
    CC_STRUM: ['CC', 'cc'],
    CC_ROUTER: ['CC', 'cc'],
    CHORD_MIRROR: ['RANGE', 'range'],
    CHORD_CTRL: ['CHORD', 'chord'],
    NOTE_CC_CONVERT: ['N↔C', 'conv']
  };

  /* A stored device that is not in the list (not plugged in, or the list has
     not arrived yet) stays as an extra entry, so saving does not replace it. */
  function devicePicker(kind, stored, attrs) {
    const selected = typeof stored === 'string' ? stored : 'PadChorus';
    const devices = deviceList(kind).slice();
    const entry = findDevice(devices, selected);
    if (kind === 'inputs') devices.unshift({ name: '', online: true });
    else if (!entry && selected === '') devices.push({ name: '', online: true });
    if (!entry && selected !== '') devices.push({ name: selected, online: true });
    const offline = !!entry && entry.online === false;
    let options = '';
    for (const d of devices) {
      options += '<option value="' + escHtml(d.name) + '"' + (d.name === selected ? ' selected' : '') +
        (d.online === false ? ' class="dev-offline"' : '') + '>' + escHtml(deviceLabel(d.name)) + '</option>';
    }
    return {
      offline,
      html: '<select class="rt-dev' + (offline ? ' rt-dev-offline' : '') + '" ' + attrs + '>' + options + '</select>'
    };
  }

  function routingChannel(value, attrs) { return '<select class="rt-ch" ' + attrs + '>' + chOptions(value) + '</select>'; }

  function globalAttrs(field) { return 'data-scope="global" data-field="' + field + '"'; }
  function transformerAttrs(t, field) { return 'data-scope="transformer" data-tid="' + t.id + '" data-field="' + field + '"'; }

  function routingCell(picker, channelHtml, extraClass) {
    return '<td class="rt-cell' + (extraClass || '') + (picker.offline ? ' rt-cell-offline' : '') + '"><div class="rt-pair">' +
      picker.html + channelHtml + (picker.offline ? '<span class="rt-off-tag">offline</span>' : '') + '</div></td>';
  }

  const RT_EMPTY = '<td class="rt-cell rt-none">—</td>';

  /* Bass voices and looper playback send through the program's own port
     whatever device their part names, so their rows show that port, fixed. */
  const BASS_PAD_ACTIONS = ['BASS_ROOT', 'BASS_ROOT_FIFTH', 'BASS_WALKING_DIATONIC', 'BASS_WALKING_CHROMATIC', 'BASS_PEDAL',
    'BASS_VELOCITY_POSITION', 'BASS_WALKING_THIRDS_DIATONIC', 'BASS_WALKING_THIRDS_CHROMATIC',
    'BASS_WALKING_PHRASE_DIATONIC', 'BASS_WALKING_PHRASE_CHROMATIC'];

  function hasBassPads(t) {
    return t.actionCategory === 'PADCHORUS' && asArray(t.pads).some((p) => BASS_PAD_ACTIONS.indexOf(p.action) >= 0);
  }

  function looperPlaysNotes() { return gb('looperEnabled') && gv('chordLoopMode') !== 'INPUT'; }

  function fixedPortCell(channelText) {
    return '<td class="rt-cell rt-fixed" title="Always the PadChorus port">' + escHtml(deviceLabel('PadChorus')) +
      ' <span class="rt-none">' + escHtml(channelText) + '</span></td>';
  }

  function bassRoutingRow(t) {
    return '<tr class="rt-row rt-sub"><td class="rt-name">↳ bass pads</td>' + RT_EMPTY +
      fixedPortCell('Ch ' + orDefault(t.outputChannel, 3)) + '</tr>';
  }

  function looperRoutingRow() {
    return '<tr class="rt-row rt-first"><td class="rt-name"><span class="rt-title">Looper playback</span></td>' + RT_EMPTY +
      fixedPortCell('each note on the channel it was played on') + '</tr>';
  }

  function globalRoutingRows() {
    const chordIn = devicePicker('inputs', gv('chordInputDevice'), globalAttrs('chordInputDevice'));
    const pt = devicePicker('outputs', gv('chordPTDevice'), globalAttrs('chordPTDevice'));
    const root = devicePicker('outputs', gv('rootDetectDevice'), globalAttrs('rootDetectDevice'));
    return '<tr class="rt-row"><td class="rt-name"><span class="rt-title">Chord Entry</span></td>' +
      routingCell(chordIn, routingChannel(gi('chordChannel', 1), globalAttrs('chordChannel'))) + RT_EMPTY + '</tr>' +
      '<tr class="rt-row rt-sub"><td class="rt-name" title="Chord passthrough: the chord you hold, sent on unchanged">↳ chord PT</td>' + RT_EMPTY +
      routingCell(pt, routingChannel(gi('chordPassthroughChannel', 6), globalAttrs('chordPassthroughChannel')),
        gb('chordPassthroughEnabled') ? '' : ' rt-cell-faded') + '</tr>' +
      '<tr class="rt-row rt-sub"><td class="rt-name">↳ root detect</td>' + RT_EMPTY +
      routingCell(root, routingChannel(gi('rootDetectChannel', 2), globalAttrs('rootDetectChannel')),
        gb('rootDetectEnabled') ? '' : ' rt-cell-faded') + '</tr>';
  }

  function transformerRoutingRows(t, index) {
    const badge = TYPE_BADGES[t.actionCategory] || TYPE_BADGES.PADCHORUS;
    const input = devicePicker('inputs', t.inputDevice, transformerAttrs(t, 'inputDevice'));
    const output = devicePicker('outputs', t.outputDevice, transformerAttrs(t, 'outputDevice'));
    let html = '<tr class="rt-row ' + (index === 0 ? 'rt-first' : 'rt-next') + (t.enabled === false ? ' rt-disabled' : '') + '">' +
      '<td class="rt-name' + (input.offline ? ' rt-name-offline' : '') + '"><span class="rt-title">' + escHtml(transformerLabel(t)) +
      '</span> <span class="rt-badge rt-badge-' + badge[1] + '">' + badge[0] + '</span></td>' +
      routingCell(input, routingChannel(orDefault(t.inputChannel, 1), transformerAttrs(t, 'inputChannel'))) +
      routingCell(output, routingChannel(orDefault(t.outputChannel, 3), transformerAttrs(t, 'outputChannel'))) + '</tr>';
    if (t.passthroughEnabled && passthroughWorks(t)) {
      const pt = devicePicker('outputs', t.passthroughDevice, transformerAttrs(t, 'passthroughDevice'));
      html += '<tr class="rt-row rt-sub"><td class="rt-name">↳ passthru</td>' + RT_EMPTY +
        routingCell(pt, routingChannel(orDefault(t.passthroughChannel, 5), transformerAttrs(t, 'passthroughChannel'))) + '</tr>';
    }
    if (hasBassPads(t)) html += bassRoutingRow(t);
    return html;
  }

  function focusedRoutingSelector() {
    const el = document.activeElement;
    if (!el || !$('routingTable').contains(el) || !el.dataset.field) return null;
    return 'select[data-scope="' + el.dataset.scope + '"][data-field="' + el.dataset.field + '"]' +
      (el.dataset.tid ? '[data-tid="' + el.dataset.tid + '"]' : '');
  }

  function renderRoutingTable() {
    const focused = focusedRoutingSelector();
    let html = '<thead><tr><th></th><th>INPUT</th><th>OUTPUT</th></tr></thead><tbody>' + globalRoutingRows();
    state.transformers.forEach((t, i) => { html += transformerRoutingRows(t, i); });
    if (looperPlaysNotes()) html += looperRoutingRow();
    $('routingTable').innerHTML = html + '</tbody>';
    const again = focused ? $('routingTable').querySelector(focused) : null;
    if (again) again.focus();
  }

  /* ---- channel overview ---- */
  function emptyChannelGrid() {
    const grid = [];
    for (let ch = 0; ch <= 16; ch++) grid.push([]);
    return grid;
  }

  function addOverviewLabel(grid, channel, text, kind) {
    const ch = Number(channel);
    if (ch >= 1 && ch <= 16) grid[ch].push({ text, kind });
  }

  /* A Chord Controller only selects chord shapes and sends nothing, so it has no output label. */
  const OUTPUT_SUFFIX = {
    NOTE_REMAP: ' (Remap)',
    CC_STRUM: ' (CC Strum)',
    PADCHORUS: ' Strum',
    NOTE_CC_CONVERT: ' (Note/CC)'
  };

  /* A CC Router listens where its rules listen: a rule on "Any" hears every channel. */
  function addRouterInputs(inputs, anyChannel, t) {
    const label = transformerLabel(t) + ' (CC in)';
    const channels = new Set(asArray(t.ccRoutes).map((rule) => Number(rule.inChannel) || 0));
    if (channels.has(0)) anyChannel.push(label);
    for (const ch of Array.from(channels).sort((a, b) => a - b)) if (ch > 0) addOverviewLabel(inputs, ch, label, 'tf');
  }

  /* Labels go in a fixed order: chord entry first, then one pass over the
     transformers per kind of label. */
  function collectOverview() {
    const inputs = emptyChannelGrid();
    const outputs = emptyChannelGrid();
    const anyChannel = [];
    addOverviewLabel(inputs, gi('chordChannel', 1), 'Chord input', 'chord');
    if (gi('transposeChannel', 0) > 0) addOverviewLabel(inputs, gi('transposeChannel', 0), 'Transpose input', 'chord');
    if (gb('chordPassthroughEnabled')) addOverviewLabel(outputs, gi('chordPassthroughChannel', 6), 'Chord Passthrough', 'chord');
    if (gb('rootDetectEnabled')) addOverviewLabel(outputs, gi('rootDetectChannel', 2), 'Root Detect', 'chord');
    const ofType = (type) => state.transformers.filter((t) => t.actionCategory === type);
    const plain = state.transformers.filter((t) => t.actionCategory !== 'CC_ROUTER' && t.actionCategory !== 'CHORD_MIRROR');
    for (const t of ofType('CC_ROUTER')) addRouterInputs(inputs, anyChannel, t);
    for (const t of ofType('CC_ROUTER')) {
      for (const rule of t.ccRoutes || []) {
        for (let bit = 0; bit < 16; bit++) {
          if ((Number(rule.outChannelMask) || 0) & (1 << bit)) addOverviewLabel(outputs, bit + 1, transformerLabel(t) + ' (CC out)', 'tf');
        }
      }
    }
    for (const t of ofType('CHORD_MIRROR')) addOverviewLabel(outputs, t.outputChannel || 3, transformerLabel(t) + ' (Chord to Range)', 'tf');
    for (const t of plain) addOverviewLabel(inputs, t.inputChannel || 1, transformerLabel(t), 'tf');
    for (const type of ['NOTE_REMAP', 'CC_STRUM', 'PADCHORUS', 'NOTE_CC_CONVERT']) {
      for (const t of ofType(type)) addOverviewLabel(outputs, t.outputChannel || 3, transformerLabel(t) + OUTPUT_SUFFIX[type], 'tf');
    }
    for (const t of plain) {
      if (t.passthroughEnabled && t.passthroughChannel && passthroughWorks(t)) addOverviewLabel(outputs, t.passthroughChannel, transformerLabel(t) + ' Passthrough', 'pt');
    }
    for (const t of state.transformers.filter(hasBassPads)) {
      if (deviceNameOr(t.outputDevice) !== 'PadChorus') {
        addOverviewLabel(outputs, t.outputChannel || 3, transformerLabel(t) + ' Bass (PadChorus port)', 'pt');
      }
    }
    return { inputs, outputs, anyChannel };
  }

  function overviewGridHtml(grid) {
    let html = '';
    for (let ch = 1; ch <= 16; ch++) {
      const labels = grid[ch];
      html += '<div class="ov-cell' + (labels.length ? '' : ' ov-empty') + '" data-ch="' + ch + '"><div class="ov-ch">CH ' + ch + '</div>';
      for (const label of labels) html += '<div class="ov-label ov-' + label.kind + '">' + escHtml(label.text) + '</div>';
      html += '</div>';
    }
    return html;
  }

  function renderChannelOverview() {
    const overview = collectOverview();
    $('overviewInputs').innerHTML = overviewGridHtml(overview.inputs);
    $('overviewOutputs').innerHTML = overviewGridHtml(overview.outputs);
    const any = $('overviewAnyChannel');
    any.hidden = overview.anyChannel.length === 0;
    any.textContent = 'On every channel: ' + overview.anyChannel.join(', ');
    $('overviewLooperNote').hidden = !looperPlaysNotes();
  }

  function buildOverview() {
    renderRoutingTable();
    renderChannelOverview();
    renderWarnings();
  }

  function onRoutingChange(event) {
    const el = event.target;
    const field = el.dataset.field;
    if (!field) return;
    const isDevice = el.classList.contains('rt-dev');
    if (el.dataset.scope === 'global') {
      updateGlobal(field, el.value);
    } else {
      updateTransformer(Number(el.dataset.tid), field, isDevice ? el.value : parseInt(el.value, 10));
      renderTransformers();
    }
    if (isDevice) buildOverview();
  }

  function wireRoutingTable() {
    $('routingTable').addEventListener('change', onRoutingChange);
  }

  /* The shell stores a received device list before the panels hear of it. */
  registerPanel({
    name: 'routing',
    build: wireRoutingTable,
    shown() {
      sendRequest('getMidiDevices');
      buildOverview();
    },
    refresh: buildOverview,
    events: { 'padchorus-devices': buildOverview }
  });

  registerPanel({ name: 'dashboard', shown: buildOverview });

  return { buildOverview };
})();
