/* The CC Router card: rules that pass control changes on to other numbers and channels. */
const CcRouterCard = (() => {
  const { asArray, escHtml, markDirty, orDefault } = Shell;
  const { ccName, field, fieldRow, optionsHtml, ruleChanged, ruleNumber, toInt, typeField } = CardParts;

  const MAX_CC_ROUTES = 8;

  function routeChannelChecks(route, index) {
    let html = '';
    for (let ch = 1; ch <= 16; ch++) {
      const on = (Number(route.outChannelMask) & (1 << (ch - 1))) !== 0;
      html += '<label class="ch-check' + (on ? ' on' : '') + '"><input type="checkbox" data-act="route-mask" data-rule="' + index +
        '" data-ch="' + ch + '"' + (on ? ' checked' : '') + '><span>' + ch + '</span></label>';
    }
    return html;
  }

  function ccRouteHtml(route, index) {
    const inCC = orDefault(route.inCC, 0);
    const outCC = orDefault(route.outCC, inCC);
    const anyOption = [[0, 'Any']];
    const channels = anyOption.concat(Array.from({ length: 16 }, (_, i) => [i + 1, 'Ch ' + (i + 1)]));
    return '<div class="rule-box" data-rule-box="' + index + '"><div class="rule-line">' +
      field('MIDI In', '<select data-act="route-int" data-rule="' + index + '" data-field="inChannel">' +
        optionsHtml(channels, orDefault(route.inChannel, 0)) + '</select>') +
      field('CC In', ruleNumber('route-int', index, 'inCC', inCC, 0, 127) + '<div class="cc-name">' + escHtml(ccName(inCC)) + '</div>') +
      '<span class="rule-arrow">\u2192</span>' +
      field('CC Out', ruleNumber('route-int', index, 'outCC', outCC, 0, 127) + '<div class="cc-name">' + escHtml(ccName(outCC)) + '</div>') +
      '<label class="check toggle-check"><input type="checkbox" data-act="route-toggle" data-rule="' + index + '"' +
        (route.toggle ? ' checked' : '') + '> Toggle 0\u2013127</label>' +
      '<button class="icon-btn icon-danger rule-remove" type="button" data-act="route-remove" data-rule="' + index +
        '" title="Remove rule">\u2715</button></div>' +
      '<div class="rule-line send-line"><span class="field-label">Send to</span><div class="ch-checks">' +
      routeChannelChecks(route, index) + '</div></div>' +
      (Number(route.outChannelMask) ? '' : '<div class="warn-hint">No output channels selected \u2014 rule inactive.</div>') + '</div>';
  }

  function ccRouterRulesHtml(t) {
    const routes = asArray(t.ccRoutes);
    return '<p class="hint">Listens on all MIDI channels. Use the MIDI In dropdown in each rule to filter by channel ' +
      '(or leave it on Any).</p><div class="section-title">CC ROUTING RULES</div>' +
      (routes.length ? routes.map(ccRouteHtml).join('') : '<p class="muted">No rules yet.</p>') +
      (routes.length < MAX_CC_ROUTES ? '<button class="btn btn-sm" type="button" data-act="route-add">+ Add Rule</button>' : '');
  }

  function ccRouterBodyHtml(t) { return fieldRow([typeField(t)]) + ccRouterRulesHtml(t); }

  function onClick(t, control) {
    if (control.dataset.act === 'route-add') {
      if (t.ccRoutes.length < MAX_CC_ROUTES) t.ccRoutes.push({ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 0 });
      ruleChanged();
    } else if (control.dataset.act === 'route-remove') {
      t.ccRoutes.splice(Number(control.dataset.rule), 1);
      ruleChanged();
    }
  }

  /* An output number left empty follows the input number. */
  function storeRouteNumber(t, control) {
    const route = t.ccRoutes[Number(control.dataset.rule)];
    const fieldName = control.dataset.field;
    route[fieldName] = toInt(control.value, fieldName === 'outCC' ? orDefault(route.inCC, 0) : 0);
  }

  /* Typing stores at once so that a save never misses a value; the list is
     rebuilt when the field is left. */
  function onInput(t, control) {
    if (control.tagName !== 'INPUT' || control.dataset.act !== 'route-int') return;
    storeRouteNumber(t, control);
    markDirty();
  }

  function onChange(t, control) {
    const index = Number(control.dataset.rule);
    switch (control.dataset.act) {
      case 'route-int': storeRouteNumber(t, control); break;
      case 'route-toggle': t.ccRoutes[index].toggle = control.checked; break;
      case 'route-mask': {
        const bit = 1 << (Number(control.dataset.ch) - 1);
        const mask = Number(t.ccRoutes[index].outChannelMask) || 0;
        t.ccRoutes[index].outChannelMask = control.checked ? (mask | bit) : (mask & ~bit);
        break;
      }
      default: return;
    }
    ruleChanged();
  }

  return { type: 'CC_ROUTER', bodyHtml: ccRouterBodyHtml, onClick, onInput, onChange };
})();
