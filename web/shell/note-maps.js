/* The note maps the page knows without a configuration: the built-in kits and keyboards, and
   the hardware an input map stands for. The user's own maps live in the page state; allMaps()
   lists both. */
const NoteMaps = (() => {
  const { noteName, state } = Shell;

  const HARDWARE_PRESETS = {
    BopPad: { controller: 'boppad', zoneCC: 20, zoneThresh: [1, 32, 95, 127] },
    Keyboard: { controller: 'keyboard' },
    Custom: { controller: 'custom' }
  };

  const GM_DRUM_NAMES = [
    'Acoustic Bass Drum', 'Bass Drum 1', 'Side Stick', 'Acoustic Snare', 'Hand Clap', 'Electric Snare',
    'Low Floor Tom', 'Closed Hi-Hat', 'High Floor Tom', 'Pedal Hi-Hat', 'Low Tom', 'Open Hi-Hat', 'Low-Mid Tom',
    'Hi-Mid Tom', 'Crash Cymbal 1', 'High Tom', 'Ride Cymbal 1', 'Chinese Cymbal', 'Ride Bell', 'Tambourine',
    'Splash Cymbal', 'Cowbell', 'Crash Cymbal 2', 'Vibraslap', 'Ride Cymbal 2', 'Hi Bongo', 'Low Bongo',
    'Mute Hi Conga', 'Open Hi Conga', 'Low Conga', 'High Timbale', 'Low Timbale', 'High Agogo', 'Low Agogo',
    'Cabasa', 'Maracas', 'Short Whistle', 'Long Whistle', 'Short Guiro', 'Long Guiro', 'Claves', 'Hi Wood Block',
    'Low Wood Block', 'Mute Cuica', 'Open Cuica', 'Mute Triangle', 'Open Triangle'
  ];

  function mapEntries(pairs) { return pairs.map(([note, label]) => ({ note, label })); }

  function bopPadEntries() {
    const entries = [];
    [30, 35, 40, 45].forEach((base, q) => {
      const ringLabels = ['Ring 1 (inner)', 'Ring 2', 'Ring 3', 'Ring 4 (outer)'];
      ringLabels.forEach((ring, r) => entries.push({ note: base + r, label: 'Q' + (q + 1) + ' ' + ring }));
    });
    return entries;
  }

  const BUILTIN_MAPS = [
    { name: 'GM Drums', builtin: true, role: 'both', entries: GM_DRUM_NAMES.map((label, i) => ({ note: 35 + i, label })) },
    { name: 'Ableton Core Drumrack', builtin: true, role: 'both', entries: mapEntries([
      [48, 'Crash'], [49, 'Crash'], [50, 'Ride'], [51, 'Ride'], [44, 'Low Tom'], [45, 'Mid Tom'], [46, 'Open Hi Hat'],
      [47, 'Hi Tom'], [40, 'Bass Drum'], [41, 'Snare Drum'], [42, 'Closed Hi Hat'], [43, 'Snare Drum'],
      [36, 'Bass Drum'], [37, 'Rim Shot'], [38, 'Snare Drum'], [39, 'Hand Clap']]) },
    { name: 'BopPad', builtin: true, role: 'input', entries: bopPadEntries() },
    { name: 'Roland TD', builtin: true, role: 'input', entries: mapEntries([
      [36, 'Kick'], [38, 'Snare Head'], [40, 'Snare Rim'], [37, 'Cross-stick'], [48, 'Tom 1 Head'], [50, 'Tom 1 Rim'],
      [45, 'Tom 2 Head'], [47, 'Tom 2 Rim'], [43, 'Tom 3 Head'], [58, 'Tom 3 Rim'], [42, 'HH Closed Bow'],
      [22, 'HH Closed Edge'], [46, 'HH Open Bow'], [26, 'HH Open Edge'], [44, 'HH Pedal'], [49, 'Crash 1 Bow'],
      [55, 'Crash 1 Edge'], [57, 'Crash 2 Bow'], [52, 'Crash 2 Edge'], [51, 'Ride Bow'], [59, 'Ride Edge'],
      [53, 'Ride Bell']]) },
    { name: 'Keyboard', builtin: true, role: 'input', entries: mapEntries([
      [0, 'C (any octave)'], [2, 'D (any octave)'], [4, 'E (any octave)'], [5, 'F (any octave)'],
      [7, 'G (any octave)'], [9, 'A (any octave)'], [11, 'B (any octave)'], [1, 'C# (any octave)'],
      [3, 'D# (any octave)'], [6, 'F# (any octave)'], [8, 'G# (any octave)'], [10, 'A# (any octave)']]) }
  ];

  function allMaps() { return BUILTIN_MAPS.concat(state.noteMaps); }
  function findMap(name) { return name ? allMaps().find((m) => m.name === name) || null : null; }
  function isInputRole(map) { return map.role === 'input' || map.role === 'both'; }
  function isOutputRole(map) { return (map.role || 'output') === 'output' || map.role === 'both'; }

  function entryText(e) { return (e.label || noteName(e.note)) + ' (' + e.note + ')'; }

  return { BUILTIN_MAPS, HARDWARE_PRESETS, allMaps, entryText, findMap, isInputRole, isOutputRole };
})();
