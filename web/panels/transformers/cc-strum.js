/* The CC Strum card: a controller sweep strums the held chord. */
const CcStrumCard = (() => {
  const { orDefault } = Shell;
  const { channelFields, field, fieldRow, numberInput, typeField } = CardParts;

  function ccStrumBodyHtml(t) {
    return fieldRow([typeField(t)].concat(channelFields(t, true))) + fieldRow([
      field('CC Number', numberInput('field-num', 'ccNumber', orDefault(t.ccNumber, 1), 0, 127, ' data-default="1"'), '1 = Mod Wheel'),
      field('Note Duration', '<span class="unit-wrap">' + numberInput('field-num', 'ccNoteDurationMs', orDefault(t.ccNoteDurationMs, 80), 1, 10000,
        ' data-default="80"') + '<span class="muted">ms</span></span>', 'gate per strummed note'),
      field('Volume CC', numberInput('field-num', 'strumVolumeCC', orDefault(t.strumVolumeCC, 0), 0, 127, ' data-default="0"'), '0 = fixed 100')
    ]) + '<p class="hint">CC value 0\u2013127 maps low\u2192high through current chord. Volume CC sets note velocity from a second CC.</p>';
  }

  return { type: 'CC_STRUM', bodyHtml: ccStrumBodyHtml };
})();
