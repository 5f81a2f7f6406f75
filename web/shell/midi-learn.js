/* One learn request runs at a time, page-wide. A session is
   { key, kind, onNote(note) }; buttons carrying data-learn-key show "Cancel"
   while their session runs, so a re-render keeps showing the running learn. */
const MidiLearn = (() => {
  const { sendRequest, state } = Shell;

  function beginMidiLearn(session, controllerIndex, padIndex) {
    if (state.midiLearnSession) cancelMidiLearn();
    state.midiLearnSession = session;
    refreshLearnButtons();
    sendRequest('midiLearnStart', { controllerIndex, padIndex });
  }

  function cancelMidiLearn() {
    state.midiLearnSession = null;
    refreshLearnButtons();
    sendRequest('midiLearnCancel');
  }

  function endMidiLearnQuietly() {
    state.midiLearnSession = null;
    refreshLearnButtons();
  }

  function isLearning(key) { return !!state.midiLearnSession && state.midiLearnSession.key === key; }

  function toggleMidiLearn(session, controllerIndex, padIndex) {
    if (isLearning(session.key)) cancelMidiLearn();
    else beginMidiLearn(session, controllerIndex, padIndex);
  }

  function refreshLearnButtons() {
    for (const btn of document.querySelectorAll('[data-learn-key]')) {
      const active = isLearning(btn.dataset.learnKey);
      btn.textContent = active ? 'Cancel' : btn.dataset.learnLabel;
      btn.classList.toggle('learning', active);
    }
  }

  function onMidiLearnEvent(payload) {
    if (!state.midiLearnSession || typeof payload.note !== 'number') return;
    state.midiLearnSession.onNote(payload.note);
  }

  return { cancelMidiLearn, endMidiLearnQuietly, isLearning, onMidiLearnEvent, refreshLearnButtons, toggleMidiLearn };
})();
