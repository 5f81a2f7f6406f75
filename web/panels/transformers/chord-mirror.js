/* The Chord to Range card (type CHORD_MIRROR): the held chord, mirrored into a note range. */
const ChordMirrorCard = (() => {
  const { orDefault } = Shell;
  const { channelFields, field, fieldRow, numberInput, typeField } = CardParts;

  function chordMirrorBodyHtml(t) {
    return fieldRow([typeField(t)].concat(channelFields(t, true))) + fieldRow([
      field('Note Range Min', numberInput('range', 'noteRangeMin', orDefault(t.noteRangeMin, 0), 0, 127)),
      field('Note Range Max', numberInput('range', 'noteRangeMax', orDefault(t.noteRangeMax, 127), 0, 127))
    ]) + '<p class="hint">Mirrors the active chord to this output channel. Notes are normalized to the octave nearest the range midpoint. ' +
      'Latch behavior follows the global Chord Entry setting.</p>';
  }

  return { type: 'CHORD_MIRROR', bodyHtml: chordMirrorBodyHtml };
})();
