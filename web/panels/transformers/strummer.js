/* The Strummer card (type PADCHORUS): pads that play chord tones, strums and bass lines. */
const StrummerCard = (() => {
  const { asArray } = Shell;
  const { advancedHtml, boppadHintHtml, channelFields, fieldRow, inputMapField, numberInput, optionsHtml,
    typeField } = CardParts;
  const { addPadRowHtml, padNameCell, padNoteCell, removePadCell, unreachable } = Pads;

  /* The engine has no pass-through pad action: a stored PASSTHROUGH plays
     nothing, so it is not offered and such a pad shows "None". */
  const PAD_ACTIONS = [
    ['', '\u2014 None \u2014'],
    ['POSITION_1', 'Chord Note 1'], ['POSITION_2', 'Chord Note 2'], ['POSITION_3', 'Chord Note 3'],
    ['POSITION_4', 'Chord Note 4'], ['POSITION_5', 'Chord Note 5'], ['POSITION_6', 'Chord Note 6'],
    ['POSITION_7', 'Chord Note 7'], ['PLAY_ALL', 'Play All'], ['UPSTROKE_ALL', 'Upstroke All'],
    ['DOWNSTROKE_ALL', 'Downstroke All'], ['UP', 'Iterator Up'], ['DOWN', 'Iterator Down'], ['RANDOM', 'Random'],
    ['VELOCITY_STRUM', 'Velocity Strum'], ['BASS_ROOT', 'Bass: Root'], ['BASS_ROOT_FIFTH', 'Bass: Root/Fifth'],
    ['BASS_WALKING_DIATONIC', 'Bass: Walk Diatonic'], ['BASS_WALKING_CHROMATIC', 'Bass: Walk Chromatic'],
    ['BASS_PEDAL', 'Bass: Pedal'], ['BASS_VELOCITY_POSITION', 'Bass: Velocity \u2192 Position'],
    ['BASS_WALKING_THIRDS_DIATONIC', 'Bass: Walk Thirds \u2013 Diatonic'],
    ['BASS_WALKING_THIRDS_CHROMATIC', 'Bass: Walk Thirds \u2013 Chromatic'],
    ['BASS_WALKING_PHRASE_DIATONIC', 'Bass: Walk Phrase \u2013 Diatonic'],
    ['BASS_WALKING_PHRASE_CHROMATIC', 'Bass: Walk Phrase \u2013 Chromatic'], ['PANIC', 'Panic (All Notes Off)']
  ];
  const ALTERNATES = [
    [0, '\u2014 none \u2014'], [1, 'Chord Note 1'], [2, 'Chord Note 2'], [3, 'Chord Note 3'], [4, 'Chord Note 4'],
    [5, 'Chord Note 5'], [6, 'Chord Note 6'], [7, 'Chord Note 7'], [8, 'Random'], [9, 'Play All']
  ];
  const OCTAVES = [['0', 'None'], ['-1', '\u22121 octave'], ['-2', '\u22122 octaves'], ['+1', '+1 octave'], ['+2', '+2 octaves']];

  function strummerRowHtml(t, p, i) {
    const alternate = p.action === 'VELOCITY_STRUM'
      ? '<select disabled class="faded"><option>\u2014 n/a \u2014</option></select>'
      : '<select data-act="pad-int" data-field="alternate">' + optionsHtml(ALTERNATES, p.alternate) + '</select>';
    return '<tr data-pad="' + i + '">' + padNameCell(i, p, !!p.action) + padNoteCell(t, i, p, true) +
      '<td><select data-act="pad-action">' + optionsHtml(PAD_ACTIONS, p.action) + '</select></td>' +
      '<td>' + alternate + '</td>' +
      '<td><select data-act="pad-text" data-field="octave">' + optionsHtml(OCTAVES, p.octave) + '</select></td>' +
      '<td>' + numberInput('pad-int', 'octaveProbability', p.octaveProbability, 0, 100) + '</td>' +
      '<td>' + numberInput('pad-int', 'minVelocity', p.minVelocity, 0, 127) + '</td>' +
      '<td>' + numberInput('pad-int', 'approachThreshold', p.approachThreshold, 0, 127) +
      '<div class="unreachable"' + (unreachable(p) ? '' : ' hidden') + '>unreachable</div></td>' +
      removePadCell(t) + '</tr>';
  }

  function strummerTableHtml(t) {
    const rows = asArray(t.pads).map((p, i) => strummerRowHtml(t, p, i)).join('');
    return '<div class="table-wrap"><table class="pad-table"><thead><tr><th>Pad Name</th><th>Note #</th>' +
      '<th title="What a hit plays from the held chord (see below the table)">Action</th>' +
      '<th title="Played when the chord has no note at that position">Alternate</th>' +
      '<th title="Whole octaves up or down (see below the table)">Octave</th>' +
      '<th title="Chance of a random octave jump; above 50 every hit jumps">Oct Prob%</th>' +
      '<th title="Softer hits do nothing (0 = every hit plays)">Min Vel</th>' +
      '<th title="Softer hits play a semitone lower (0 = off)">Approach</th><th></th></tr></thead><tbody>' + rows +
      '</tbody></table></div>' +
      (asArray(t.pads).length ? '' : '<p class="hint table-empty">No pads yet. Choose an input map or add pads below.</p>') +
      padHintHtml();
  }

  /* The actions a drummer mixes up differ in where their note comes from, and the octave
     counts from there. */
  function padHintHtml() {
    return '<div class="hint pad-hint">' +
      '<p><b>Chord Note 1–7</b>: a note of the chord you hold, counted from its lowest note (Chord Note 1 is the ' +
      'lowest held note), in the octave you hold it. <b>Bass: Root</b>: the chord’s root, always in the bass ' +
      'register E2–D#3, wherever you hold the chord.</p>' +
      '<p><b>Octave</b> shifts from there: from the held notes for Chord Notes, Play All, Iterator, Random and ' +
      'Velocity Strum, from the bass register for Bass actions; Upstroke and Downstroke ignore it. ' +
      '<b>L</b>: learn the pad’s note by hitting it. ' +
      '<b>P</b>: play the pad now.</p></div>';
  }

  function strummerBodyHtml(t) {
    return fieldRow([typeField(t)].concat(channelFields(t, true), [inputMapField(t)])) + boppadHintHtml(t) +
      strummerTableHtml(t) + addPadRowHtml(t, true) + advancedHtml(t);
  }

  return { type: 'PADCHORUS', bodyHtml: strummerBodyHtml };
})();
