/* The MIDI ports the program reports, as the panels show and offer them. */
const Devices = (() => {
  const { escHtml, state } = Shell;

  /* The device "PadChorus" is the program's own virtual port. */
  function deviceLabel(name) {
    if (name === '') return 'Any device';
    return name === 'PadChorus' ? 'PadChorus Virtual' : name;
  }

  /* A device list that has not arrived (or is empty) stands for the virtual port alone. */
  function deviceList(kind) {
    const list = state.midiDevices && Array.isArray(state.midiDevices[kind]) ? state.midiDevices[kind] : [];
    const named = list.filter((d) => d && typeof d.name === 'string' && d.name !== '');
    return named.length ? named : [{ name: 'PadChorus', online: true }];
  }

  function findDevice(list, name) { return list.find((d) => d.name === name) || null; }

  /* Input-device selector entries with a leading "any" entry. A configured
     device that is not connected stays selectable, so saving does not quietly
     turn it into "any device". */
  function inputDeviceOptions(selected, anyLabel) {
    const devices = deviceList('inputs').slice();
    if (selected !== '' && !findDevice(devices, selected)) devices.push({ name: selected, online: false });
    let html = '<option value=""' + (selected === '' ? ' selected' : '') + '>' + anyLabel + '</option>';
    for (const d of devices) {
      html += '<option value="' + escHtml(d.name) + '"' + (d.name === selected ? ' selected' : '') +
        (d.online === false ? ' class="dev-offline"' : '') + '>' + escHtml(deviceLabel(d.name)) + '</option>';
    }
    return html;
  }

  return { deviceLabel, deviceList, findDevice, inputDeviceOptions };
})();
