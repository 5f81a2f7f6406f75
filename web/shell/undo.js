/* Undo and redo of page edits before they are saved. Every edit ends in
   markDirty, so each call records the page as it now stands; undo brings
   back the record before it. A record is the page's own editing state (not
   the saved document), so undoing loses nothing the page holds. */
const Undo = (() => {
  const { $, callPanels, clearDirty, deepCopy, markDirty, setField, state } = Shell;
  const { clearNumberMarks } = Fields;

  const UNDO_DEPTH = 100;
  const undoHistory = { past: [], future: [], current: null, restoring: false };

  function editingSnapshot() {
    const form = Array.from($('globalForm').elements).filter((el) => el.name).map((el) => [el.name, el.value]);
    return deepCopy({
      transformers: state.transformers, noteMaps: state.noteMaps, looperControls: state.looperControls,
      looperDoubleTaps: state.looperDoubleTaps, form, dirty: state.dirty
    });
  }

  /* Called when a configuration has been applied: what came from the program is where undo stops. */
  function resetUndo() {
    undoHistory.past = [];
    undoHistory.future = [];
    undoHistory.current = editingSnapshot();
    showUndoSteps();
  }

  /* The buttons say how many steps each way there are; a button with none is off. */
  function showUndoSteps() {
    const steps = [[$('undoBtn'), '\u21B6 Undo', undoHistory.past.length], [$('redoBtn'), '\u21B7 Redo', undoHistory.future.length]];
    for (const [button, label, count] of steps) {
      if (!button) continue;
      button.textContent = count ? label + ' (' + count + ')' : label;
      button.disabled = count === 0;
    }
  }

  function wireUndoButtons() {
    $('undoBtn').addEventListener('click', () => {
      undoEdit();
      if ($('undoBtn').disabled) $('redoBtn').focus();
    });
    $('redoBtn').addEventListener('click', () => {
      redoEdit();
      if ($('redoBtn').disabled) $('undoBtn').focus();
    });
  }

  function recordEdit() {
    if (undoHistory.restoring || !undoHistory.current) return;
    undoHistory.past.push(undoHistory.current);
    if (undoHistory.past.length > UNDO_DEPTH) undoHistory.past.shift();
    undoHistory.future = [];
    undoHistory.current = editingSnapshot();
    showUndoSteps();
  }

  function restoreSnapshot(snapshot) {
    undoHistory.restoring = true;
    const copy = deepCopy(snapshot);
    state.transformers = copy.transformers;
    state.noteMaps = copy.noteMaps;
    state.looperControls = copy.looperControls;
    state.looperDoubleTaps = copy.looperDoubleTaps;
    for (const [name, value] of copy.form) setField(name, value);
    callPanels('refresh');
    clearNumberMarks();
    if (copy.dirty) markDirty();
    else clearDirty();
    undoHistory.current = snapshot;
    undoHistory.restoring = false;
    showUndoSteps();
  }

  function undoEdit() {
    if (!undoHistory.past.length) return;
    undoHistory.future.push(undoHistory.current);
    restoreSnapshot(undoHistory.past.pop());
  }

  function redoEdit() {
    if (!undoHistory.future.length) return;
    undoHistory.past.push(undoHistory.current);
    restoreSnapshot(undoHistory.future.pop());
  }

  /* Ctrl+Z undoes and Ctrl+Shift+Z (or Ctrl+Y) redoes page edits, also while
     typing in a field: each keystroke is an edit of its own. */
  function onUndoKey(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
    const key = event.key.toLowerCase();
    if (key === 'z') {
      event.preventDefault();
      if (event.shiftKey) redoEdit();
      else undoEdit();
      return true;
    }
    if (key === 'y' && !event.shiftKey) {
      event.preventDefault();
      redoEdit();
      return true;
    }
    return false;
  }

  return { onUndoKey, recordEdit, resetUndo, wireUndoButtons };
})();
